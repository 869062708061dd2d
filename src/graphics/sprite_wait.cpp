#include "graphics/sprite_wait.h"

#include <algorithm>
#include <functional>

#include "engine/engine_state.h"
#include "graphics/sprite_access.h"
#include "platform/platform.h"
#include "text/event_loop.h"

namespace {

constexpr int kLoop = 0, kOneShot = 1, kPingPong = 2;
constexpr std::int32_t kHeldDelay = 99999;

// 1 ms waits, each handling messages and running the idle step, until DONE;
// false when a request ended the wait or the sprite stopped animating.
bool waitFor(EngineState& s, const SpriteSlot& slot, const std::function<bool()>& done) {
    while (!done()) {
        if (!slot.shown() || slot.surface.cellCount <= 1) return false;
        if (!waitUntil(s, s.platform->now() + 1)) return false;
    }
    return true;
}

// The delay the current cell is shown for.
int currentDelay(const Surface& surface) {
    if (surface.cellDelay != kPerCellDelays) return surface.cellDelay;
    if (surface.cellDelays.empty()) return 0;
    const int last = static_cast<int>(surface.cellDelays.size()) - 1;
    return surface.cellDelays[static_cast<size_t>(std::clamp(surface.cell, 0, last))];
}

}  // namespace

// A sprite that does not animate (no picture, one cell, hidden, a mode
// other than 0, 1 and 2) would be waited for forever: the wait ends at once.
void cmdSpwait(EngineState& s) {
    SpriteSlot& slot = lspSlot(s, readLspNumber(s));
    Surface& surface = slot.surface;
    const int mode = surface.animMode;
    if (!slot.shown() || surface.cellCount <= 1 || (mode != kLoop && mode != kOneShot && mode != kPingPong)) return;
    if (mode != kOneShot && surface.cell == 0 && !waitFor(s, slot, [&] { return surface.cell != 0; })) return;
    const int target = mode == kPingPong ? 0 : surface.cellCount - 1;
    if (!waitFor(s, slot, [&] { return surface.cell == target; })) return;
    const int delay = std::max(0, currentDelay(surface));
    if (mode == kOneShot) {
        waitUntil(s, s.platform->now() + static_cast<std::uint32_t>(delay));
        return;
    }
    // The last cell stays on the screen for its time; then the next step is due at once.
    const std::int32_t kept = surface.cellDelay;
    surface.cellDelay = kHeldDelay;
    const bool completed = waitUntil(s, s.platform->now() + static_cast<std::uint32_t>(delay));
    surface.cellDelay = kept;
    if (completed) surface.stepTime = 0;
}
