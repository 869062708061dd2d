// The fixed Surfaces every frame is built with, all 24-bit.
//
//   display     the finished frame, copied to the window
//   scene       the composition target of backgrounds, pictures and sprites
//   background  the current background picture
//   effect      the work picture of transitions and zooms
//   textLayer   the colours of the glyphs shown in the text window
//   glyph       scratch picture for rendering one glyph (128 x 128)
#pragma once

#include "graphics/surface.h"

constexpr int kGlyphSurfaceSize = 128;

struct SurfaceSet {
    Surface display;
    Surface scene;
    Surface background;
    Surface effect;
    Surface textLayer;
    Surface glyph;

    // Called at the start of a game; every screen-size Surface starts black.
    void createAtScreenSize(int screenWidth, int screenHeight);
};
