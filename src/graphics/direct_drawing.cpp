/*
 * Draws straight onto the display surface, without going through the scene's layers. Sprite
 * commands look up their slot, store the limited cell and alpha in it and then draw from the slot,
 * so a command also changes the sprite's state. Most of them leave the blending to the shared cell
 * routines; the matrix form has its own pixel loop here. Nothing reaches the window until
 * presentDirectDrawing is called.
 */
#include "graphics/direct_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/engine_state.h"
#include "graphics/blend.h"
#include "graphics/compose_scene.h"
#include "graphics/surface_blit.h"
#include "graphics/transformed_cell.h"
#include "graphics/window_picture.h"
#include "text/text_window.h"

namespace {

// The pointer refers into the sprite table and is not owned by the caller. Null stands for both a
// bad number and a slot without a picture, so callers need one test.
SpriteSlot* drawableSprite(EngineState& s, int n) {
    if (n < 0 || n >= kLspCount) return nullptr;
    SpriteSlot& slot = s.sprites.sprites[static_cast<size_t>(n)];
    return slot.surface.hasImage() ? &slot : nullptr;
}

void storeCellAndAlpha(Surface& surface, int cell, int alpha) {
    // A cell count of 0 is taken as 1, because std::clamp needs an upper bound not below the
    // lower. With 4 cells, cell 9 becomes 3.
    surface.cell = std::clamp(cell, 0, std::max(surface.cellCount, 1) - 1);
    surface.alpha = std::clamp(alpha, 0, 255);
}

void copyWholeImage(Surface& target, const DibImage& source) {
    if (!target.hasImage() || !source.hasImage()) return;
    // TARGET's size sets the extent of the copy, and TARGET keeps its own size.
    bitBlt(target.image, 0, 0, target.image.width, target.image.height, source, 0, 0);
}

// 65536 / (1000 * det) times a coefficient, truncated: one step of u or v
// per destination pixel in 16.16 fixed point.
std::int64_t fixedStep(int coefficient, double thousandDet) {
    // For a = d = 2000 and b = c = 0 the determinant is 4, so the step is 65536 * 2000 / 4000 =
    // 32768: half a source pixel per destination pixel, which doubles the size.
    return static_cast<std::int64_t>(std::trunc(65536.0 * coefficient / thousandDet));
}

}  // namespace

void drawClear(EngineState& s) { drawFill(s, 0); }

void drawFill(EngineState& s, std::uint32_t colorRef) {
    DibImage& display = s.surfaces.display.image;
    fillRect(display, 0, 0, display.width, display.height, bgrFromColorRef(colorRef));
}

void drawBackground(EngineState& s) { copyWholeImage(s.surfaces.display, s.surfaces.background.image); }

void drawBackgroundTransformed(EngineState& s, int x, int y, int scaleX, int scaleY, int rotation) {
    Surface& background = s.surfaces.background;
    // These settings stay in the background surface after the call.
    background.transMode = kTransCopy;
    background.cellCount = 1;
    background.cell = 0;
    background.alpha = 255;
    drawTransformedCell(background, s.surfaces.display, x, y, scaleX, scaleY, rotation, 0);
}

void drawSpriteAt(EngineState& s, int n, int cell, int alpha, int x, int y, Surface& target) {
    SpriteSlot* slot = drawableSprite(s, n);
    if (!slot) return;
    storeCellAndAlpha(slot->surface, cell, alpha);
    // No clip rectangle is given, so the sprite is limited just by TARGET and the screen.
    drawSurfaceCell(slot->surface, target, std::nullopt, x, y, screenSizeOf(s));
}

void drawSpriteTransformed(EngineState& s, int n, int cell, int alpha, int x, int y, int scaleX, int scaleY,
                           int rotation) {
    SpriteSlot* slot = drawableSprite(s, n);
    if (!slot) return;
    storeCellAndAlpha(slot->surface, cell, alpha);
    drawTransformedCell(slot->surface, s.surfaces.display, x, y, scaleX, scaleY, rotation, 0);
}

void drawSpriteMatrix(EngineState& s, int n, int cell, int alpha, int x, int y, const Matrix2& m) {
    SpriteSlot* slot = drawableSprite(s, n);
    if (!slot) return;
    Surface& sprite = slot->surface;
    // Kept because storeCellAndAlpha overwrites it. After this command the sprite has its old
    // alpha again, whereas the new cell and mode remain.
    const int keptAlpha = sprite.alpha;
    // Mode 1 first, so that the cell width read below is the picture half
    // and the mask beside it lies inside the cell's slot.
    sprite.transMode = kTransAlphaMask;
    storeCellAndAlpha(sprite, cell, alpha);
    drawMaskedMatrix(sprite, s.surfaces.display, x, y, m);
    sprite.alpha = keptAlpha;
}

/* The destination box is walked pixel by pixel and mapped back into the
   cell by the matrix's adjugate-like map (d, b / c, a over the determinant:
   the form scripts were written against, kept as it is).  Pixels that land
   outside the cell are left alone. */
