#include "text/placeholder_picture.h"

#include <algorithm>

#include "graphics/surface.h"
#include "platform/text_encoding.h"
#include "text/glyph_renderer.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
// The name's font: a cell 100 high, half-width characters 50 wide, at the
// heaviest weight, in the usual fixed-pitch Gothic face; its top row is 180.
constexpr int kCellHeight = 100, kHalfWidth = 50;
constexpr int kTop = 180;
constexpr const char kFaceSjis[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

// The heavy weight is drawn as the text window draws heavy glyphs: the
// outline widened by one pixel to the right.
void paintBlack(DibImage& image, const GlyphCoverage& glyph, int left) {
    for (int i = 0; i < glyph.height; ++i) {
        const int y = kTop + i;
        if (y < 0 || y >= image.height) continue;
        std::uint8_t* row = image.row(y);
        for (int j = 0; j < glyph.width; ++j) {
            if (glyph.at(j, i) == 0) continue;
            for (int x = left + j; x <= left + j + 1; ++x)
                if (x >= 0 && x < image.width) std::fill_n(row + 3 * x, 3, 0);
        }
    }
}

}  // namespace

bool drawPlaceholderPicture(DibImage& image, std::string_view name) {
    if (!image.create(kWidth, kHeight, 24)) return false;
    std::fill(image.bits.begin(), image.bits.end(), 255);
    int x = 0;
    for (size_t i = 0; i < name.size() && x < kWidth;) {
        const bool wide = platform::isSjisLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size();
        const std::string_view unit = name.substr(i, wide ? 2 : 1);
        i += unit.size();
        const GlyphCoverage glyph = plainGlyph(kFaceSjis, 2 * kHalfWidth, kCellHeight, unit);
        paintBlack(image, glyph, x);
        x += kHalfWidth * static_cast<int>(unit.size());
    }
    return true;
}
