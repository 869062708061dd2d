#include "graphics/bars_and_numbers.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "graphics/blend.h"
#include "graphics/surface_blit.h"
#include "text/glyph_renderer.h"

namespace {

// "ＭＳ ゴシック" in Shift-JIS: the face of numbers (the face table maps it
// to the installed gothic face).
constexpr char kNumberFace[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

bool meets(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, const ClipRect& c) {
    return left <= c.right && right > c.left && top <= c.bottom && bottom > c.top;
}

// The part of [left, right) x [top, bottom) inside CLIP and the scene.
struct Box {
    std::int64_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};
Box clipped(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, const ClipRect& c,
            const DibImage& scene) {
    return {std::max<std::int64_t>({left, c.left, 0}), std::max<std::int64_t>({top, c.top, 0}),
            std::min<std::int64_t>({right, c.right + 1LL, scene.width}),
            std::min<std::int64_t>({bottom, c.bottom + 1LL, scene.height})};
}

void drawBar(const BarEntry& bar, Surface& scene, const ClipRect& clip) {
    const std::int64_t right = static_cast<std::int64_t>(bar.x) + bar.width;
    const std::int64_t bottom = static_cast<std::int64_t>(bar.y) + bar.height;
    if (!meets(bar.x, bar.y, right, bottom, clip)) return;
    const std::int64_t drawn = barDrawnWidth(bar);
    if (drawn <= 0) return;
    const Box box = clipped(bar.x, bar.y, bar.x + drawn, bottom, clip, scene.image);
    if (box.empty()) return;
    fillRect(scene.image, static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.right),
             static_cast<int>(box.bottom), bgrFromColorRef(bar.colorRef));
}

}  // namespace

std::int64_t barDrawnWidth(const BarEntry& bar) {
    if (bar.max <= 0) return 0;
    return static_cast<std::int64_t>(bar.width) * bar.value / bar.max;
}

/* Each character is the glyph pipeline's coverage of a cell three times the
   glyph size reduced 3:1 with the 1 2 1 kernel; half-width characters take
   the left half of a cell twice the glyph width.  The three characters of
   "%3d" cover columns 0 .. 3 * glyph width - 1: a longer number is cut. */
void drawNumber(const NumberEntry& number, Surface& scene, const ClipRect& clip) {
    const std::int64_t gw = number.glyphWidth, gh = number.glyphHeight;
    if (gw <= 0 || gh <= 0) return;
    if (!meets(number.x, number.y, number.x + 4 * gw, number.y + gh, clip)) return;
    const Box box = clipped(number.x, number.y, number.x + 3 * gw, number.y + gh, clip, scene.image);
    if (box.empty() || !glyphCellAllowed(2 * gw, gh)) return;
    char text[16];
    std::snprintf(text, sizeof text, "%3d", number.value);
    const Bgr colour = bgrFromColorRef(number.colorRef);
    const std::uint8_t tint[3] = {colour.blue, colour.green, colour.red};
    const BlendTable& table = blendTable();
    for (int k = 0; k < 3; ++k) {
        if (text[k] == ' ') continue;
        const GlyphCoverage& glyph =
            glyphCoverage(kNumberFace, static_cast<int>(2 * gw), static_cast<int>(gh), GlyphStyle{}, std::string_view(text + k, 1));
        if (glyph.values.empty()) continue;
        const std::int64_t x0 = number.x + k * gw;
        for (std::int64_t y = std::max(box.top, static_cast<std::int64_t>(number.y)); y < box.bottom; ++y) {
            std::uint8_t* row = scene.image.row(static_cast<int>(y));
            for (std::int64_t x = std::max(box.left, x0); x < std::min(box.right, x0 + gw); ++x) {
                const int v = glyph.at(static_cast<int>(x - x0), static_cast<int>(y - number.y));
                if (v == 0) continue;
                std::uint8_t* p = row + 3 * x;
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>(std::min(255, table.at(p[c], 255 - v) + table.at(tint[c], v)));
            }
        }
    }
}

void drawBarsAndNumbers(const DrawingState& drawing, Surface& scene, const ClipRect& clip) {
    if (!scene.hasImage() || scene.image.bitCount != 24) return;
    for (const BarEntry& bar : drawing.bars)
        if (bar.on()) drawBar(bar, scene, clip);
    for (const NumberEntry& number : drawing.numbers)
        if (number.on()) drawNumber(number, scene, clip);
}
