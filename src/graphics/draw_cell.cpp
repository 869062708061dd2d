/*
 * Draws one cell of a surface onto a 24-bit surface and tells whether a point of a cell is
 * see-through. drawSurfaceCell limits cell and alpha, clipArea cuts the cell to the visible part,
 * and draw24 or draw8 walks the rows by source depth. For 24-bit sources a row function is picked
 * by transparency mode and by whether alpha applies. The row functions check no bounds, so they
 * depend on the area clipArea returns. The key lookups serve both drawing and the see-through
 * test, which keeps the two in step.
 */
#include "graphics/draw_cell.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "graphics/blend.h"

namespace {

using Byte = std::uint8_t;

// What to draw: COUNT pixels per row, ROWS rows, from source column
// sourceX and source row sourceY (top-down) to (targetX, targetY).
struct DrawArea {
    int targetX, targetY, sourceX, sourceY, count, rows;
};

std::optional<DrawArea> clipArea(const Surface& source, const Surface& destination,
                                 const std::optional<ClipRect>& clip, int x, int y, ScreenSize screen) {
    ClipRect c = clip.value_or(ClipRect{0, 0, destination.image.width - 1, destination.image.height - 1});
    // The far edges take the smallest of clip, screen and destination, since any of the three may
    // be the narrowest.
    c.right = std::min({c.right, screen.width - 1, destination.image.width - 1});
    c.bottom = std::min({c.bottom, screen.height - 1, destination.image.height - 1});
    c.left = std::max(c.left, 0);
    c.top = std::max(c.top, 0);
    const std::int64_t cellWidth = source.cellWidth();
    // Both ends are inclusive. A 100-pixel cell at x = -30 gives left 0 and right 69, so 70 pixels
    // are drawn from column 30 of the cell.
    const std::int64_t left = std::max<std::int64_t>(x, c.left);
    const std::int64_t right = std::min<std::int64_t>(x + cellWidth - 1, c.right);
    const std::int64_t top = std::max<std::int64_t>(y, c.top);
    const std::int64_t bottom = std::min<std::int64_t>(static_cast<std::int64_t>(y) + source.image.height - 1, c.bottom);
    if (left > right || top > bottom) return std::nullopt;
    return DrawArea{static_cast<int>(left),
                    static_cast<int>(top),
                    source.cellSlotStart(source.cell) + static_cast<int>(left - x),
                    static_cast<int>(top - y),
                    static_cast<int>(right - left + 1),
                    static_cast<int>(bottom - top + 1)};
}

// ---- Row kernels over 24-bit pixels.  Plain loops over bytes so that the
// compiler can vectorise them; multiplyDiv255 is the BlendTable exactly.

void copyRow(Byte* d, const Byte* s, int count) { std::memcpy(d, s, static_cast<size_t>(count) * 3); }

void blendRow(Byte* d, const Byte* s, int count, unsigned alpha) {
    // The two weights add up to 255. With alpha 128, a source of 200 over 100 gives about 100 + 50
    // = 150.
    const unsigned inverse = 255 - alpha;
    for (int i = 0; i < count * 3; ++i) d[i] = static_cast<Byte>(multiplyDiv255(alpha, s[i]) + multiplyDiv255(inverse, d[i]));
}

struct Key24 {
    Byte blue, green, red;
    // All three channels must be equal; there is no tolerance, so a nearly matching colour is
    // drawn.
    bool matches(const Byte* p) const { return p[0] == blue && p[1] == green && p[2] == red; }
};

void keyedCopyRow(Byte* d, const Byte* s, int count, Key24 key) {
    for (int i = 0; i < count; ++i, d += 3, s += 3)
        if (!key.matches(s)) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
}

void keyedBlendRow(Byte* d, const Byte* s, int count, Key24 key, unsigned alpha) {
    const unsigned inverse = 255 - alpha;
    for (int i = 0; i < count; ++i, d += 3, s += 3)
        if (!key.matches(s))
            for (int k = 0; k < 3; ++k) d[k] = static_cast<Byte>(multiplyDiv255(alpha, s[k]) + multiplyDiv255(inverse, d[k]));
}

// The mask of a pixel lies maskOffset bytes to its right (cellWidth pixels).
void maskRow(Byte* d, const Byte* s, int count, size_t maskOffset) {
    for (int i = 0; i < count; ++i, d += 3, s += 3) {
        // The mask weights the destination: 0 draws the source pixel in full and 255 leaves the
        // destination alone.
        const unsigned m = s[maskOffset];
        for (int k = 0; k < 3; ++k) d[k] = static_cast<Byte>(multiplyDiv255(255 - m, s[k]) + multiplyDiv255(m, d[k]));
    }
}

void maskBlendRow(Byte* d, const Byte* s, int count, size_t maskOffset, unsigned alpha) {
    for (int i = 0; i < count; ++i, d += 3, s += 3) {
        // Mask and alpha combine into one source weight: a mask of 0 gives alpha itself, a mask of
        // 255 gives 0 whatever alpha is.
        const unsigned e = multiplyDiv255(255 - s[maskOffset], alpha);
        for (int k = 0; k < 3; ++k) d[k] = static_cast<Byte>(multiplyDiv255(e, s[k]) + multiplyDiv255(255 - e, d[k]));
    }
}

void textRow(Byte* d, const Byte* s, int count, size_t maskOffset) {
    for (int i = 0; i < count; ++i, d += 3, s += 3) {
        const unsigned m = s[maskOffset];
        // Unlike maskRow, the source value goes in without being multiplied by 255 - m first.
        for (int k = 0; k < 3; ++k) d[k] = blendAdd(s[k], m, d[k]);
    }
}

void textBlendRow(Byte* d, const Byte* s, int count, size_t maskOffset, unsigned alpha) {
    for (int i = 0; i < count; ++i, d += 3, s += 3) {
        const unsigned m = s[maskOffset];
        for (int k = 0; k < 3; ++k) d[k] = blendAdd(multiplyDiv255(alpha, s[k]), m, d[k]);
    }
}

bool isKeyMode(int mode) { return mode == kTransTopLeft || mode == kTransTopRight || mode == kTransKeyColor; }

Key24 key24For(const Surface& source) {
    const DibImage& image = source.image;
    if (source.transMode == kTransKeyColor)
        return {static_cast<Byte>(source.keyBlue), static_cast<Byte>(source.keyGreen), static_cast<Byte>(source.keyRed)};
    // The key is taken from a corner of the whole image, not of the current cell, so all cells
    // share one key. In an image 200 pixels wide the top right pixel starts at byte 597.
    const Byte* p = image.row(0) + (source.transMode == kTransTopRight ? 3 * (image.width - 1) : 0);
    return {p[0], p[1], p[2]};
}

void draw24(const Surface& source, DibImage& target, const DrawArea& a, int alpha) {
    const DibImage& image = source.image;
    // The mask half begins one cell width to the right of the picture, at three bytes per pixel.
    const size_t maskOffset = static_cast<size_t>(source.cellWidth()) * 3;
    // A negative alpha selects the functions without blending; ua is then meaningless and must not
    // be used.
    const bool opaque = alpha < 0;
    const auto ua = static_cast<unsigned>(alpha);
    const Key24 key = isKeyMode(source.transMode) ? key24For(source) : Key24{};
    for (int row = 0; row < a.rows; ++row) {
        Byte* d = target.row(a.targetY + row) + 3 * static_cast<size_t>(a.targetX);
        const Byte* s = image.row(a.sourceY + row) + 3 * static_cast<size_t>(a.sourceX);
        switch (source.transMode) {
        case kTransCopy: opaque ? copyRow(d, s, a.count) : blendRow(d, s, a.count, ua); break;
        case kTransAlphaMask:
            if (source.isTextImage)
                opaque ? textRow(d, s, a.count, maskOffset) : textBlendRow(d, s, a.count, maskOffset, ua);
            else
                opaque ? maskRow(d, s, a.count, maskOffset) : maskBlendRow(d, s, a.count, maskOffset, ua);
            break;
        default: opaque ? keyedCopyRow(d, s, a.count, key) : keyedBlendRow(d, s, a.count, key, ua); break;
        }
    }
}

// ---- 8-bit sources: the palette gives the colour, the index is the key.

int keyIndexFor(const Surface& source) {
    if (source.transMode == kTransKeyColor) return source.keyIndex;
    // The key is a palette index, not a colour, so another entry of the same colour is still
    // drawn.
    const Byte* top = source.image.row(0);
    return source.transMode == kTransTopRight ? top[source.image.width - 1] : top[0];
}

void draw8(const Surface& source, DibImage& target, const DrawArea& a, int alpha) {
    const DibImage& image = source.image;
    // No byte equals -1, so without a key mode no pixel is skipped.
    const int key = isKeyMode(source.transMode) ? keyIndexFor(source) : -1;
    const unsigned ua = alpha < 0 ? 255 : static_cast<unsigned>(alpha);
    for (int row = 0; row < a.rows; ++row) {
        Byte* d = target.row(a.targetY + row) + 3 * static_cast<size_t>(a.targetX);
        const Byte* s = image.row(a.sourceY + row) + a.sourceX;
        for (int i = 0; i < a.count; ++i, d += 3) {
            if (s[i] == key) continue;
            const PaletteEntry& p = image.palette[s[i]];
            const Byte colour[3] = {p.blue, p.green, p.red};
            for (int k = 0; k < 3; ++k) d[k] = alpha < 0 ? colour[k] : blendOver(ua, colour[k], d[k]);
        }
    }
}

}  // namespace

