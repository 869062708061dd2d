// DrawTransformedCell: an `lsp2` sprite's current cell scaled, rotated about
// its centre and combined with the destination by normal, additive or
// subtractive blending.  Also used by `drawsp2` and the DrawSP2 export.
#pragma once

#include <cstdint>
#include <optional>

#include "graphics/draw_cell.h"
#include "graphics/surface.h"

// The inverse mapping from destination offsets to source offsets, each
// coefficient in 16.16 fixed point (truncated).
struct InverseMapping {
    std::int64_t a11 = 0, a12 = 0, a21 = 0, a22 = 0;
};

// ROTATION in degrees (counter-clockwise on the screen), scales in percent;
// nothing when a scale is 0.
std::optional<InverseMapping> inverseMappingFor(int scaleX, int scaleY, int rotation);

// Half the side of the square the drawing walks:
// trunc(0.5 * sqrt((H * scaleY * 0.01)^2 + (cellW * scaleX * 0.01)^2)).
std::int64_t transformedRadius(int cellWidth, int height, int scaleX, int scaleY);

// Draws SOURCE's current cell centred on (X, Y) of DESTINATION (24-bit).
// CLIP (inclusive) further limits the pixels written; the destination's own
// size always does.  Blend values other than 0, 1, 2 draw nothing.
void drawTransformedCell(const Surface& source, Surface& destination, int x, int y, int scaleX, int scaleY,
                         int rotation, int blendMode, const std::optional<ClipRect>& clip = std::nullopt);

// The debugger trace line of one call (after "start!\n"): "op=alpha add=N\n"
// for mask sources, else "op=COPY\n", "op=SELECT\n", "op=RIGHTUP\n" or
// "op=LEFTUP\n" by transparency mode.
const char* transformedCellTrace(const Surface& source, int blendMode);
