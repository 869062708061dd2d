/*
 * Implements script commands as functions that read their arguments from the script and then act
 * on the engine state or the platform window. A table pairs the command names with these functions
 * and is handed out as a CommandList. Arguments are consumed in script order, with a comma read
 * between two, and queries store their results in number variables. Queries of the mouse or
 * keyboard poll the devices after the arguments are read and before the answer is stored. The
 * button-wait commands only record settings, some of which the input handler reads, such as enter
 * and functionKeys.
 */
#include "text/window_commands.h"

#include <string>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/game_reset.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "platform/text_encoding.h"
#include "resources/resource_lookup.h"
#include "text/cursor_file.h"
#include "text/device_state.h"
#include "text/event_loop.h"
#include "text/text_waits.h"
#include "text/window_menu.h"

namespace {

using platform::InputEvent;

// The variable is used as an index as it stands, so callers pass what readNumberVariable returned.
// The raw write is followed by clampAll over the whole variable set, not just this slot.
void setNumber(EngineState& s, int variable, std::int32_t value) {
    s.variables.numbers[variable] = value;
    clampAll(s.variables);
}

void cmdCaption(EngineState& s) {
    // Script strings are Shift-JIS, while the caption is kept and passed on as UTF-8.
    s.window.caption = platform::sjisToUtf8(readStringExpression(s));
    s.platform->setTitle(s.window.caption);
}

// Fifty passes of one message with 1 ms pauses before and after the
// command, so that what the window still has to do is done first.
void pumpFiftyTimes(EngineState& s) {
    for (int i = 0; i < 50; ++i) {
        s.platform->sleep(1);
        handleOneMessage(s);
    }
}

}  // namespace

void postMenuCommand(EngineState& s, int id) {
    // The two rounds sleep at least 100 ms together. The second one gives the posted command its
    // chance to be handled before the script goes on, so that an isfull after menu_full can see
    // the new mode.
    pumpFiftyTimes(s);
    InputEvent command;
    command.type = InputEvent::Type::Menu;
    command.menuId = id;
    postMessage(s, command);
    pumpFiftyTimes(s);
}

