/*
 * Advances the cells of sprites and standing pictures and redraws what changed. One clock reading
 * serves the whole tick: each picture that steps adds its area to the scene's dirty rectangle, and
 * a single composition and display follow. Without a platform there is no clock, and nothing
 * happens.
 */
#include "graphics/animation.h"

#include <algorithm>
#include <cstdint>

#include "engine/engine_state.h"
#include "graphics/compose_scene.h"
#include "graphics/effects.h"
#include "graphics/sprite_access.h"
#include "platform/platform.h"

namespace {

constexpr int kLoop = 0, kOneShot = 1, kPingPong = 2, kStill = 3;

// Gives the wait for the current cell, either one common delay or an entry of the per-cell list.
std::uint32_t delayOf(const Surface& surface) {
    if (surface.cellDelay != kPerCellDelays) return static_cast<std::uint32_t>(surface.cellDelay);
    // The list is read at the cell as drawing clamps it, never past its end.
    if (surface.cellDelays.empty()) return 0;
    const int last = static_cast<int>(surface.cellDelays.size()) - 1;
    return static_cast<std::uint32_t>(surface.cellDelays[static_cast<size_t>(std::clamp(surface.cell, 0, last))]);
}

void addStandingArea(EngineState& s, const StandingPicture& picture) {
    const Surface& surface = picture.surface;
    addDirtyRect(s.scene.dirty, picture.x, picture.y, saturatingAdd(picture.x, surface.cellWidth() + 1),
                 saturatingAdd(picture.y, surface.image.height + 1), screenSizeOf(s));
}

}  // namespace

bool stepCell(Surface& surface, std::uint32_t now) {
    // Mode 3 never steps: its delay only stands for "no animation".
    if (surface.cellCount <= 1 || surface.animMode == kStill) return false;
    // The unsigned difference survives the clock wrapping: from 0xFFFFFFF0 to 0x10 is 32. The
    // delay must be exceeded, so 100 steps at 101 at the earliest.
    if (!(now - surface.stepTime > delayOf(surface))) return false;
    const int direction = surface.stepDirection < 0 ? -1 : 1;
    // Widened so that stepping from the largest int cannot overflow.
    const long long next = static_cast<long long>(surface.cell) + direction;
    surface.cell = static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX));
    if (surface.cell < 0 || surface.cell >= surface.cellCount) {
        switch (surface.animMode) {
            case kLoop: surface.cell = 0; break;
            // Returning here leaves stepTime alone and asks for no redraw, as the last cell is
            // already showing.
            case kOneShot: surface.cell = surface.cellCount - 1; return false;
            case kPingPong:
                // Turns round without showing the end cell twice: with four cells, 3 steps to 4,
                // which becomes 2, and -1 becomes 1.
                surface.stepDirection = -direction;
                surface.cell = static_cast<int>(
                    std::clamp<long long>(static_cast<long long>(surface.cell) - 2 * direction, 0, surface.cellCount - 1));
                break;
            default: break;  // left outside: drawing clamps it
        }
    }
    surface.stepTime = now;
    return true;
}

void animationTick(EngineState& s) {
    if (!s.platform) return;
    const std::uint32_t now = s.platform->now();
    bool changed = false;
    for (int n : s.sprites.candidates()) {
        SpriteSlot& slot = lspSlot(s, n);
        // Layer sprites update through their layer plug-in, which this build
        // does not load.
        if (!slot.shown() || slot.isLayer()) continue;
        if (!stepCell(slot.surface, now)) continue;
        addLspArea(s, slot);
        changed = true;
    }
    for (StandingPicture& picture : s.scene.standing) {
        // An empty tag marks an unused standing picture. The test comes first, so such a picture
        // is never stepped.
        if (picture.tag.empty() || !stepCell(picture.surface, now)) continue;
        addStandingArea(s, picture);
        changed = true;
    }
    if (!changed) return;
    // Composition must come first, since the effect shows the composed scene.
    composeScene(s, s.scene.dirty.asClip());
    runEffectOverDirtyRect(s, EffectSpec{1, 0, {}});
}
