// Conversion between the script's Shift-JIS (the CP932 table) and the UTF-8
// that everything shown to a person uses.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Bytes that cannot be converted become U+FFFD in UTF-8 and '?' in Shift-JIS.
std::string sjisToUtf8(std::string_view sjis);
std::string utf8ToSjis(std::string_view utf8);

// A byte that starts a two-byte Shift-JIS character.
constexpr bool isSjisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Cuts text to at most maxBytes without splitting a two-byte character.
std::string_view cutOnCharBoundary(std::string_view sjis, size_t maxBytes);

}  // namespace platform
