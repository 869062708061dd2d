// Numbers as script text: read like the C library's atoi, written in ASCII or
// in full-width Shift-JIS digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Leading white space, an optional sign, decimal digits; 0 when there are no
// digits.  A value beyond 32 bits saturates, as the conversion does on the
// system the games were written for.
std::int32_t atoiLike(std::string_view text);

// "０".."９" and "－" in Shift-JIS; the smallest value keeps its full magnitude.
std::string fullWidthDecimal(std::int32_t value);
