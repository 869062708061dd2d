/*
 * Turns script text into a 32-bit number, and a 32-bit number into a string of two-byte digits.
 * Both directions work in 64 bits, so the whole 32-bit range passes through, and neither keeps
 * state between calls.
 */
#include "engine/string_conversions.h"

#include <limits>

namespace {

bool isAtoiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr const char* kFullWidthDigits[] = {"\x82\x4f", "\x82\x50", "\x82\x51", "\x82\x52", "\x82\x53",
                                            "\x82\x54", "\x82\x55", "\x82\x56", "\x82\x57", "\x82\x58"};
constexpr const char kFullWidthMinus[] = "\x81\x7c";

}  // namespace

std::int32_t atoiLike(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isAtoiSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamping at every digit keeps the product far inside 64 bits however long the text is.
        // "2147483648" gives 2147483647, while "-2147483648" is exact because the negative limit
        // is one larger.
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string fullWidthDecimal(std::int32_t value) {
    std::string out;
    // Widened before the sign is dropped, as -2147483648 has no positive 32-bit counterpart.
    std::int64_t wide = value;
    if (wide < 0) {
        out += kFullWidthMinus;
        wide = -wide;
    }
    for (char digit : std::to_string(wide)) out += kFullWidthDigits[digit - '0'];
    return out;
}
