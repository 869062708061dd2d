/*
 * Turns system function names into engine actions, for the script's `systemcall` command and for
 * plug-ins. cmdSystemcall() looks its keyword up in a table and goes through rightClickAction() or
 * runMenuCommand(), while quilSystemCall() compares words directly and also handles the window's
 * end. Some requests act at once; others only set a flag or post a message to be acted on later.
 */
#include "text/system_calls.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "platform/event_log.h"
#include "text/event_loop.h"
#include "text/menu_commands.h"
#include "text/right_click_menu.h"
#include "text/right_click_state.h"
#include "text/window_close.h"
#include "text/window_menu.h"

namespace {

using namespace menu_action;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The left-button-ups still waiting would otherwise pick the first item.
void dropPendingLeftUps(EngineState& s) {
    // Devices are polled first, so that button-ups not yet queued are drained as well.
    pollDevices(s);
    while (s.input.takeQueuedLeftUp()) {
    }
    s.input.click = false;
}

struct SystemCallKeyword {
    const char* name;
    int code;
};
// Marks for the two entries treated apart: kAutoMode goes to runMenuCommand(), and kMenu is handed
// to rightClickAction() as -1.
constexpr int kMenu = -1, kAutoMode = -2;
constexpr SystemCallKeyword kSystemCallKeywords[] = {
    {"rmenu", kMenu},          {"lookback", kLookback}, {"windowerase", kWindowErase},
    {"reset", kReset},         {"resetdlg", kResetDialog}, {"skip", kSkip},
    {"automode", kAutoMode},   {"load", kLoad},         {"save", kSave},
    {"loaddlg", kLoadDialog},  {"savedlg", kSaveDialog},
};

void cmdSystemcall(EngineState& s) {
    const char next = peekAfterBlanks(s);
    // A quote or $ starts a string expression; anything else is read as a bare word. Lowering the
    // case makes "RMENU" match `rmenu`.
    const std::string keyword = lower(next == '"' || next == '$' ? readStringExpression(s) : readCommandName(s));
    const auto* found = std::find_if(std::begin(kSystemCallKeywords), std::end(kSystemCallKeywords),
                                     [&](const SystemCallKeyword& k) { return keyword == k.name; });
    if (found == std::end(kSystemCallKeywords)) scriptError("エラー", "systemcall命令へのパラメータが間違っています。");
    // The dialog's text is read and kept nowhere.
    if (found->code == kSaveDialog) {
        // The argument must still be consumed, or the cursor would stop in the middle of the
        // statement.
        readComma(s);
        (void)readStringExpression(s);
    }
    dropPendingLeftUps(s);
    platform::logEvent("systemcall", {{"keyword", keyword}});
    if (found->code == kAutoMode) runMenuCommand(s, menu_id::kAutoMode);
    else rightClickAction(s, found->code == kMenu ? -1 : found->code);
    // A reset asked for is carried out by the statement loop before the next
    // statement; a load has already taken place.
    s.rightClick.loadHappened = false;
}

constexpr CommandSpec kSystemCallCommands[] = {
    {"systemcall", cmdSystemcall},
};

}  // namespace

void quilSystemCall(EngineState& s, std::string_view word) {
    // Words are matched exactly, without lowering their case. "close" only posts a message,
    // whereas "end" destroys the window right away, after the layers have been finalized.
    if (word == "close") postMessage(s, {platform::InputEvent::Type::Close});
    else if (word == "end") {
        if (s.hooks.finalizeLayers) s.hooks.finalizeLayers(s);
        destroyWindow(s);
    } else if (word == "reset") s.dispatch.resetRequest = true;
    else if (word == "full") runMenuCommand(s, menu_id::kFullScreen);
    else if (word == "window") runMenuCommand(s, menu_id::kWindowMode);
    else if (word == "automode") runMenuCommand(s, menu_id::kAutoMode);
    else if (word == "skip") rightClickAction(s, kSkip);
    else if (word == "skipoff") {
        // Ends auto mode as well as skipping.
        s.textFlow.skipMode = false;
        s.textFlow.autoMode = false;
    } else {
        s.platform->messageBox("エラー", "システムコールの文字列が不正です。", platform::MessageBoxButtons::Ok);
    }
}

CommandList systemCallCommands() { return kSystemCallCommands; }
