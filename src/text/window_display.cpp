#include "text/window_display.h"

#include "engine/engine_state.h"
#include "graphics/window_picture.h"
#include "platform/font_files.h"
#include "platform/platform.h"
#include "text/event_loop.h"
#include "text/window_menu.h"

namespace {

// After the definition block the window shows and, half a second later,
// its 30 ms timer starts; a new run cycle finds it running.
constexpr std::uint32_t kTimerDelay = 500 + 30;

}  // namespace

void presentDisplay(EngineState& s) { showInWindow(s, s.surfaces.display.image); }

void installWindowHooks(EngineState& s) {
    s.hooks.createScreen = [](EngineState& state) {
        state.surfaces.createAtScreenSize(state.script.screenWidth, state.script.screenHeight);
        if (state.window.menus.empty()) {
            state.window.menus = defaultWindowMenu();
            refreshMenuBar(state);
        }
        checkMenuItem(state, menu_id::kDefaultFont);
    };
    s.hooks.afterDefinitionBlock = [](EngineState& state) {
        if (!state.window.menuDeleted && !state.rightClick.menuReset) fillFontMenu(state, platform::fixedPitchJapaneseFamilies());
        presentDisplay(state);
        if (!state.window.timerRunning) startWindowTimer(state, state.platform->now() + kTimerDelay);
    };
    // Other parts may have installed per-run defaults already: run those first.
    s.hooks.resetPerRun = [previous = std::move(s.hooks.resetPerRun)](EngineState& state) {
        if (previous) previous(state);
        state.window.resetPerRun();
    };
}
