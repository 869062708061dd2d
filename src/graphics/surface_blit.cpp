/*
 * Copies, fills and scales pixels between bitmaps of any supported depth. Rectangles are clipped
 * first, or tested pixel by pixel when scaling, because the pixel functions do no bounds checks of
 * their own. Copies between equal formats move palette indexes or whole rows; all others go
 * through readPixel and writePixel, with Bgr as the common form. A scaled copy whose extents match
 * is handed to the plain copy.
 */
#include "graphics/surface_blit.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 255, 16
// becomes 132 and 0 stays 0.
std::uint8_t expandFiveBits(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

// Compares squared distances over the three channels. The first of several equally near entries
// wins, and an exact match ends the search.
int nearestPaletteIndex(const DibImage& image, Bgr c) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < image.paletteCount; ++i) {
        const PaletteEntry& p = image.palette[static_cast<size_t>(i)];
        const int db = p.blue - c.blue, dg = p.green - c.green, dr = p.red - c.red;
        const int distance = db * db + dg * dg + dr * dr;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return best;
}

int paletteIndexAt(const DibImage& image, int x, int y) {
    const std::uint8_t* row = image.row(y);
    switch (image.bitCount) {
    // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted down by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default: return row[x];
    }
}

void setPaletteIndex(DibImage& image, int x, int y, int index) {
    std::uint8_t* row = image.row(y);
    switch (image.bitCount) {
    case 1: {
        const int shift = 7 - (x & 7);
        // Clears only this pixel's bit before setting it, since the other seven belong to its
        // neighbours.
        row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~(1 << shift)) | ((index & 1) << shift));
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(15 << shift)) | ((index & 15) << shift));
        break;
    }
    default: row[x] = static_cast<std::uint8_t>(index);
    }
}

// Equal depth is not enough for paletted images: the same index may mean another colour, so the
// palettes must match too.
bool samePixelFormat(const DibImage& a, const DibImage& b) {
    return a.bitCount == b.bitCount && (a.paletteCount == 0 || a.palette == b.palette);
}

// The part of a w x h copy from (sx, sy) to (x, y) that lies inside both
// images; false when nothing does.
struct CopyArea {
    int x, y, sx, sy, w, h;
};

bool clipCopy(CopyArea& a, const DibImage& target, const DibImage& source) {
    auto clipAxis = [](int& d, int& s, int& len, int dLimit, int sLimit) {
        // Cutting one side moves the other by the same amount: d = -3, s = 0, len = 10 becomes d =
        // 0, s = 3, len = 7.
        if (d < 0) { s -= d; len += d; d = 0; }
        if (s < 0) { d -= s; len += s; s = 0; }
        len = std::min({len, dLimit - d, sLimit - s});
        return len > 0;
    };
    return clipAxis(a.x, a.sx, a.w, target.width, source.width) &&
           clipAxis(a.y, a.sy, a.h, target.height, source.height);
}

void copyPixelByPixel(DibImage& target, const DibImage& source, const CopyArea& a) {
    for (int row = 0; row < a.h; ++row)
        for (int col = 0; col < a.w; ++col)
            writePixel(target, a.x + col, a.y + row, readPixel(source, a.sx + col, a.sy + row));
}

}  // namespace

Bgr readPixel(const DibImage& image, int x, int y) {
    const std::uint8_t* row = image.row(y);
    switch (image.bitCount) {
    case 24: return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    case 32: return {row[4 * x], row[4 * x + 1], row[4 * x + 2]};
    case 16: {
        // Two bytes, low one first, hold 5 bits each of blue, green and red from the bottom up;
        // the top bit is ignored.
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        return {expandFiveBits(v & 31), expandFiveBits((v >> 5) & 31), expandFiveBits((v >> 10) & 31)};
    }
    default: {
        const PaletteEntry& p = image.palette[static_cast<size_t>(paletteIndexAt(image, x, y))];
        return {p.blue, p.green, p.red};
    }
    }
}

void writePixel(DibImage& image, int x, int y, Bgr c) {
    std::uint8_t* row = image.row(y);
    switch (image.bitCount) {
    case 24: row[3 * x] = c.blue; row[3 * x + 1] = c.green; row[3 * x + 2] = c.red; break;
    case 32: row[4 * x] = c.blue; row[4 * x + 1] = c.green; row[4 * x + 2] = c.red; row[4 * x + 3] = 0; break;
    case 16: {
        // The low 3 bits of each channel are lost here, so a colour read back may differ slightly.
        const unsigned v = (c.blue >> 3) | ((c.green >> 3) << 5) | ((c.red >> 3) << 10);
        row[2 * x] = static_cast<std::uint8_t>(v);
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
    }
    default: setPaletteIndex(image, x, y, nearestPaletteIndex(image, c));
    }
}

