// A tiny 5 × 7 bitmap font for printable ASCII: what the menu strip and the
// in-window boxes show until the glyph renderer draws real text.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

constexpr int kPlainGlyphWidth = 5;
constexpr int kPlainGlyphHeight = 7;
constexpr int kPlainAdvance = 6;  // glyph width and one column of space

// Columns of a glyph, bit 0 the top row.  Characters outside printable ASCII
// (Japanese text among them) show as a hollow box.
const std::uint8_t* plainGlyph(unsigned char c);

// Calls FILL(x, y, size) for every set font pixel of TEXT drawn at X, Y,
// each font pixel a square of SCALE output pixels.  UTF-8 sequences count as one
// character.  Returns the width drawn.
int drawPlainText(std::string_view text, int x, int y, int scale, const std::function<void(int, int, int)>& fill);

// The width that drawPlainText would take.
int plainTextWidth(std::string_view text, int scale);

}  // namespace platform
