/*
 * Walks the text of an INI file line by line and returns the first value whose section and key
 * both match. One flag carries the state from line to line: a section line sets or clears it, and
 * key lines count only while it is set. The lines are views into the caller's text, and only the
 * value found is copied.
 */
#include "engine/ini_reader.h"

#include "platform/text_encoding.h"

namespace {

std::string_view trimmed(std::string_view text) {
    // The '\r' is here so that lines ending in CR LF lose their carriage return.
    const char* blanks = " \t\r";
    size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The second byte of a pair can have the value of an ASCII letter, so folding its case
        // would make two different characters equal.
        if (platform::isSjisLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// The name of a "[name]" line, or nothing for other lines.
std::optional<std::string_view> sectionName(std::string_view line) {
    if (line.empty() || line[0] != '[') return std::nullopt;
    size_t close = line.find(']');
    // For "[a]" close is 2 and the name is the one byte between; without a ']' the rest of the
    // line is the name.
    return trimmed(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

}  // namespace

std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key) {
    const std::string_view wantedSection = trimmed(section);
    const std::string_view wantedKey = trimmed(key);
    bool inSection = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (auto name = sectionName(line)) {
            inSection = sameName(*name, wantedSection);
            continue;
        }
        if (!inSection || line.empty() || line[0] == ';') continue;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // The first '=' splits the line, so "a=b=c" gives "b=c".
        if (sameName(trimmed(line.substr(0, equals)), wantedKey)) return std::string(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}
