/*
 * Fills LocalTime from the system clock, a file's modification time or a fixed-width text; the
 * first two share fromSeconds.
 */
#include "platform/local_time.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>

namespace platform {
namespace {

LocalTime fromSeconds(std::time_t seconds) {
    std::tm parts{};
    localtime_r(&seconds, &parts);
    // tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

// COUNT digits at TEXT[AT], or -1.
int digitsAt(std::string_view text, size_t at, size_t count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        // The cast matters, as isdigit is undefined for a negative char.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

LocalTime currentLocalTime() { return fromSeconds(std::time(nullptr)); }

std::optional<LocalTime> modificationLocalTime(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return fromSeconds(info.st_mtime);
}

std::optional<LocalTime> parseLocalTime(std::string_view text) {
    // The length is tested first, so the fixed positions after it can be read.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    LocalTime t{digitsAt(text, 0, 4), digitsAt(text, 5, 2),  digitsAt(text, 8, 2),
                digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2)};
    // The -1 that digitsAt returns for a non-digit lies outside every range here, so this one test
    // also catches bad characters. The day is held to 1..31 whatever the month.
    if (t.year < 0 || !inRange(t.month, 1, 12) || !inRange(t.day, 1, 31) || !inRange(t.hour, 0, 23) ||
        !inRange(t.minute, 0, 59) || !inRange(t.second, 0, 59))
        return std::nullopt;
    return t;
}

}  // namespace platform
