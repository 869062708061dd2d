// A real file with the bytes of a resource the script names, for commands
// that read a file as a whole or as a stream (`readfile`, `csvopen`).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

struct EngineState;

struct ReadableFile {
    std::filesystem::path path;
    // An unpacked copy in the process's private temporary folder; the caller
    // removes it when done.
    bool temporaryCopy = false;
};

// The game folder's own file wins; else a copy extracted from the archives.
std::optional<ReadableFile> findReadableFile(EngineState& s, std::string_view name);
