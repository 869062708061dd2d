// DrawSurfaceCell: the one routine that draws a Surface's current cell with
// its transparency mode and alpha into another Surface.
#pragma once

#include <optional>

#include "graphics/surface.h"

// An inclusive rectangle.
struct ClipRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct ScreenSize {
    int width = 640, height = 480;
};

// Draws SOURCE's current cell with its top-left at (x, y) of DESTINATION.
// The cell number is first clamped into the cell range and stored back.
// CLIP (default: the whole destination) is further limited to the screen
// and to the destination.  Only 8-bit and 24-bit sources are drawn (mode 1:
// 24-bit only), only into 24-bit destinations.
void drawSurfaceCell(Surface& source, Surface& destination, const std::optional<ClipRect>& clip, int x, int y,
                     ScreenSize screen);

// Whether the pixel at (X, Y) of SOURCE's current cell (X, Y counted from
// the cell's top-left) is transparent under its transparency mode: a mask
// value above 240, the key colour or index, never in copy mode.  Outside
// the cell counts as transparent.
bool isTransparentAt(const Surface& source, int x, int y);
