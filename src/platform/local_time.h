// The wall clock and file times in local time, and the fixed "now" of a
// headless run.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

struct LocalTime {
    int year = 0;  // four digits
    int month = 0;  // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalTime currentLocalTime();
std::optional<LocalTime> modificationLocalTime(const std::filesystem::path& path);

// "YYYY-MM-DD HH:MM:SS" with every field in its range, or nothing.
std::optional<LocalTime> parseLocalTime(std::string_view text);

}  // namespace platform