void drawSurfaceCell(Surface& source, Surface& destination, const std::optional<ClipRect>& clip, int x, int y,
                     ScreenSize screen) {
    const int cells = std::max(source.cellCount, 1);
    // The limited cell is written back into SOURCE, even if nothing gets drawn afterwards.
    // clipArea relies on it to find the cell's slot.
    source.cell = std::clamp(source.cell, 0, cells - 1);
    if (!source.hasImage() || !destination.hasImage() || destination.image.bitCount != 24) return;
    // More cells than the picture has columns for can leave a width of 0, and then there is
    // nothing to draw.
    if (source.cellWidth() <= 0) return;
    const auto area = clipArea(source, destination, clip, x, y, screen);
    if (!area) return;
    // -1 is kept as the mark for drawing without blending; other values are limited, so -5 becomes
    // 0 and 300 becomes 255.
    const int alpha = source.alpha == -1 ? -1 : std::clamp(source.alpha, 0, 255);
    // draw8 has no mask handling, so an 8-bit source in mask mode draws nothing, and neither does
    // a source of any other depth.
    if (source.image.bitCount == 24)
        draw24(source, destination.image, *area, alpha);
    else if (source.image.bitCount == 8 && source.transMode != kTransAlphaMask && source.transMode >= 0 &&
             source.transMode <= kTransTopRight)
        draw8(source, destination.image, *area, alpha);
}

