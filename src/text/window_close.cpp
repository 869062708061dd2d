/*
 * Every way of ending here meets in quit, which clears the text modes, marks the run as ended and
 * throws ProgramEnd, so nothing after it in a caller runs. A close request stops the window timer,
 * gets its answer, and restarts the timer only when the answer is to stay. A pending stop signal
 * or a direct destroy skips the question.
 */
#include "text/window_close.h"

#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "engine/script_error.h"
#include "engine/startup.h"
#include "platform/event_log.h"
#include "platform/stop_signals.h"
#include "text/event_loop.h"

namespace {

constexpr std::uint32_t kTimerRestart = 30;

bool closeWanted(EngineState& s) {
    if (s.dispatch.callbacks.count(":close") && s.hooks.closeDecision) {
        std::optional<bool> decision = s.hooks.closeDecision(s);
        if (!decision) scriptError("エラー", "ウィンドウを閉じるときのコールバック関数でエラーが出ました。");
        return *decision;
    }
    const WindowState& w = s.window;
    return s.platform->askInWindow(w.quitCaption, w.quitQuestion) == platform::MessageBoxAnswer::Yes;
}

// The window goes: its destruction path (the end callback, the persistent
// files, the sound) runs where the program ends.
[[noreturn]] void quit(EngineState& s, int status) {
    s.textFlow.skipMode = false;
    s.textFlow.autoMode = false;
    s.textFlow.autoClick = false;
    s.dispatch.quitRequested = true;
    s.run.ended = true;
    throw ProgramEnd{status};
}

}  // namespace

void handleCloseRequest(EngineState& s) {
    // The timer stays quiet while the question is open.
    stopWindowTimer(s);
    const bool close = closeWanted(s);
    // A signal that came while the question was open wins over its answer: the exit status is then
    // kExitSignalBase plus the number, even if the user chose to stay.
    endIfStopSignalled(s);
    platform::logEvent("close", {{"outcome", close ? "quit" : "stay"}});
    if (!close) {
        startWindowTimer(s, s.platform->now() + kTimerRestart);
        return;
    }
    quit(s, kExitOk);
}

void destroyWindow(EngineState& s) { quit(s, kExitOk); }

void endIfStopSignalled(EngineState& s) {
    const int signal = platform::stopSignal();
    if (signal == 0) return;
    platform::logEvent("signal", {{"number", signal}});
    quit(s, kExitSignalBase + signal);
}
