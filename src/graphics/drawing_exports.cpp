/*
 * Gives plug-ins C functions that draw with, and read pictures from, the one engine state held in
 * a file-level pointer. bindDrawingExports must run first; until then the drawing calls do nothing
 * and the queries report zeros or null. Contexts and the window handle are static objects whose
 * addresses are handed out, so plug-ins neither create nor free them. Image records come in two
 * kinds: GetSpriteDIB lends a sprite's own pixels, while AllocDIB hands over a copy that FreeDIB
 * releases.
 */
#include "graphics/drawing_exports.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/engine_state.h"
#include "graphics/compose_scene.h"
#include "graphics/direct_drawing.h"
#include "graphics/image_tag.h"
#include "graphics/surface_blit.h"
#include "graphics/window_picture.h"

struct QuilDrawingContext {
    Surface* surface = nullptr;
};

struct QuilWindowHandle {
    EngineState* state = nullptr;
};

namespace {

EngineState* gState = nullptr;
QuilDrawingContext gDisplayContext, gSceneContext;
QuilWindowHandle gWindow;

// Null when no state is bound or N is out of range, so a non-null result also proves that gState
// is set and N can be used as an index.
Surface* spriteSurface(int n) {
    if (!gState || n < 0 || n >= kLspCount) return nullptr;
    return &gState->sprites.sprites[static_cast<size_t>(n)].surface;
}

// Copies the entire image to the top-left corner, with all its cells side by side rather than just
// the current one.
void bltWhole(QuilDrawingContext* context, const Surface* source) {
    if (!context || !context->surface || !source || !source->hasImage()) return;
    DibImage& target = context->surface->image;
    bitBlt(target, 0, 0, source->image.width, source->image.height, source->image, 0, 0);
}

}  // namespace

// Passing null unbinds: the contexts lose their surfaces too, so a context pointer a plug-in still
// holds makes bltWhole return without drawing.
void bindDrawingExports(EngineState* s) {
    gState = s;
    gDisplayContext.surface = s ? &s->surfaces.display : nullptr;
    gSceneContext.surface = s ? &s->surfaces.scene : nullptr;
    gWindow.state = s;
}

extern "C" {

QuilDrawingContext* QuilGetDestDC(void) { return gState ? &gDisplayContext : nullptr; }
QuilDrawingContext* QuilGetSrcDC(void) { return gState ? &gSceneContext : nullptr; }
QuilWindowHandle* QuilGetWindow(void) { return gState ? &gWindow : nullptr; }

void QuilUpdateSrcDC(void) {
    if (gState) composeScene(*gState, std::nullopt);
}

void QuilRefreshWindow(void) {
    if (gState) presentDirectDrawing(*gState);
}

void DrawBG(void) {
    if (gState) drawBackground(*gState);
}

void DrawBG2(int x, int y, int scaleX, int scaleY, int rotation) {
    if (gState) drawBackgroundTransformed(*gState, x, y, scaleX, scaleY, rotation);
}

void DrawSP(int n, int cell, int alpha, int x, int y) {
    if (gState) drawSpriteAt(*gState, n, cell, alpha, x, y, gState->surfaces.display);
}

void DrawSP2(int n, int cell, int alpha, int x, int y, int scaleX, int scaleY, int rotation) {
    if (gState) drawSpriteTransformed(*gState, n, cell, alpha, x, y, scaleX, scaleY, rotation);
}

void DrawClear(void) {
    if (gState) drawClear(*gState);
}

void DrawFill(int r, int g, int b) {
    if (gState)
        drawFill(*gState, static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8 |
                              static_cast<std::uint32_t>(b & 0xFF) << 16);
}

// Draws into the scene surface, where DrawSP targets the display. Alpha is the last parameter here
// but the third in DrawSP.
void RenderSprite(int n, int cell, int x, int y, int alpha) {
    if (gState) drawSpriteAt(*gState, n, cell, alpha, x, y, gState->surfaces.scene);
}

void BltSpriteTo(QuilDrawingContext* context, int n) { bltWhole(context, spriteSurface(n)); }

void BltBGTo(QuilDrawingContext* context) {
    if (gState) bltWhole(context, &gState->surfaces.background);
}

int GetSpriteCellNum(int n) {
    const Surface* sprite = spriteSurface(n);
    return sprite && sprite->hasImage() ? sprite->cellCount : 0;
}

// Each output pointer may be null and is then skipped. Without an image the outputs and the result
// are 0.
int GetSpriteData(int n, int* cellWidth, int* height, int* cellCount) {
    const Surface* sprite = spriteSurface(n);
    const bool drawn = sprite && sprite->hasImage();
    if (cellWidth) *cellWidth = drawn ? sprite->cellWidth() : 0;
    if (height) *height = drawn ? sprite->image.height : 0;
    if (cellCount) *cellCount = drawn ? sprite->cellCount : 0;
    return drawn ? sprite->cellCount : 0;
}

void GetSpriteDIB(int n, QuilImageRecord* record) {
    if (!record) return;
    Surface* sprite = spriteSurface(n);
    const bool tagged = sprite && gState->sprites.sprites[static_cast<size_t>(n)].hasTag() && sprite->hasImage();
    if (!tagged) {
        // A width of 0 is the sign that there is no picture; the other fields keep what the caller
        // had in them.
        record->width = 0;
        return;
    }
    record->width = sprite->image.width;
    record->height = sprite->image.height;
    record->paletteCount = sprite->image.paletteCount;
    // Points into the sprite's own buffer, so it is valid only while that image stays loaded and
    // must not be passed to FreeDIB.
    record->pixels = sprite->image.bits.data();
}

// The record is cleared before anything can fail, so every early return after that leaves null
// pixels and zero sizes.
void AllocDIB(QuilImageRecord* record, const char* tag) {
    if (!record) return;
    *record = QuilImageRecord{0, 0, 0, nullptr};
    if (!gState || !tag) return;
    Surface picture;
    loadImageTag(*gState, picture, tag);
    const DibImage& image = picture.image;
    if (!image.hasImage()) return;
    // The loaded picture is local and goes away on return, so the pixels are copied into malloc
    // memory, matching the free in FreeDIB.
    void* copy = std::malloc(static_cast<size_t>(image.imageSize));
    if (!copy) return;
    std::memcpy(copy, image.bits.data(), static_cast<size_t>(image.imageSize));
    *record = QuilImageRecord{image.width, image.height, image.paletteCount, copy};
}

void FreeDIB(QuilImageRecord* record) {
    if (!record) return;
    std::free(record->pixels);
    // Clearing the pointer makes a second call harmless, since free accepts null. The sizes in the
    // record are left as they were.
    record->pixels = nullptr;
}
}
