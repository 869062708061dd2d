// The block effects (mosaic out and in) and the hold.
#include "engine/engine_state.h"
#include "graphics/effect_frames.h"
#include "graphics/effect_kernels.h"
#include "graphics/surface_blit.h"
#include "platform/platform.h"
#include "text/event_loop.h"

namespace {

bool wideScreen(const EffectRun& run) { return run.screen.width >= 640; }

// Each block size shows for at least d / 10 ms (d / 5 on narrow screens).
std::int64_t blockEnd(const EffectRun& run, int index) {
    return (index + 1) * run.duration / (wideScreen(run) ? 10 : 5);
}

}  // namespace

// 16: the old picture falls apart into ever larger blocks, and stays so.
void runMosaicOut(EffectRun& run) {
    SurfaceSet& set = run.s.surfaces;
    blitInto(set.effect, 0, 0, run.screen.width, run.screen.height, set.display, 0, 0);
    const int largest = wideScreen(run) ? 160 : 80;
    int index = 0;
    for (int block = 5; block <= largest; block *= 2, ++index) {
        mosaicFrame(set.display.image, set.effect.image, block);
        run.show(set.display);
        if (!run.paceTo(blockEnd(run, index))) return;
    }
}

// 17: the new picture forms from large blocks down to 5 pixels.
void runMosaicIn(EffectRun& run) {
    SurfaceSet& set = run.s.surfaces;
    int index = 0;
    for (int block = wideScreen(run) ? 160 : 80; block >= 5; block /= 2, ++index) {
        mosaicFrame(set.display.image, set.scene.image, block);
        run.show(set.display);
        if (!run.paceTo(blockEnd(run, index))) return;
    }
}

// 90: the old picture stays for the duration while messages are handled.
void runHold(EffectRun& run) {
    SurfaceSet& set = run.s.surfaces;
    blitInto(set.effect, 0, 0, run.screen.width, run.screen.height, set.display, 0, 0);
    for (int frame = 0; frame < 10; ++frame) {
        pumpMessages(run.s);
        run.show(set.display);
        if (!run.paceTo((frame + 1) * run.duration / 10)) return;
    }
}
