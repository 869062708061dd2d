// The commands of the text flow: text shown by command, waits, speeds, the
// click waits' cursors and voices, skip and auto modes, the read-text
// record, text buttons and the position of the next character.
#include <algorithm>
#include <string>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/game_reset.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"
#include "platform/text_encoding.h"
#include "text/event_loop.h"
#include "text/text_output.h"
#include "text/text_part.h"
#include "text/text_waits.h"
#include "text/text_buttons.h"
#include "text/text_window.h"
#include "text/window_menu.h"

namespace {

// Carries out a system reset asked for while a text or a wait was running. Callers make it their
// last step, so nothing they still hold is written over the state the reset leaves behind.
void resetIfRequested(EngineState& s) {
    if (s.dispatch.systemResetRequest) gameReset(s);
}

void cmdPuttext(EngineState& s) {
    // The string is copied before any text is shown, because the walker in displayText keeps a
    // view of it for the whole run. The false marks it as not lying at the script's cursor, so the
    // clickstr rule leaves that cursor alone.
    const std::string text = readStringExpression(s);
    displayText(s, text, false);
    resetIfRequested(s);
}

void cmdBr(EngineState& s) { lineFeed(s); }

void cmdClick(EngineState& s) {
    // The right button does nothing while `click` waits.
    const int rightClick = s.controlFlow.rightClickMode;
    s.controlFlow.rightClickMode = -2;
    clickWait(s, ClickWaitKind::NoCursor);
    // Put back before a pending reset runs; afterwards, the old mode would be written over
    // whatever the reset left.
    s.controlFlow.rightClickMode = rightClick;
    resetIfRequested(s);
}

void cmdLrclick(EngineState& s) {
    auto& input = s.input;
    // Clicks made before the command are dropped first, so that an old press cannot answer this
    // wait.
    input.flushQueuedClicks();
    input.lowerClickFlags();
    bool left = false;
    waitForInput(s, "click", [&] {
        if (!input.click && !input.rightClick) return false;
        // The left flag is read before both are lowered. When both buttons are down, left wins and
        // the result is 1; if the wait ends without this function accepting a click, left stays
        // false and the result is 0.
        left = input.click;
        input.lowerClickFlags();
        return true;
    });
    s.data.resultCode = left ? 1 : 0;
    resetIfRequested(s);
}

void cmdWait(EngineState& s) { timedWait(s, readIntegerExpression(s), false); }
void cmdDelay(EngineState& s) { timedWait(s, readIntegerExpression(s), true); }
void cmdTextspeed(EngineState& s) { s.textWindow.settings.textSpeed = readIntegerExpression(s); }

void cmdTextspeeddefault(EngineState& s) {
    // Without speeds from the menu dialog the setting becomes -1, which effectiveTextSpeed looks
    // up again at each use, so a later change of speedIndex still takes effect.
    s.textWindow.settings.textSpeed = s.textFlow.speedFromMenuDialog ? s.textFlow.speedTable[0] : -1;
}

void cmdDefaultspeed(EngineState& s) {
    for (int i = 0; i < 3; ++i) {
        if (i > 0) readComma(s);
        s.textFlow.speedTable[i] = readIntegerExpression(s);
    }
}

void cmdSettextspeed(EngineState& s) {
    s.textFlow.textSpeedMin = readIntegerExpression(s);
    readComma(s);
    s.textFlow.textSpeedMax = readIntegerExpression(s);
}

void cmdClickstr(EngineState& s) {
    std::string characters = readStringExpression(s);
    readComma(s);
    s.textFlow.clickStrLines = readIntegerExpression(s);
    s.textFlow.clickStr = std::move(characters);
}

// With this set, a click during the character delays sets instantPage in TextWalker, so line waits
// are passed over until the next page wait clears it.
void cmdClickskippage(EngineState& s) { s.textFlow.clickSkipsPage = true; }

void cmdClickvoice(EngineState& s) {
    std::string line = readStringExpression(s);
    readComma(s);
    s.textFlow.clickVoices = {std::move(line), readStringExpression(s)};
}

void setCursor(EngineState& s, bool relative) {
    const int n = readIntegerExpression(s);
    readComma(s);
    std::string tag = readStringExpression(s);
    readComma(s);
    const int x = readIntegerExpression(s);
    readComma(s);
    const int y = readIntegerExpression(s);
    // The number indexes an array of two, so it must be checked before the cursor is touched.
    if (n != 0 && n != 1) scriptError("エラー", "カーソルは０（通常）と１（クリック消去用）です。");
    ClickCursor& cursor = s.textFlow.cursors[n];
    // Starting from a fresh ClickCursor drops the old image and its loaded flag, so the old
    // picture cannot stay in use under the new tag.
    cursor = ClickCursor{};
    cursor.tag = std::move(tag);
    cursor.relative = relative;
    cursor.dx = x;
    cursor.dy = y;
}

void cmdSetcursor(EngineState& s) { setCursor(s, true); }
void cmdAbssetcursor(EngineState& s) { setCursor(s, false); }
// Reads no arguments and changes nothing; the table gives it to commands that are accepted without
// effect.
void cmdAccepted(EngineState&) {}

void cmdAutomodeTime(EngineState& s) { s.textFlow.autoModeTime = readIntegerExpression(s); }

void cmdAutomodeTime2(EngineState& s) {
    s.textFlow.autoModeMin = readIntegerExpression(s);
    readComma(s);
    s.textFlow.autoModeTime = readIntegerExpression(s);
    readComma(s);
    s.textFlow.autoModeMax = readIntegerExpression(s);
}

// The menu's line-at-a-time click mode comes back first: the page mode
// refuses to start while the waits end by themselves.
void cmdAutoclick(EngineState& s) {
    const int ms = readIntegerExpression(s);
    platform::InputEvent lineMode;
    lineMode.type = platform::InputEvent::Type::Menu;
    lineMode.menuId = menu_id::kLineMode;
    postMessage(s, lineMode);
    // A time of 0 turns the automatic clicks off; other values turn them on.
    s.textFlow.autoClick = ms != 0;
    s.textFlow.autoClickTime = ms;
}

void cmdSkipoff(EngineState& s) {
    s.textFlow.skipMode = false;
    s.textFlow.autoMode = false;
}

void cmdIsskip(EngineState& s) {
    const int v = readNumberVariable(s, "isskipの引数は数字変数です。");
    // Auto mode is tested first, so 2 is stored even when skip mode is on as well.
    s.variables.numbers[v] = s.textFlow.autoMode ? 2 : s.textFlow.skipMode ? 1 : 0;
}

// The record covers every byte of the script, the last partial byte too.
void cmdKidokuskip(EngineState& s) {
    // A negative length counts as 0 before the cast to an unsigned size. A script of 17 bytes gets
    // 17 / 8 + 1 = 3 bytes, and offset 16 is bit 0 of the last one.
    s.textFlow.readBits.assign(static_cast<size_t>(std::max(0, s.script.length)) / 8 + 1, 0);
    // The marks are cleared first, so without this hook the whole script counts as unread.
    if (s.hooks.readReadMarks) s.hooks.readReadMarks(s);
}

void cmdKidokumode(EngineState& s) { s.dispatch.readMarkMode = readIntegerExpression(s) != 0; }
// Used for a button without a number of its own while nextTextButton is still -2000; after the
// first button the numbers follow on from it.
void cmdTextbtnstart(EngineState& s) { s.textFlow.textButtonStart = readIntegerExpression(s); }
void cmdModeKanade(EngineState& s) { s.textFlow.kanadeMode = true; }
void cmdRlookback(EngineState& s) { s.controlFlow.rightClickMode = -1; }

void cmdTextexbtn(EngineState& s) {
    const int n = readIntegerExpression(s);
    readComma(s);
    const std::string extra = readStringExpression(s);
    // There is no break, so buttons sharing the number all get the string. A button joins this
    // list at its '>', where buttonClose empties its extra string, so the command must come after
    // the text that made it.
    for (auto& button : s.textFlow.textButtons)
        if (button.number == n) button.extra = extra;
}

// A hovered text button goes back to the link colour.
void cmdErasetextbtn(EngineState& s) {
    for (size_t i = 0; i < s.textFlow.textButtons.size(); ++i) drawTextButton(s, static_cast<int>(i), false);
}

void storeString(EngineState& s, int variable, std::string_view text) {
    // The cut falls on a character boundary, so a two-byte character at the limit is dropped whole
    // instead of being split.
    s.variables.strings[variable] = std::string(platform::cutOnCharBoundary(text, kMaxStringBytes));
}

void cmdGettextbtnstr(EngineState& s) {
    const int v = readStringVariable(s, "gettextbtnstrの第１引数は文字変数です。");
    readComma(s);
    const int n = readIntegerExpression(s);
    // Stays empty when no button has the number, so the variable is then cleared. Among buttons
    // with the same number the first one counts.
    std::string text;
    for (const auto& button : s.textFlow.textButtons)
        if (button.number == n) {
            text = button.text;
            break;
        }
    storeString(s, v, text);
}

void storePosition(EngineState& s, std::string_view message, int x, int y) {
    const int vx = readNumberVariable(s, message);
    readComma(s);
    const int vy = readNumberVariable(s, message);
    // Both variables are read before either is written, so the second argument sees the old
    // values. If both name the same variable, y is what remains.
    s.variables.numbers[vx] = x;
    s.variables.numbers[vy] = y;
}

void cmdGetcursorpos(EngineState& s) {
    const CellPosition cell = nextCellPosition(s);
    storePosition(s, "getcurposの第１，２引数は数字変数です。", cell.x, cell.y);
}

// Gives the cell drawn last, whereas getcursorpos gives the one the next character will take.
void cmdGetcursorpos2(EngineState& s) {
    storePosition(s, "getcurpos2の第１，２引数は数字変数です。", s.textWindow.lastCellX, s.textWindow.lastCellY);
}

void cmdGetnextline(EngineState& s) {
    const auto& set = s.textWindow.settings;
    storePosition(s, "getnextlineの第１，２引数は数字変数です。", set.textLeft,
                  set.textTop + (s.textFlow.line + 1) * set.pitchY);
}

const CommandSpec kTextFlowCommands[] = {
    {"automode_time", cmdAutomodeTime},
    {"automode_time2", cmdAutomodeTime2},
    {"kidokumode", cmdKidokumode},
    {"textbtnstart", cmdTextbtnstart},
    {"mode_ext", cmdAccepted},
    {"automode", cmdAccepted},
    {"clickskippage", cmdClickskippage},
    {"kidokuskip", cmdKidokuskip},
    {"mode_kanade", cmdModeKanade},
    {"defaultspeed", cmdDefaultspeed},
    {"settextspeed", cmdSettextspeed},
    {"clickstr", cmdClickstr},
    {"clickvoice", cmdClickvoice},
    {"rlookback", cmdRlookback},
    {"puttext", cmdPuttext},
    {"autoclick", cmdAutoclick},
    {"br", cmdBr},
    {"setcursor", cmdSetcursor},
    {"abssetcursor", cmdAbssetcursor},
    {"skipoff", cmdSkipoff},
    {"isskip", cmdIsskip},
    {"textexbtn", cmdTextexbtn},
    {"erasetextbtn", cmdErasetextbtn},
    {"delay", cmdDelay},
    {"wait", cmdWait},
    {"textspeed", cmdTextspeed},
    {"textspeeddefault", cmdTextspeeddefault},
    {"gettextbtnstr", cmdGettextbtnstr},
    {"getcursorpos", cmdGetcursorpos},
    {"getcursorpos2", cmdGetcursorpos2},
    {"getnextline", cmdGetnextline},
    {"click", cmdClick},
    {"lrclick", cmdLrclick},
};

}  // namespace

CommandList textFlowCommands() { return kTextFlowCommands; }
