// The raster operations the program needs over its own bitmaps: a clipped
// copy (BitBlt), a solid fill (FillRect) and a scaled copy (StretchBlt).
// Each clips against both bitmaps and converts between bit depths: pixels
// are read through the source's palette or bit fields and written into a
// paletted target as the nearest palette colour.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

struct Bgr {
    std::uint8_t blue = 0, green = 0, red = 0;
    bool operator==(const Bgr&) const = default;
};

// A Windows colour value 0x00BBGGRR as a pixel.
constexpr Bgr bgrFromColorRef(std::uint32_t colorRef) {
    return {static_cast<std::uint8_t>(colorRef >> 16), static_cast<std::uint8_t>(colorRef >> 8),
            static_cast<std::uint8_t>(colorRef)};
}

// Pixel (x, y), y counted from the top; the caller keeps them inside the image.
Bgr readPixel(const DibImage& image, int x, int y);
void writePixel(DibImage& image, int x, int y, Bgr colour);

// BitBlt with SRCCOPY: w x h pixels from (sx, sy) of source to (x, y) of target.
void bitBlt(DibImage& target, int x, int y, int w, int h, const DibImage& source, int sx, int sy);
void blitInto(Surface& target, int x, int y, int w, int h, const Surface& source, int sx, int sy);

// FillRect with a solid brush; right and bottom are exclusive.
void fillRect(DibImage& target, int left, int top, int right, int bottom, Bgr colour);
// The same on a Surface; it also forgets the Surface's tag so that the next
// load of any tag reloads.
void fillSurfaceRect(Surface& target, int left, int top, int right, int bottom, std::uint32_t colorRef);

// StretchBlt in COLORONCOLOR mode (nearest source pixel).  Negative extents
// mirror, as on the platform; equal extents copy pixel for pixel.
void stretchBlt(DibImage& target, int x, int y, int w, int h, const DibImage& source, int sx, int sy,
                int sw, int sh);
