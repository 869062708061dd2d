// The sprite layers of composition, the animation step of the waits, the
// `windowchip` sprites and the per-game reset of both tables.
#include <cstdint>

#include "engine/engine_state.h"
#include "graphics/animation.h"
#include "graphics/compose_scene.h"
#include "graphics/sprite_access.h"
#include "graphics/sprite_commands.h"
#include "graphics/transformed_cell.h"

namespace {

void drawSprite(EngineState& s, int n, Surface& scene, const ClipRect& clip) {
    SpriteSlot& slot = lspSlot(s, n);
    // Layer sprites draw through their layer plug-in, not loaded here.
    if (!slot.shown() || slot.isLayer()) return;
    // Most sprites lie outside a small rebuilt rectangle: a cheap test first.
    const DibImage& image = slot.surface.image;
    if (slot.x > clip.right || slot.y > clip.bottom || std::int64_t{slot.x} + image.width <= clip.left ||
        std::int64_t{slot.y} + image.height <= clip.top)
        return;
    drawSurfaceCell(slot.surface, scene, clip, slot.x, slot.y, screenSizeOf(s));
}

bool spriteCoversScreen(EngineState& s, int n) {
    const SpriteSlot& slot = lspSlot(s, n);
    const Surface& surface = slot.surface;
    if (!slot.shown() || !surface.hasImage() || surface.transMode != kTransCopy) return false;
    if (surface.image.bitCount != 24 && surface.image.bitCount != 8) return false;
    if (surface.alpha != -1 && surface.alpha < 255) return false;
    const ScreenSize screen = screenSizeOf(s);
    return slot.x <= 0 && slot.y <= 0 && std::int64_t{slot.x} + surface.cellWidth() >= screen.width &&
           std::int64_t{slot.y} + surface.image.height >= screen.height;
}

void drawTransformedSprites(EngineState& s, Surface& scene, const ClipRect& clip) {
    for (int n = kLsp2Count - 1; n >= 0; --n) {
        const Lsp2Slot& slot = lsp2Slot(s, n);
        if (!slot.shown()) continue;
        const int blend = slot.blendMode == 1 || slot.blendMode == 2 ? slot.blendMode : 0;
        if (s.hooks.debugTrace) {
            s.hooks.debugTrace(s, "start!\n");
            s.hooks.debugTrace(s, transformedCellTrace(slot.surface, blend));
        }
        // Only the rebuilt rectangle is drawn into: an additive sprite must
        // not add itself twice to pixels outside it.
        drawTransformedCell(slot.surface, scene, slot.x, slot.y, slot.scaleX, slot.scaleY, slot.rotation, blend, clip);
    }
}

void setWindowChipsVisible(EngineState& s, bool visible) {
    for (int n : s.scene.windowChips) {
        if (n < 0 || n >= kLspCount) continue;
        SpriteSlot& slot = lspSlot(s, n);
        if (!slot.hasTag() || (slot.visible != 0) == visible) continue;
        slot.visible = visible ? 1 : 0;
        addLspArea(s, slot);
    }
}

}  // namespace

void installSpriteHooks(EngineState& s) {
    SceneLayers& layers = s.scene.layers;
    layers.drawSprite = drawSprite;
    layers.spriteCoversScreen = spriteCoversScreen;
    layers.drawTransformedSprites = drawTransformedSprites;
    s.hooks.idleStep = animationTick;
    s.hooks.windowChipsVisible = setWindowChipsVisible;
    s.hooks.resetPerGame = [previous = std::move(s.hooks.resetPerGame)](EngineState& state) {
        if (previous) previous(state);
        state.sprites.resetPerGame();
    };
}
