/*
 * Answers a right click in a wait according to the right-click mode: a call of the script's own
 * label, the lookback, the menu or a plain window erase. rightClickMenu goes round between
 * selectionLoop and runAction until an action reports After::Done, while directAction runs one
 * action without that loop. Reset and a finished load are passed on through flags in the engine
 * state. The commands near the end fill in the items, look and texts. rightClick.menuOpen is set
 * while the menu or a direct action runs, and rightClickAction turns requests away meanwhile.
 */
#include "text/right_click_menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/control_flow.h"
#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "platform/event_log.h"
#include "platform/text_encoding.h"
#include "text/device_state.h"
#include "text/event_loop.h"
#include "text/in_window_dialogs.h"
#include "text/key_names.h"
#include "text/lookback_viewer.h"
#include "text/menu_commands.h"
#include "text/menu_screen.h"
#include "text/selection.h"
#include "text/window_close.h"
#include "text/window_menu.h"

namespace {

using namespace menu_action;
using platform::Key;

constexpr size_t kMaxMenuItems = 50;
constexpr size_t kMaxSaveText = 255;
// The depth check in rightClickGosub uses >, so a depth equal to kCallStackSize, a full stack, is
// the first one refused.
constexpr int kMaxRgosubDepth = kCallStackSize - 1;

struct ActionKeyword {
    const char* name;
    int code;
};
constexpr ActionKeyword kActionKeywords[] = {
    {"lookback", kLookback}, {"windowerase", kWindowErase}, {"load", kLoad},       {"save", kSave},
    {"reset", kReset},       {"skip", kSkip},               {"lookback2", kLookback2}, {"resetdlg", kResetDialog},
    {"end", kEnd},
};

// Drops the bytes past LIMIT, never splitting a two-byte character.
std::string cutAt(std::string text, size_t limit) {
    // From here on the text is longer than the limit, so text[i] in the loop stays inside it.
    if (text.size() <= limit) return text;
    size_t end = 0;
    for (size_t i = 0; i < limit;) {
        const size_t bytes = platform::isSjisLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        // With a limit of 3 and two two-byte characters, the first sets end to 2 and the second
        // would reach 4, so 2 bytes are kept.
        if (i + bytes > limit) break;
        i += bytes;
        end = i;
    }
    text.resize(end);
    return text;
}

// "%s…" with one Shift-JIS argument.
std::string withDescription(const char* utf8Format, const std::string& description) {
    // The description is joined in rather than passed to a printf function, so a '%' inside it is
    // plain text. The format must contain "%s", since the position found is used unchecked.
    const std::string format = platform::utf8ToSjis(utf8Format);
    const size_t at = format.find("%s");
    return format.substr(0, at) + description + format.substr(at + 2);
}

bool down(const EngineState& s, Key key) { return keyIsDown(s, keyCodeOf(key)); }

// Clears the flag when the menu goes, however it goes.
class MenuOpen {
public:
    explicit MenuOpen(EngineState& s) : s_(s) { s_.rightClick.menuOpen = true; }
    ~MenuOpen() { s_.rightClick.menuOpen = false; }
    MenuOpen(const MenuOpen&) = delete;
    MenuOpen& operator=(const MenuOpen&) = delete;

private:
    EngineState& s_;
};

// Done closes the menu; BackToMenu makes rightClickMenu draw it again and wait for another choice.
enum class After { BackToMenu, Done };

// The window and the `windowchip` sprites leave until the player clicks.
void windowErase(EngineState& s) {
    auto& w = s.textWindow;
    const ClipRect screen{0, 0, s.script.screenWidth - 1, s.script.screenHeight - 1};
    // Both flags are kept because the window may have been hidden already; the end of the function
    // puts back these values rather than simply showing the window.
    const bool shown = w.windowShown, displayed = w.windowDisplayed;
    if (s.hooks.windowChipsVisible) s.hooks.windowChipsVisible(s, false);
    w.windowShown = w.windowDisplayed = false;
    s.scene.composingMenu = true;  // `mode_saya` leaves sprites 0..9 out
    recomposeWithWindowEffect(s, screen);
    flushInput(s, true);
    s.input.lowerClickFlags();
    // Escape may still be held from the key press that led here. Remembering its state means that
    // it must go up and down again before it counts as a press.
    bool escapeWasDown = down(s, Key::Escape);
    waitForInput(s, "windowerase", [&] {
        const bool escape = down(s, Key::Escape);
        const bool pressed = escape && !escapeWasDown;
        escapeWasDown = escape;
        if (s.input.click || s.input.rightClick || pressed) {
            s.input.lowerClickFlags();
            return true;
        }
        return false;
    });
    // The window returns after Space and Escape are both up, so that the key press that ended the
    // erase is not still held when the caller's wait goes on.
    waitForInput(s, "windowerase", [&] { return !down(s, Key::Space) && !down(s, Key::Escape); }, std::nullopt, true);
    s.scene.composingMenu = false;
    w.windowShown = shown;
    w.windowDisplayed = displayed;
    if (s.hooks.windowChipsVisible) s.hooks.windowChipsVisible(s, true);
    recomposeWithWindowEffect(s, screen);
    platform::logEvent("windowerase", {});
}

// Goes round between the slot list and the question: any answer but yes shows the list again, and
// leaving the list leads back to the menu. An interrupted wait gives Done from either place, so
// that no further menu is put up.
After saveOrLoad(EngineState& s, MenuScreen& screen, bool save) {
    for (;;) {
        const SlotChoice choice = slotListInWindow(s, screen, save);
        if (choice.slot < 0) return waitInterrupted(s) ? After::Done : After::BackToMenu;
        const std::string question = withDescription(
            save ? "%sにセーブします。よろしいですか？" : "%sをロードします。よろしいですか？", choice.description);
        const int answer = yesNoInWindow(s, screen, question);
        if (answer < 0 && waitInterrupted(s)) return After::Done;
        if (answer != 1) continue;
        // The menu screen is released before the hooks run, so saving or loading does not happen
        // with it still held.
        screen.release();
        if (save) {
            // The list counts slots from 0 and the hooks count from 1: the first row, choice.slot
            // 0, is save slot 1.
            if (s.hooks.writeSaveSlot) s.hooks.writeSaveSlot(s, choice.slot + 1);
        } else if (s.hooks.loadSaveSlot && s.hooks.loadSaveSlot(s, choice.slot + 1)) {
            // Set when the hook reports success; a load that fails also closes the menu, but
            // leaves the flag down.
            s.rightClick.loadHappened = true;
        }
        return After::Done;
    }
}

// A no, a cancel and an interrupted wait all come back as false, so callers ask waitInterrupted to
// tell whether the menu may be shown again.
bool askYes(EngineState& s, MenuScreen& screen, const char* utf8Question) {
    return yesNoInWindow(s, screen, platform::utf8ToSjis(utf8Question)) == 1;
}

After runAction(EngineState& s, int code, MenuScreen& screen) {
    switch (code) {
        case kLookback:
            screen.release();
            showLookback(s);
            return After::Done;
        case kWindowErase:
            screen.release();
            windowErase(s);
            return After::Done;
        case kLoad: return saveOrLoad(s, screen, false);
        case kSave: return saveOrLoad(s, screen, true);
        case kReset: {
            const char* question = s.rightClick.english ? "return to main menu?" : "リセットします。よろしいですか？";
            if (!askYes(s, screen, question)) return waitInterrupted(s) ? After::Done : After::BackToMenu;
            screen.release();
            if (s.hooks.stopAllSound) s.hooks.stopAllSound(s);
            // The reset is requested here and not carried out, which lets the menu's objects
            // unwind first.
            s.dispatch.resetRequest = true;
            return After::Done;
        }
        case kSkip:
            screen.release();
            runMenuCommand(s, menu_id::kSkip);
            return After::Done;
        case kSaveDialog:
        case kLoadDialog:
            // The save and load menu dialog only shows the slots; it saves
            // and loads nothing.
            screen.release();
            platform::logEvent("dialog", {{"name", "IDD_SAVELOADDIALOG"}, {"code", code}});
            return After::Done;
        case kResetDialog: {
            screen.release();
            const WindowState& w = s.window;
            if (s.platform->askInWindow(w.resetCaption, w.resetQuestion) == platform::MessageBoxAnswer::Yes)
                s.dispatch.resetRequest = true;
            return After::Done;
        }
        case kEnd:
            if (!askYes(s, screen, "終了します。よろしいですか？")) return waitInterrupted(s) ? After::Done : After::BackToMenu;
            screen.release();
            if (s.hooks.finalizeLayers) s.hooks.finalizeLayers(s);
            destroyWindow(s);
        // Codes without a case of their own end up here, kLookback2 among them.
        default:
            screen.release();
            clearText(s);
            eraseTextWindow(s, true);
            return After::Done;
    }
}

// Hands the first four of the look's seven voices to the selection; the warning, yes and no voices
// are not part of it.
SelectionLook menuLook(const EngineState& s) {
    const MenuLook& look = s.rightClick.look;
    SelectionLook selection;
    selection.on = look.on;
    selection.off = look.off;
    selection.enterVoice = look.voices[0];
    selection.cancelVoice = look.voices[1];
    selection.moveVoice = look.voices[2];
    selection.clickVoice = look.voices[3];
    selection.menuMode = true;
    return selection;
}

void rightClickMenu(EngineState& s) {
    const auto& items = s.rightClick.items;
    const MenuLook& look = s.rightClick.look;
    std::vector<std::string> texts;
    size_t longest = 0;
    for (const auto& item : items) {
        texts.push_back(item.text);
        longest = std::max(longest, item.text.size());
    }
    const SelectionLook selection = menuLook(s);
    MenuOpen open(s);
    MenuScreen screen(s);
    for (;;) {
        screen.clear();
        auto& set = s.textWindow.settings;
        // Centres the longest text by its byte count: a byte takes half a pitch, so half the
        // text's width is a quarter pitch per byte. On a screen 640 wide with pitch 26, 8 bytes
        // give 320 - 52 = 268. The max keeps an overlong text from starting left of the screen.
        set.textLeft = std::max(0, s.script.screenWidth / 2 - static_cast<int>(longest) * look.pitchX / 4);
        // The count is halved as an integer: 5 items with pitch 28 on a screen 480 high start at
        // 240 - 56 = 184.
        set.textTop = std::max(0, s.script.screenHeight / 2 - static_cast<int>(texts.size() / 2) * look.pitchY);
        const int picked = selectionLoop(s, 0, 0, texts, selection);
        const bool interrupted = waitInterrupted(s);
        platform::logEvent("rmenu", {{"picked", interrupted ? -1 : picked}});
        // The interruption is tested before picked is used as an index, and a negative pick, which
        // has no item, closes the menu.
        if (interrupted || picked < 0) return;
        if (runAction(s, items[static_cast<size_t>(picked)].action, screen) == After::Done) return;
    }
}

// A direct action: where it would go back to the menu, it ends instead.
void directAction(EngineState& s, int code) {
    MenuOpen open(s);
    MenuScreen screen(s);
    runAction(s, code, screen);
}

bool rightClickGosub(EngineState& s, char kind) {
    if (s.callStack.depth > kMaxRgosubDepth) scriptError("スタックエラー", "rgosub処理のせいでスタックが溢れました。");
    // Notes which kind of text wait was left and the stack depth before the push below. Other
    // kinds, such as 's', leave interruptedWait as it was.
    if (kind == '@' || kind == '\\') s.controlFlow.interruptedWait = {kind, s.callStack.depth};
    // The cursor has to be pushed before the jump, which moves it; otherwise the place to return
    // to would be lost.
    s.callStack.push(s.script.cursor);
    jumpToLabel(s, s.controlFlow.rightClickLabel);
    return true;
}

// ---- commands ---------------------------------------------------------------

// A string expression when the next byte starts one, else a bare name.
std::string readKeyword(EngineState& s) {
    const char next = peekAfterBlanks(s);
    if (next == '"' || next == '$') return readStringExpression(s);
    return readCommandName(s);
}

[[noreturn]] void badRmenu() { scriptError("エラー", "rmenu命令へのパラメータが間違っています。"); }

// Reads pairs of text and action keyword, at least one and at most 50. The list is built aside and
// moved into place after the last pair, so an error part way leaves the old menu whole. The
// command also switches the right button to the menu, undoing an earlier roff.
void cmdRmenu(EngineState& s) {
    std::vector<RightClickMenuItem> items;
    do {
        std::string text = readStringExpression(s);
        readComma(s);
        std::string keyword = readKeyword(s);
        // Keywords match in any letter case. The cast to unsigned char is needed because tolower
        // is undefined for negative values other than EOF.
        for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto* found = std::find_if(std::begin(kActionKeywords), std::end(kActionKeywords),
                                         [&](const ActionKeyword& k) { return keyword == k.name; });
        if (found == std::end(kActionKeywords) || items.size() == kMaxMenuItems) badRmenu();
        items.push_back({std::move(text), found->code});
    } while (readOptionalComma(s));
    s.rightClick.items = std::move(items);
    s.controlFlow.rightClickMode = 1;
}

void cmdRmode(EngineState& s) { s.rightClick.enabled = readIntegerExpression(s) != 0; }
void cmdRoff(EngineState& s) { s.controlFlow.rightClickMode = -2; }

void cmdMenusetwindow(EngineState& s) {
    MenuLook& look = s.rightClick.look;
    int values[6];
    // A comma is read after each of the six numbers, the last included, because the colour still
    // follows.
    for (int& v : values) {
        v = readIntegerExpression(s);
        readComma(s);
    }
    look.fontWidth = values[0];
    look.fontHeight = values[1];
    // The third and fourth numbers are gaps added to the font size: width 26 with gap 0 gives
    // pitch 26, and height 26 with gap 2 gives pitch 28.
    look.pitchX = values[0] + values[2];
    look.pitchY = values[1] + values[3];
    look.bold = values[4] != 0;
    look.shadow = values[5] != 0;
    look.colour = readColor(s);
}

void cmdMenuselectcolor(EngineState& s) {
    MenuLook& look = s.rightClick.look;
    look.on = readColor(s);
    readComma(s);
    look.off = readColor(s);
    readComma(s);
    look.disabled = readColor(s);
}

void cmdMenuselectvoice(EngineState& s) {
    auto& voices = s.rightClick.look.voices;
    for (size_t i = 0; i < voices.size(); ++i) {
        if (i > 0) readComma(s);
        voices[i] = readStringExpression(s);
    }
}

void cmdSavenumber(EngineState& s) { s.rightClick.slotCount = std::max(0, readIntegerExpression(s)); }

void cmdSavename(EngineState& s) {
    RightClickState& rc = s.rightClick;
    rc.saveTitle = cutAt(readStringExpression(s), kMaxSaveText);
    readComma(s);
    rc.loadTitle = cutAt(readStringExpression(s), kMaxSaveText);
    readComma(s);
    rc.slotName = cutAt(readStringExpression(s), kMaxSaveText);
}

void cmdVersionstr(EngineState& s) {
    RightClickState& rc = s.rightClick;
    rc.versionLine1 = cutAt(readStringExpression(s), kMaxSaveText);
    readComma(s);
    rc.versionLine2 = cutAt(readStringExpression(s), kMaxSaveText);
}

void cmdEnglishdialog(EngineState& s) {
    WindowState& w = s.window;
    w.quitQuestion = "quit?";
    w.quitCaption = "quit";
    w.resetQuestion = "return to main menu?";
    w.resetCaption = "reset";
    s.rightClick.english = true;
}

constexpr CommandSpec kRightClickCommands[] = {
    {"rmenu", cmdRmenu},
    {"rmode", cmdRmode},
    {"roff", cmdRoff},
    {"menusetwindow", cmdMenusetwindow},
    {"menuselectcolor", cmdMenuselectcolor},
    {"menuselectvoice", cmdMenuselectvoice},
    {"savenumber", cmdSavenumber},
    {"savename", cmdSavename},
    {"versionstr", cmdVersionstr},
    {"englishdialog", cmdEnglishdialog},
};

}  // namespace

