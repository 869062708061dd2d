#include "text/text_part.h"

#include "engine/engine_state.h"
#include "text/button_commands.h"
#include "text/lookback_viewer.h"
#include "text/text_output.h"
#include "text/text_window.h"
#include "text/window_menu.h"

void resetTextPerRun(EngineState& s) {
    s.textWindow.resetPerRun();
    s.textFlow.resetPerRun();
    s.messageLog.resetPerRun();
    resetButtonsPerRun(s);
}

void resetTextPerGame(EngineState& s) {
    s.textFlow.resetPerGame();
    s.messageLog.resetPerGame();
    resetButtonsPerGame(s);
    resetTextWindow(s);
    syncMenuChecks(s);  // the speed and the face are back at their defaults
}

void installTextHooks(EngineState& s) {
    installTextWindowHooks(s);
    s.hooks.textOutput = [](EngineState& state, const std::string& segment) { displayText(state, segment, true); };
    // The page `texec2` deferred, and the page `texec` clears: what was shown goes to the log first.
    s.hooks.newPage = [](EngineState& state) {
        state.messageLog.commit();
        clearText(state);
    };
    s.hooks.newLine = [](EngineState& state) { lineFeed(state); };
    s.hooks.tagSeen = [](EngineState& state, const std::string& tag) { state.messageLog.currentTag = tag; };
    s.hooks.textGosubForPage = [](const EngineState& state) {
        const TextGosubCall& call = state.controlFlow.textGosub;
        return call.routineActive && call.pageWait;
    };
}
