/*
 * Keeps the inclusive rectangle of the screen that has to be redrawn, clipping each addition
 * before merging it.
 */
#include "graphics/dirty_rect.h"

#include <algorithm>

std::optional<ClipRect> clipToScreen(const std::optional<ClipRect>& r, ScreenSize screen) {
    ClipRect c = r.value_or(ClipRect{0, 0, screen.width - 1, screen.height - 1});
    c.left = std::max(c.left, 0);
    c.top = std::max(c.top, 0);
    c.right = std::min(c.right, screen.width - 1);
    c.bottom = std::min(c.bottom, screen.height - 1);
    if (c.left > c.right || c.top > c.bottom) return std::nullopt;
    return c;
}

void addDirtyRect(DirtyRect& dirty, int left, int top, int right, int bottom, ScreenSize screen) {
    auto added = clipToScreen(ClipRect{left, top, right, bottom}, screen);
    if (!added) return;
    // An empty rectangle is all zeros and must be replaced, not merged: adding 100..199 to it
    // would otherwise give 0..199 and drag in the top left corner.
    if (dirty.isEmpty()) {
        dirty = {added->left, added->top, added->right, added->bottom};
        return;
    }
    dirty.left = std::min(dirty.left, added->left);
    dirty.top = std::min(dirty.top, added->top);
    dirty.right = std::max(dirty.right, added->right);
    dirty.bottom = std::max(dirty.bottom, added->bottom);
}

void markWholeScreen(DirtyRect& dirty, ScreenSize screen) {
    dirty = {0, 0, screen.width - 1, screen.height - 1};
}
