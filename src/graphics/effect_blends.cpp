// The level effects: crossfade, mask wipe and mask crossfade.  Their level
// follows the time since the start, so that the duration holds however long
// a frame takes; a frame that would not raise the level waits for the time
// at which it rises by one.
#include <algorithm>

#include "engine/engine_state.h"
#include "graphics/effect_frames.h"
#include "graphics/effect_kernels.h"
#include "graphics/image_tag.h"
#include "graphics/surface_blit.h"

namespace {

// The level reaches 1 + SPAN exactly when the duration is over.
std::int64_t levelAt(const EffectRun& run, std::int64_t elapsed, int span) {
    return 1 + elapsed * span / run.duration;
}

// Raises LEVEL after a frame, waiting when no time has passed; false when
// the effect was stopped.
bool nextLevel(EffectRun& run, std::int64_t& level, int span) {
    std::int64_t next = levelAt(run, run.elapsed(), span);
    if (next <= level) {
        // The first moment at which the level is LEVEL + 1.
        const std::int64_t due = (level * run.duration + span - 1) / span;
        if (!run.paceTo(due)) return false;
        next = std::max(level + 1, levelAt(run, run.elapsed(), span));
    } else if (!run.paceTo(run.elapsed())) {
        return false;
    }
    level = next;
    return true;
}

}  // namespace

// 10: the scene fades in over what was shown, half of the bytes a frame.
void runCrossfade(EffectRun& run) {
    SurfaceSet& set = run.s.surfaces;
    blitInto(set.effect, 0, 0, run.screen.width, run.screen.height, set.display, 0, 0);
    std::int64_t level = 1;
    for (unsigned parity = 0;; parity ^= 1) {
        crossfadeFrame(set.effect, set.scene, set.display, run.r, static_cast<unsigned>(level), parity);
        run.show(set.effect);
        if (level >= 255 || !nextLevel(run, level, 254)) return;
        level = std::min<std::int64_t>(level, 255);
    }
}

// 15: pixels take the scene in the order of their mask values.
void runMaskWipe(EffectRun& run) {
    SurfaceSet& set = run.s.surfaces;
    for (std::int64_t level = 1;;) {
        maskWipeFrame(set.display, set.scene, set.effect, run.r, static_cast<int>(level));
        run.show(set.display);
        if (!nextLevel(run, level, 254) || level >= 255) return;
    }
}

// 18: each pixel fades in once the level has passed its mask value.
void runMaskCrossfade(EffectRun& run) {
    SurfaceSet& set = run.s.surfaces;
    Surface old;
    old.createBlank(run.screen.width, run.screen.height, 24);
    blitInto(old, 0, 0, run.screen.width, run.screen.height, set.display, 0, 0);
    std::vector<std::uint8_t> done(static_cast<size_t>(run.screen.width) * static_cast<size_t>(run.screen.height), 0);
    for (std::int64_t level = 1;;) {
        maskCrossfadeFrame(set.display, set.scene, old, set.effect, done, run.r, static_cast<int>(level));
        run.show(set.display);
        if (!nextLevel(run, level, 511) || level > 511) return;
    }
}

bool tileMask(EngineState& s, const std::string& mask) {
    Surface picture;
    loadPicture(s, picture, mask);
    picture.transMode = kTransCopy;
    const int cellWidth = picture.cellWidth(), height = picture.image.height;
    if (!picture.hasImage() || cellWidth <= 0 || height <= 0) return false;
    Surface& target = s.surfaces.effect;
    const int width = target.image.width;
    // One tiled row per mask row, repeated down the screen.
    std::vector<Bgr> tiledRow(static_cast<size_t>(width));
    for (int my = 0; my < height && my < target.image.height; ++my) {
        for (int x = 0; x < width; ++x) tiledRow[static_cast<size_t>(x)] = readPixel(picture.image, x % cellWidth, my);
        for (int y = my; y < target.image.height; y += height)
            for (int x = 0; x < width; ++x) writePixel(target.image, x, y, tiledRow[static_cast<size_t>(x)]);
    }
    return true;
}