namespace {

void cmdMenuFull(EngineState& s) { postMenuCommand(s, menu_id::kFullScreen); }
void cmdMenuWindow(EngineState& s) { postMenuCommand(s, menu_id::kWindowMode); }

void cmdIsfull(EngineState& s) {
    const int variable = readNumberVariable(s, "isfullの引数は数字変数です。");
    setNumber(s, variable, s.window.fullScreen ? 1 : 0);
}

void cmdIspage(EngineState& s) {
    const int variable = readNumberVariable(s, "ispageの引数は数字変数です。");
    // Without an installed hook the answer is 0.
    setNumber(s, variable, s.hooks.textGosubForPage && s.hooks.textGosubForPage(s) ? 1 : 0);
}

void cmdMinimizewindow(EngineState& s) { s.platform->minimizeWindow(); }

void cmdGetwindowsize(EngineState& s) {
    const int width = readNumberVariable(s, "getspsizeの第一引数は数字変数です。");
    readComma(s);
    const int height = readNumberVariable(s, "getspsizeの第ニ引数は数字変数です。");
    // These are the script's own screen dimensions, not a measurement of the platform window. Both
    // targets have been read by now, so the command is fully consumed before anything is written.
    setNumber(s, width, s.script.screenWidth);
    setNumber(s, height, s.script.screenHeight);
}

// Hidden wins over a custom shape, and the two flags are independent: hiding the pointer keeps
// customCursor, so showing it again brings the custom shape back.
void showPointer(EngineState& s) {
    using platform::PointerShape;
    const WindowState& w = s.window;
    s.platform->setPointer(w.cursorHidden ? PointerShape::Hidden
                                          : (w.customCursor ? PointerShape::Custom : PointerShape::Arrow));
}

void cmdMousemode(EngineState& s) {
    // Only 0 hides the pointer; any other value, negative ones included, shows it.
    s.window.cursorHidden = readIntegerExpression(s) == 0;
    showPointer(s);
}

void loadCursor(EngineState& s, const std::string& file) {
    auto resource = readResource(s, file);
    // A missing file and one that cannot be decoded both end up as an empty image, and so give the
    // same error.
    auto image = resource ? decodeCursorFile(resource->bytes) : std::nullopt;
    if (!image) scriptError("エラー", "カーソルファイルが見つかりません。");
    s.platform->setCustomPointer(*image);
    // Set only after the platform has the image, because showPointer selects the custom shape on
    // the strength of this flag.
    s.window.customCursor = true;
}

// A string names the cursor file; the one bare word allowed is off.
void cmdMousecursor(EngineState& s) {
    // Peeking leaves the character in place, so whichever reader is chosen below still sees its
    // whole argument.
    const char c = peekAfterBlanks(s);
    if (c == '"' || c == '$') {
        loadCursor(s, readStringExpression(s));
    } else {
        if (readCommandName(s) != "off") scriptError("エラー", "mousecursorのパラメータは、offかファイル名です。");
        // The hidden flag is left alone: after mousemode 0, turning the custom cursor off does not
        // make the pointer appear.
        s.window.customCursor = false;
    }
    showPointer(s);
}

void cmdMovemousecursor(EngineState& s) {
    const int x = readIntegerExpression(s);
    readComma(s);
    const int y = readIntegerExpression(s);
    s.platform->warpPointer(x, y);
    // The move is seen as a message of its own, as the system would send.
    InputEvent move{InputEvent::Type::MouseMove, x, y};
    // The device state is told at once, while lastX and lastY follow when the posted message
    // reaches the input handler.
    noteDeviceState(s, move);
    postMessage(s, move);
}

void cmdGetmousepos(EngineState& s) {
    const int x = readNumberVariable(s, "getmouseposの第一引数は数字変数です。");
    readComma(s);
    const int y = readNumberVariable(s, "getmouseposの第ニ引数は数字変数です。");
    pollDevices(s);
    setNumber(s, x, s.window.devices.pointerX);
    setNumber(s, y, s.window.devices.pointerY);
}

void cmdClickpos(EngineState& s) {
    const int x = readNumberVariable(s, "clickposの第一引数は数字変数です。");
    readComma(s);
    const int y = readNumberVariable(s, "clickposの第ニ引数は数字変数です。");
    // A click wait as `click` has it: the right button does nothing meanwhile.
    const int rightClick = s.controlFlow.rightClickMode;
    s.controlFlow.rightClickMode = -2;
    clickWait(s, ClickWaitKind::NoCursor);
    // Put back before the possible gameReset below, so that the temporary -2 does not outlast the
    // wait.
    s.controlFlow.rightClickMode = rightClick;
    // The button handlers leave their position in clickX and clickY, both on a press and on a
    // counted release.
    setNumber(s, x, s.input.clickX);
    setNumber(s, y, s.input.clickY);
    // A reset requested during the wait is carried out last, once the mode is restored and the
    // results are stored.
    if (s.dispatch.systemResetRequest) gameReset(s);
}

void cmdClickclear(EngineState& s) {
    // The -1 pair stays until the next button press or counted release writes a real position.
    s.input.clickX = -1;
    s.input.clickY = -1;
}

void cmdIsdown(EngineState& s) {
    const int variable = readNumberVariable(s, "isdownの引数は数字変数です。");
    pollDevices(s);
    setNumber(s, variable, leftButtonIsDown(s) ? 1 : 0);
}

void cmdCheckkey(EngineState& s) {
    const int variable = readNumberVariable(s, "checkの第一引数は数字変数です。");
    readComma(s);
    const std::string name = readStringExpression(s);
    pollDevices(s);
    setNumber(s, variable, namedKeyDown(s, name));
}

void cmdGetjoypad(EngineState& s) {
    static const char* const kMessages[] = {
        "getjoypadの第一引数は数字変数です。", "getjoypadの第二引数は数字変数です。",
        "getjoypadの第三引数は数字変数です。", "getjoypadの第四引数は数字変数です。",
        "getjoypadの第五引数は数字変数です。", "getjoypadの第六引数は数字変数です。",
        "getjoypadの第七引数は数字変数です。", "getjoypadの第八引数は数字変数です。",
        "getjoypadの第九引数は数字変数です。", "getjoypadの第十引数は数字変数です。",
    };
    int variables[10];
    // The script must name all ten variables. They are collected first, so the whole argument list
    // is consumed before any of them is set.
    for (int i = 0; i < 10; ++i) {
        if (i > 0) readComma(s);
        variables[i] = readNumberVariable(s, kMessages[i]);
    }
    // The controller reaches the game as mouse and keys instead.
    for (int variable : variables) setNumber(s, variable, 0);
}

// This is a one-way switch as far as the command table goes: no command in it clears the flag.
void cmdCtrlalt(EngineState& s) { s.window.ctrlAlt = true; }

void cmdEscoutcursor(EngineState& s) {
    ButtonWaitKeys& keys = s.window.buttonKeys;
    keys.escOutX = readIntegerExpression(s);
    readComma(s);
    keys.escOutY = readIntegerExpression(s);
    // Raised after both coordinates are read, so the flag does not go up with only one of them in
    // place.
    keys.escOutCursor = true;
}

void cmdGetmouseover(EngineState& s) {
    ButtonWaitKeys& keys = s.window.buttonKeys;
    keys.hoverMin = readIntegerExpression(s);
    readComma(s);
    keys.hoverMax = readIntegerExpression(s);
}

// The button-wait switches that take no argument.
template <bool ButtonWaitKeys::*Flag>
void turnOn(EngineState& s) {
    // The member pointer is a template argument, so each switch becomes a plain function of the
    // table's signature. Each sets just its own flag: getpage and getpageup, for instance, are
    // independent.
    s.window.buttonKeys.*Flag = true;
}

const CommandSpec kWindowCommands[] = {
    {"caption", cmdCaption},
    {"menu_full", cmdMenuFull},
    {"menu_window", cmdMenuWindow},
    {"isfull", cmdIsfull},
    {"ispage", cmdIspage},
    {"minimizewindow", cmdMinimizewindow},
    {"getwindowsize", cmdGetwindowsize},
    {"mousemode", cmdMousemode},
    {"mousecursor", cmdMousecursor},
    {"movemousecursor", cmdMovemousecursor},
    {"getmousepos", cmdGetmousepos},
    {"clickpos", cmdClickpos},
    {"clickclear", cmdClickclear},
    {"isdown", cmdIsdown},
    {"checkkey", cmdCheckkey},
    {"getjoypad", cmdGetjoypad},
    {"ctrlalt", cmdCtrlalt},
    {"usewheel", turnOn<&ButtonWaitKeys::useWheel>},
    {"useescspc", turnOn<&ButtonWaitKeys::useEscSpace>},
    {"getcursor", turnOn<&ButtonWaitKeys::cursorKeys>},
    {"getenter", turnOn<&ButtonWaitKeys::enter>},
    {"getfunction", turnOn<&ButtonWaitKeys::functionKeys>},
    {"getinsert", turnOn<&ButtonWaitKeys::insert>},
    {"getpage", turnOn<&ButtonWaitKeys::page>},
    {"getpageup", turnOn<&ButtonWaitKeys::pageUp>},
    {"getskipoff", turnOn<&ButtonWaitKeys::skipOff>},
    {"gettab", turnOn<&ButtonWaitKeys::tab>},
    {"getzxc", turnOn<&ButtonWaitKeys::zxc>},
    {"spclclk", turnOn<&ButtonWaitKeys::spaceClicks>},
    {"escoutcursor", cmdEscoutcursor},
    {"getmouseover", cmdGetmouseover},
};

}  // namespace

CommandList windowCommands() { return kWindowCommands; }
