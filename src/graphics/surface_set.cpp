/*
 * Resets all six surfaces and gives each a zero-filled 24-bit bitmap, the glyph one at fixed size.
 */
#include "graphics/surface_set.h"

void SurfaceSet::createAtScreenSize(int screenWidth, int screenHeight) {
    for (Surface* s : {&display, &scene, &background, &effect, &textLayer}) {
        s->reset();
        s->createBlank(screenWidth, screenHeight, 24);
    }
    glyph.reset();
    glyph.createBlank(kGlyphSurfaceSize, kGlyphSurfaceSize, 24);
}