// X and Y count from the top left of the cell, and a point outside it is transparent. The
// surface's alpha plays no part: a picture faded to 0 still has solid pixels here.
bool isTransparentAt(const Surface& source, int x, int y) {
    const DibImage& image = source.image;
    if (!image.hasImage() || x < 0 || y < 0 || x >= source.cellWidth() || y >= image.height) return true;
    // SOURCE is const, so the cell is limited in a local copy instead of being corrected in the
    // surface.
    const int cell = std::clamp(source.cell, 0, std::max(0, source.cellCount - 1));
    const int column = source.cellSlotStart(cell) + x;
    if (column >= image.width) return true;
    const Byte* row = image.row(y);
    if (source.transMode == kTransCopy) return false;
    if (image.bitCount == 8) return isKeyMode(source.transMode) && row[column] == keyIndexFor(source);
    // Pixels of other depths cannot be tested, so they count as solid.
    if (image.bitCount != 24) return false;
    const Byte* p = row + 3 * static_cast<size_t>(column);
    // Nearly clear pixels count as transparent too: a mask of 241 does, while 240 is still solid.
    if (source.transMode == kTransAlphaMask) return p[3 * static_cast<size_t>(source.cellWidth())] > 240;
    return isKeyMode(source.transMode) && key24For(source).matches(p);
}