// An open menu refuses direct actions as well as clicks, which prevents nesting. The roff mode and
// rmode 0 hold back the right button alone; a code >= 0 passes them by. Only the label call
// returns true, as the other branches have finished their work by the time they return.
bool rightClickAction(EngineState& s, int code, char kind) {
    RightClickState& rc = s.rightClick;
    const int mode = s.controlFlow.rightClickMode;
    if (rc.menuOpen) return false;
    if (code < 0) {
        if (mode == -2 || !rc.enabled) return false;
        switch (mode) {
            case 2: return rightClickGosub(s, kind);
            case -1: showLookback(s); return false;
            case 1: rightClickMenu(s); return false;
            default:
                if (s.textWindow.windowDisplayed) directAction(s, kWindowErase);
                return false;
        }
    }
    directAction(s, code);
    return false;
}

void installRightClickHooks(EngineState& s) {
    s.hooks.rightClickAction = [](EngineState& state, char kind) { return rightClickAction(state, -1, kind); };
    // A load from the menu has already put the game where it was saved: the
    // wait it came from ends, and the next statement finds it done.
    s.hooks.loadRequested = [](const EngineState& state) { return state.rightClick.loadHappened; };
    // Wraps the hook installed before, which is moved into the lambda before the assignment
    // replaces it. The load flag is lowered first, so it lasts from the menu's load until the next
    // trap check, and the earlier hook then runs as before.
    s.hooks.checkTraps = [checkTraps = std::move(s.hooks.checkTraps)](EngineState& state) {
        state.rightClick.loadHappened = false;
        if (checkTraps) checkTraps(state);
    };
}

CommandList rightClickCommands() { return kRightClickCommands; }
