// The dirty rectangle: the part of the screen that the next display step
// rebuilds.  Commands only enlarge it; the effect engine empties it.
#pragma once

#include <optional>

#include "graphics/draw_cell.h"

// Inclusive corners.  All four 0 is the empty rectangle (as scripts and save
// files know it), so the single pixel (0, 0) cannot be marked alone.
struct DirtyRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool isEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    void clear() { *this = DirtyRect{}; }
    ClipRect asClip() const { return {left, top, right, bottom}; }
};

// AddDirtyRect: the smallest rectangle holding DIRTY and (left, top, right,
// bottom), clipped to the screen.  A rectangle that lies wholly off the
// screen, or is inverted, adds nothing.
void addDirtyRect(DirtyRect& dirty, int left, int top, int right, int bottom, ScreenSize screen);

// The whole screen, as `bg` and the full-screen commands mark it.
void markWholeScreen(DirtyRect& dirty, ScreenSize screen);

// R (the whole screen when none) intersected with the screen; nothing when
// that is empty or R is inverted.
std::optional<ClipRect> clipToScreen(const std::optional<ClipRect>& r, ScreenSize screen);
