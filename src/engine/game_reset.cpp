#include "engine/game_reset.h"

#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/script_error.h"
#include "text/text_part.h"

void gameReset(EngineState& s) {
    // The other parts' per-game state, in their fixed order (files, sound,
    // archives, screen, sprites, buttons, text window ...).
    s.data.resetPerGame();      // the open CSV file
    s.archives.resetPerGame();  // the QLA index once, QL2 afresh
    if (s.hooks.resetPerGame) s.hooks.resetPerGame(s);
    resetTextPerGame(s);  // text window, text flow, log
    s.dispatch.resetPerGame();
    s.controlFlow.resetPerGame();  // trap labels, pending textgosub waits
    s.input.resetPerGame();        // lr_trap_value
    s.variables.clearGameVariables(s.script.globalBorder);
    jumpToLabel(s, "start");
    s.callStack.clear();
    if (s.hooks.runSystemScript && !s.run.systemScriptRun) {
        s.run.systemScriptRun = true;
        s.hooks.runSystemScript(s);
    }
    if (s.dispatch.callbacks.count(":reset")) {
        s.dispatch.inDefineBlock = false;
        if (!s.hooks.luaCallback || !s.hooks.luaCallback(s, ":reset", std::string()))
            scriptError("エラー", "resetのコールバック関数中でエラーが発生しました。");
    }
}
