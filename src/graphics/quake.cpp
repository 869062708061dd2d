/*
 * Plays the shaking and the white flash as loops that return only when the effect is over. The
 * shakes draw DisplaySurface displaced into a frame of their own and finish by presenting it
 * unshifted, so its pixels never change. flashOut works in the shared effect and scene surfaces
 * and leaves display, scene and background white. Each step ends in waitFrame; when that returns
 * false the loop stops early, but the closing picture is still presented.
 */
#include "graphics/quake.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "graphics/compose_scene.h"
#include "graphics/draw_cell.h"
#include "graphics/effects.h"
#include "graphics/surface_blit.h"
#include "platform/platform.h"
#include "text/event_loop.h"

namespace {

// The window's picture: DisplaySurface drawn at (dx, dy), black where it
// leaves the window uncovered.
void showShifted(EngineState& s, Surface& frame, int dx, int dy) {
    const Surface& display = s.surfaces.display;
    const int width = display.image.width, height = display.image.height;
    // The frame is reused, so without this the uncovered strip would show remains of the previous
    // step.
    fillRect(frame.image, 0, 0, width, height, Bgr{});
    // bitBlt clips the part that falls outside the window.
    bitBlt(frame.image, dx, dy, width, height, display.image, 0, 0);
    presentSurface(s, frame);
}

Surface windowFrame(const EngineState& s) {
    Surface frame;
    frame.createBlank(s.surfaces.display.image.width, s.surfaces.display.image.height, 24);
    return frame;
}

bool waitFrame(EngineState& s, std::uint32_t start, std::int64_t offset) {
    pumpMessages(s);
    // Deadlines count from the start of the effect, so one late frame does not delay those after
    // it. A negative offset is raised to 0, as it would turn huge when made unsigned.
    return waitUntil(s, start + static_cast<std::uint32_t>(std::max<std::int64_t>(offset, 0)));
}

}  // namespace

void quake(EngineState& s, int amplitude, int duration) {
    EffectInProgress running(s);
    Surface frame = windowFrame(s);
    const std::uint32_t start = s.platform->now();
    // A duration of 950 gives 9 steps; below 100 there are none.
    for (int step = 0; step < duration / 100; ++step) {
        const int dx = amplitude * (s.random.next() % 7 - 3);
        const int dy = amplitude * (s.random.next() % 7 - 3);
        showShifted(s, frame, dx, dy);
        if (!waitFrame(s, start, (step + 1) * std::int64_t{100})) break;
    }
    presentSurface(s, s.surfaces.display);
}

void quakeSwing(EngineState& s, int count, int duration, bool vertical) {
    EffectInProgress running(s);
    Surface frame = windowFrame(s);
    const std::uint32_t start = s.platform->now();
    static constexpr int kSwing[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, -1, -2, -3, -4, -3, -2, -1};
    const int unit = vertical ? 3 : 4;
    std::int64_t frameIndex = 0;
    bool going = true;
    // A count of 0 or less swings not at all.
    for (int k = count; k >= 1 && going; --k) {
        for (int i = 0; i < 16 && going; ++i) {
            // Each swing is weaker than the last because k counts down: sideways, a count of 3
            // peaks at 4 * 4 * 3 = 48 pixels, then 32, then 16.
            const int offset = kSwing[i] * unit * k;
            showShifted(s, frame, vertical ? 0 : offset, vertical ? offset : 0);
            // Multiplying before dividing keeps rounding from adding up. With duration 800 and
            // count 2, the 32 frames fall due 25 apart.
            going = waitFrame(s, start, ++frameIndex * duration / (16 * std::int64_t{count}));
        }
    }
    presentSurface(s, s.surfaces.display);
}

void flashOut(EngineState& s, int duration) {
    SurfaceSet& set = s.surfaces;
    const ScreenSize screen = screenSizeOf(s);
    const int W = screen.width, H = screen.height;
    EffectInProgress running(s);
    blitInto(set.effect, 0, 0, W, H, set.display, 0, 0);
    const std::uint32_t start = s.platform->now();
    for (int i = 4; i <= 31; ++i) {
        // The source rectangle shrinks round the screen's centre, which zooms in. For W = 640 it
        // is 480 wide from column 80 at i = 4, and 61 wide at i = 31.
        const int w = 3 * W / i, h = 3 * H / i;
        stretchBlt(set.effect.image, 0, 0, W, H, set.display.image, W / 2 - (3 * W / 2) / i, H / 2 - (3 * H / 2) / i,
                   w, h);
        const int lift = 8 * i;
        // The lift grows from 32 to 248, and the cap at 255 keeps bright bytes from wrapping to
        // dark.
        for (std::uint8_t& byte : set.effect.image.bits) byte = static_cast<std::uint8_t>(std::min(255, byte + lift));
        set.effect.transMode = kTransCopy;
        set.effect.alpha = 64;
        drawSurfaceCell(set.effect, set.scene, std::nullopt, 0, 0, screen);
        // The surface is shared, so the alpha set for this one draw is taken back at once. The
        // scene is not cleared between steps; each draw goes over the one before.
        set.effect.alpha = -1;
        presentSurface(s, set.scene);
        if (!waitFrame(s, start, (i - 3) * std::int64_t{duration} / 27)) break;
    }
    for (Surface* surface : {&set.display, &set.scene, &set.background}) fillSurfaceRect(*surface, 0, 0, W, H, 0xFFFFFF);
    // The background no longer holds the picture of that name, so the name is dropped with it.
    s.scene.backgroundName.clear();
    presentSurface(s, set.display);
}