void bitBlt(DibImage& target, int x, int y, int w, int h, const DibImage& source, int sx, int sy) {
    if (!target.hasImage() || !source.hasImage()) return;
    CopyArea a{x, y, sx, sy, w, h};
    if (!clipCopy(a, target, source)) return;
    if (!samePixelFormat(target, source)) return copyPixelByPixel(target, source, a);
    // Below 8 bits several pixels share a byte, and source and target columns may start at
    // different bits, so whole bytes cannot be moved.
    if (target.bitCount < 8) {
        for (int row = 0; row < a.h; ++row)
            for (int col = 0; col < a.w; ++col)
                setPaletteIndex(target, a.x + col, a.y + row, paletteIndexAt(source, a.sx + col, a.sy + row));
        return;
    }
    const int bytesPerPixel = target.bitCount / 8;
    for (int row = 0; row < a.h; ++row)
        std::memmove(target.row(a.y + row) + a.x * bytesPerPixel, source.row(a.sy + row) + a.sx * bytesPerPixel,
                     static_cast<size_t>(a.w) * bytesPerPixel);
}

void blitInto(Surface& target, int x, int y, int w, int h, const Surface& source, int sx, int sy) {
    bitBlt(target.image, x, y, w, h, source.image, sx, sy);
}

void fillRect(DibImage& target, int left, int top, int right, int bottom, Bgr colour) {
    if (!target.hasImage()) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, target.width);
    bottom = std::min(bottom, target.height);
    // Nothing is left after clipping, or the rectangle was empty or reversed from the start.
    if (left >= right || top >= bottom) return;
    if (target.bitCount == 24) {
        for (int y = top; y < bottom; ++y) {
            // Rows are contiguous in memory from left to right, so one pointer can walk the span
            // without a lookup for each pixel.
            std::uint8_t* p = target.row(y) + 3 * left;
            for (int x = left; x < right; ++x, p += 3) {
                p[0] = colour.blue;
                p[1] = colour.green;
                p[2] = colour.red;
            }
        }
        return;
    }
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) writePixel(target, x, y, colour);
}

void fillSurfaceRect(Surface& target, int left, int top, int right, int bottom, std::uint32_t colorRef) {
    target.name.clear();
    fillRect(target.image, left, top, right, bottom, bgrFromColorRef(colorRef));
}

namespace {

// A rectangle with a negative extent runs from its origin backwards: origin
// x with width -w covers x - w + 1 .. x, walked the other way.
bool normaliseExtent(int& origin, int& extent) {
    if (extent >= 0) return false;
    // Origin 9 with extent -10 becomes origin 0 with extent 10, the same pixels 0 to 9.
    origin += extent + 1;
    extent = -extent;
    return true;
}

}  // namespace

void stretchBlt(DibImage& target, int x, int y, int w, int h, const DibImage& source, int sx, int sy, int sw,
                int sh) {
    // Only positive extents take this shortcut, because bitBlt cannot mirror.
    if (w == sw && h == sh && w > 0 && h > 0) return bitBlt(target, x, y, w, h, source, sx, sy);
    if (!target.hasImage() || !source.hasImage() || w == 0 || h == 0 || sw == 0 || sh == 0) return;
    // Mirrored only when exactly one side runs backwards; two negative extents cancel out. Both
    // calls must run, since they also correct the origins and extents used below.
    const bool mirrorX = normaliseExtent(x, w) != normaliseExtent(sx, sw);
    const bool mirrorY = normaliseExtent(y, h) != normaliseExtent(sy, sh);
    for (int row = 0; row < h; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= target.height) continue;
        // Scaling 2 source rows to 4 gives steps 0, 0, 1, 1, or rows 1, 1, 0, 0 when mirrored. The
        // product is taken in 64 bits so that large extents do not overflow.
        const int step = static_cast<int>(static_cast<std::int64_t>(row) * sh / h);
        const int syy = sy + (mirrorY ? sh - 1 - step : step);
        if (syy < 0 || syy >= source.height) continue;
        for (int col = 0; col < w; ++col) {
            const int tx = x + col;
            if (tx < 0 || tx >= target.width) continue;
            const int stepX = static_cast<int>(static_cast<std::int64_t>(col) * sw / w);
            const int sxx = sx + (mirrorX ? sw - 1 - stepX : stepX);
            if (sxx < 0 || sxx >= source.width) continue;
            writePixel(target, tx, ty, readPixel(source, sxx, syy));
        }
    }
}