void drawMaskedMatrix(const Surface& sprite, Surface& target, int x, int y, const Matrix2& m) {
    const DibImage& image = sprite.image;
    DibImage& out = target.image;
    if (!image.hasImage() || !out.hasImage() || out.bitCount != 24) return;
    // The coefficients are thousandths, so their products are divided by a million. A determinant
    // near 0 flattens the picture and would make the steps below explode, so nothing is drawn.
    const double det = (static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c) / 1e6;
    if (std::fabs(det) < 0.001) return;
    // Each cell slot holds the picture in its left half and the mask in its right. A 400-pixel
    // image with 2 cells has slots of 200 and a width of 100; cell 1 has its picture at 200..299
    // and its mask at 300..399.
    const int width = std::max(image.width / std::max(sprite.cellCount, 1) / 2, 0);
    const int height = image.height;
    if (width <= 0) return;
    const int cell = std::clamp(sprite.cell, 0, std::max(sprite.cellCount, 1) - 1);
    const std::int64_t slot = static_cast<std::int64_t>(cell) * (image.width / std::max(sprite.cellCount, 1));
    if (slot + 2LL * width > image.width) return;

    // Half the width of the box around the mapped cell: 2000 is the thousandths times the halving.
    // An unscaled width of 100 gives 50, and the 2 more pixels make up for truncation.
    const std::int64_t halfX = std::llabs(static_cast<std::int64_t>(m.a) * width) / 2000 +
                               std::llabs(static_cast<std::int64_t>(m.b) * height) / 2000 + 2;
    const std::int64_t halfY = std::llabs(static_cast<std::int64_t>(m.c) * width) / 2000 +
                               std::llabs(static_cast<std::int64_t>(m.d) * height) / 2000 + 2;
    const std::int64_t left = std::max<std::int64_t>(x - halfX, 0);
    const std::int64_t right = std::min<std::int64_t>(x + halfX, out.width - 1);
    const std::int64_t top = std::max<std::int64_t>(y - halfY, 0);
    const std::int64_t bottom = std::min<std::int64_t>(y + halfY, out.height - 1);
    if (left > right || top > bottom) return;

    const double thousandDet = 1000.0 * det;
    const std::int64_t uStepX = fixedStep(m.d, thousandDet), uStepY = fixedStep(m.b, thousandDet);
    const std::int64_t vStepX = fixedStep(m.c, thousandDet), vStepY = fixedStep(m.a, thousandDet);
    // The middle of the cell is the fixed point of the mapping and lands on (x, y).
    const std::int64_t u0 = static_cast<std::int64_t>(width / 2) << 16;
    const std::int64_t v0 = static_cast<std::int64_t>(height / 2) << 16;
    const BlendTable& table = blendTable();
    // An alpha of -1 means opaque, so it must be told apart here, before the clamp turns it into
    // 0.
    const bool faded = sprite.alpha >= 0 && sprite.alpha < 255;
    const int alpha = std::clamp(sprite.alpha, 0, 255);
    for (std::int64_t py = top; py <= bottom; ++py) {
        std::uint8_t* row = out.row(static_cast<int>(py));
        for (std::int64_t px = left; px <= right; ++px) {
            // The shift rounds down, so a position just left of the cell becomes -1 and is
            // skipped; a division would round it to column 0.
            const std::int64_t u = (u0 + uStepX * (px - x) + uStepY * (py - y)) >> 16;
            const std::int64_t v = (v0 + vStepX * (px - x) + vStepY * (py - y)) >> 16;
            if (u < 0 || u >= width || v < 0 || v >= height) continue;
            const Bgr src = readPixel(image, static_cast<int>(slot + u), static_cast<int>(v));
            const int mask = readPixel(image, static_cast<int>(slot + width + u), static_cast<int>(v)).blue;
            const std::uint8_t from[3] = {src.blue, src.green, src.red};
            std::uint8_t* d = row + 3 * px;
            if (!faded) {
                // The mask is the destination's share: 0 shows the picture, 255 leaves the display
                // as it was.
                for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(table.at(mask, d[k]) + table.at(255 - mask, from[k]));
                continue;
            }
            // The picture's share is its mask share scaled by alpha: mask 55 and alpha 128 give
            // 200 * 128 / 255, about 100, which leaves 155 for the display.
            const int e = table.at(255 - mask, alpha);
            for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(table.at(255 - e, d[k]) + table.at(e, from[k]));
        }
    }
}

void drawTextIntoDisplay(EngineState& s) {
    if (!s.hooks.composeTextWindow) return;
    const TextWindowSettings& w = s.textWindow.settings;
    // The window corners are inclusive, so the far limits are size - 1. A window wholly off the
    // screen ends up inverted and the hook is not called.
    ClipRect r{std::max(w.windowLeft, 0), std::max(w.windowTop, 0), std::min(w.windowRight, s.script.screenWidth - 1),
               std::min(w.windowBottom, s.script.screenHeight - 1)};
    if (r.left > r.right || r.top > r.bottom) return;
    s.hooks.composeTextWindow(s, s.surfaces.display, r);
}

void presentDirectDrawing(EngineState& s) { showInWindow(s, s.surfaces.display.image); }

void copyWindowIntoDisplay(EngineState& s) { copyWholeImage(s.surfaces.display, windowPicture(s)); }

void copyWindowIntoBackground(EngineState& s) {
    // The picture passes through the display surface, so that is overwritten too.
    copyWindowIntoDisplay(s);
    Surface& background = s.surfaces.background;
    copyWholeImage(background, s.surfaces.display.image);
    // The pixels no longer come from the picture loaded before, so its name must not remain.
    background.name.clear();
    s.scene.backgroundName = "*bgcpy";
}
