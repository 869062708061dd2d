// One glyph cell as coverage values: the outline comes from FreeType, drawn
// white on black at three times the cell size (the scratch glyph picture),
// then every output pixel takes the 3 x 3 block under it weighted
//
//     1 2 1
//     2 4 2     summed and shifted right by 4, giving 0..255.
//     1 2 1
//
// Sizes follow the Windows meaning of a font height: the cell height (ascent
// plus descent) is 3 x the cell height, and a half-width character is half
// as wide as the cell.  Results are cached by face, size, style and character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cells wider or higher than this, or without a pixel, draw nothing: their
// coverage is empty (0 x 0).  Sizes come from scripts and tags, and the
// scratch picture is nine times the cell.
constexpr int kMaxGlyphSide = 2048;

constexpr bool glyphCellAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxGlyphSide && height <= kMaxGlyphSide;
}

struct GlyphStyle {
    bool heavy = false;       // weight 700: the face is emboldened by one pixel
    bool doubleDraw = false;  // bold text: drawn a second time one pixel to the right
    bool vertical = false;    // the "@" face of vertical writing: upright vertical forms
    bool operator==(const GlyphStyle&) const = default;
};

struct GlyphCoverage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> values;  // row-major, width * height
    std::uint8_t at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// The supersampled coverage of UNIT (one two-byte Shift-JIS character, or one
// or two single-byte characters) drawn with FACE into a WIDTH x HEIGHT cell.
// Characters the font lacks, and a face without any font, give no coverage.
const GlyphCoverage& glyphCoverage(std::string_view faceSjis, int width, int height, GlyphStyle style,
                                   std::string_view unit);

// The plain glyph of string images in modes 1 and 2: drawn once at cell size
// (CELLHEIGHT high, half-width characters CELLWIDTH / 2 wide), without
// smoothing: values are 0 or 255.  Width of the result: the advance of UNIT.
GlyphCoverage plainGlyph(std::string_view faceSjis, int cellWidth, int cellHeight, std::string_view unit);

// The Unicode code points of a Shift-JIS unit.
std::u32string unitCodePoints(std::string_view unit);
