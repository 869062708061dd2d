#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How this process was started (the command line).
struct SessionOptions {
    bool headless = false;
    std::uint32_t seed = 0;
    std::optional<std::string> fakeNow;
    std::string audioOut;  // the whole mix as a WAV file (headless)  // "YYYY-MM-DD HH:MM:SS": the wall clock of a headless run
};
