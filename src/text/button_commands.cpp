/*
 * Carries out the script commands that define buttons, set how they respond and wait for a pick.
 * Handlers take their arguments from the script at its cursor, then change the shared ButtonState
 * or a script variable. Definitions end up as ButtonRecords in one list, which btndef empties
 * along with its settings, so it belongs before the others; the waits pass that list's state to
 * buttonWait and store the result. The second set, filled by bsp and run by bexec, keeps its own
 * entries and timeout. The table at the end ties script names to handlers.
 */
#include "text/button_commands.h"

#include <algorithm>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"
#include "graphics/image_tag.h"
#include "graphics/sprite_access.h"
#include "platform/text_encoding.h"
#include "text/button_drawing.h"
#include "text/button_wait.h"
#include "text/second_button_set.h"

namespace {

constexpr const char* kOverflow = "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？";

void setNumber(EngineState& s, int variable, std::int32_t value) {
    s.variables.numbers[variable] = value;
    clampAll(s.variables);
}

// The text is cut to kMaxStringBytes at a character boundary, so a long one doesn't end in half a
// character.
void setString(EngineState& s, int variable, std::string_view text) {
    s.variables.strings[variable] = std::string(platform::cutOnCharBoundary(text, kMaxStringBytes));
}

ButtonState& buttons(EngineState& s) { return s.buttons; }

void addButton(EngineState& s, ButtonRecord button) {
    if (static_cast<int>(buttons(s).buttons.size()) >= kMaxButtonDefinitions) scriptError("エラー", kOverflow);
    buttons(s).buttons.push_back(std::move(button));
}

// ---- definitions.

// The settings game commands make go back to their defaults; those of the
// definition block (`usewheel`, `useescspc`, `btnnowindowerase`) last for
// the run.
void resetButtonSettings(EngineState& s) {
    ButtonState& b = buttons(s);
    b.forgetButtons();
    b.settings = {};
    ButtonWaitKeys& keys = s.window.buttonKeys;
    // The assignment below wipes the whole record, so a key setting that must outlive btndef has
    // to be saved here and put back.
    const bool wheel = keys.useWheel, escSpace = keys.useEscSpace;
    keys = {};
    keys.useWheel = wheel;
    keys.useEscSpace = escSpace;
}

// Matches WORD, which must be given in lower case, against the script in either case, and moves
// the cursor past it only on a match. REST takes one character more than the word, to see that the
// name ends there: CLEAR matches "clear", while clear2 and clear_x do not and are left for the
// expression reader.
bool readsWord(EngineState& s, std::string_view word) {
    skipBlanks(s);
    const std::string_view rest(s.script.buffer.data() + s.script.cursor, std::min<size_t>(word.size() + 1,
                                s.script.buffer.size() - static_cast<size_t>(s.script.cursor)));
    if (rest.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if ((rest[i] | 0x20) != word[i]) return false;
    if (rest.size() > word.size()) {
        const char next = rest[word.size()];
        if (std::isalnum(static_cast<unsigned char>(next)) || next == '_') return false;
    }
    s.script.cursor += static_cast<int>(word.size());
    return true;
}

void cmdBtndef(EngineState& s) {
    const bool clearOnly = readsWord(s, "clear");
    const std::string file = clearOnly ? std::string() : readStringExpression(s);
    // The argument is read first, but the reset happens for every form: `clear` and an empty name
    // both stop after it, with no picture loaded.
    resetButtonSettings(s);
    if (file.empty()) return;
    loadPicture(s, buttons(s).buttonImage, file);
    buttons(s).settings.hasImage = buttons(s).buttonImage.hasImage();
}

void cmdBtn(EngineState& s) {
    ButtonRecord b;
    // The order of these pointers is the order of the arguments in the script.
    int* fields[] = {&b.number, &b.x, &b.y, &b.width, &b.height, &b.sourceX, &b.sourceY};
    for (size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0) readComma(s);
        *fields[i] = readIntegerExpression(s);
    }
    addButton(s, b);
}

// A button over sprite N with the sprite's position and cell size.
ButtonRecord spriteButton(EngineState& s, int sprite, int number, ButtonKind kind) {
    const SpriteSlot& slot = lspSlot(s, sprite);
    ButtonRecord b;
    b.kind = kind;
    b.number = number;
    b.sprite = sprite;
    // Position and size are copied at the time of the definition, so the sprite should be loaded
    // and placed before its button is made.
    b.x = slot.x;
    b.y = slot.y;
    b.width = slot.surface.cellWidth();
    b.height = slot.surface.image.height;
    return b;
}

struct SpriteAndNumber {
    int sprite, number;
};

SpriteAndNumber readSpriteAndNumber(EngineState& s) {
    const int sprite = readLspNumber(s);
    readComma(s);
    return {sprite, readIntegerExpression(s)};
}

void cmdSpbtn(EngineState& s) {
    const auto [sprite, number] = readSpriteAndNumber(s);
    // Tested only after both arguments are read, so the cursor is past them even when the sprite
    // has no tag and nothing is defined.
    if (lspSlot(s, sprite).hasTag()) addButton(s, spriteButton(s, sprite, number, ButtonKind::Sprite));
}

void cmdSpbtn2(EngineState& s) {
    const auto [sprite, number] = readSpriteAndNumber(s);
    if (!lspSlot(s, sprite).hasTag()) return;
    auto& list = buttons(s).buttons;
    auto same = std::find_if(list.begin(), list.end(), [n = number](const ButtonRecord& b) { return b.number == n; });
    // A button with the same number is replaced in its place, which keeps the order of the list
    // and takes no new room; only an unused number goes through addButton and its limit.
    if (same == list.end()) addButton(s, spriteButton(s, sprite, number, ButtonKind::Sprite));
    else *same = spriteButton(s, sprite, number, ButtonKind::Sprite);
}

void cmdCellcheckspbtn(EngineState& s) {
    const auto [sprite, number] = readSpriteAndNumber(s);
    const SpriteSlot& slot = lspSlot(s, sprite);
    if (slot.hasTag() && slot.surface.cellCount > 1) addButton(s, spriteButton(s, sprite, number, ButtonKind::Sprite));
}

// All three arguments are read before the cell test, so a refused button still leaves the script
// at the right place. A minimum of 0 lets sprites through whatever their cell count, and no tag is
// asked for here, unlike in cmdSpbtn.
void defineExtended(EngineState& s, int minimumCells) {
    const auto [sprite, number] = readSpriteAndNumber(s);
    readComma(s);
    const std::string text = readStringExpression(s);
    if (lspSlot(s, sprite).surface.cellCount < minimumCells) return;
    ButtonRecord b = spriteButton(s, sprite, number, ButtonKind::ExtendedSprite);
    b.extended = text;
    addButton(s, std::move(b));
}

void cmdExbtn(EngineState& s) { defineExtended(s, 0); }
void cmdCellcheckexbtn(EngineState& s) { defineExtended(s, 2); }
void cmdExbtnD(EngineState& s) { buttons(s).settings.defaultExtended = readStringExpression(s); }

// A choice outside the `csel` texts defines nothing.
void cmdCselbtn(EngineState& s) {
    int values[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0) readComma(s);
        values[i] = readIntegerExpression(s);
    }
    const auto& texts = s.selection.cselTexts;
    // The text is looked up right below for its length, so an index outside the list must leave
    // first.
    if (values[0] < 0 || values[0] >= static_cast<int>(texts.size())) return;
    const int bytes = static_cast<int>(texts[static_cast<size_t>(values[0])].size());
    const auto& set = s.textWindow.settings;
    ButtonRecord b;
    b.kind = ButtonKind::ChoiceText;
    b.choice = values[0];
    b.number = values[1];
    b.x = values[2];
    b.y = values[3];
    // Choice 0 gives -1 and choice 2 gives -3, so the value is negative for every valid choice.
    b.sourceX = -values[0] - 1;
    if (s.textWindow.vertical) {
        // A byte takes half a pitch along the writing direction and a double-byte character a full
        // one: 10 bytes at a pitch of 26 measure 130. Vertical text swaps the two sides.
        b.width = set.pitchX;
        b.height = bytes * set.pitchY / 2;
    } else {
        b.width = bytes * set.pitchX / 2;
        b.height = set.pitchY;
    }
    addButton(s, b);
}

void cmdGetcselstr(EngineState& s) {
    const int variable = readStringVariable(s, "getcselstrの第一引数は文字変数です。");
    readComma(s);
    const int n = readIntegerExpression(s);
    const auto& texts = s.selection.cselTexts;
    // An index outside the choices stores an empty string, so the variable doesn't keep its old
    // text.
    setString(s, variable, n >= 0 && n < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(n)] : "");
}

void cmdDelbtn(EngineState& s) {
    const int number = readIntegerExpression(s);
    // Every button with the number is moved to kDeletedButtonX, not removed. The records therefore
    // still count towards the definition limit and among those that btncancel takes off the end.
    for (ButtonRecord& b : buttons(s).buttons)
        if (b.number == number) b.x = kDeletedButtonX;
}

void cmdBtncancel(EngineState& s) {
    const int n = readIntegerExpression(s);
    auto& list = buttons(s).buttons;
    if (n <= 0) return;
    // Drops the newest N definitions. The minimum keeps the unsigned subtraction from wrapping:
    // with 3 buttons and N = 5 the list becomes empty.
    list.resize(list.size() - std::min(list.size(), static_cast<size_t>(n)));
}

// ---- settings.

void cmdMaskbtn(EngineState& s) { buttons(s).settings.maskNumber = readIntegerExpression(s); }
void cmdBtnarea(EngineState& s) { buttons(s).settings.areaLine = readIntegerExpression(s); }
void cmdBtndown(EngineState& s) {
    // btndown and btn0down write the same field, so the later command wins; `btndown 0` also
    // undoes btn0down.
    buttons(s).settings.pressMode = readIntegerExpression(s) != 0 ? PressMode::AnyPress : PressMode::Release;
}
void cmdBtn0down(EngineState& s) { buttons(s).settings.pressMode = PressMode::PressOutside; }
void cmdTransbtn(EngineState& s) { buttons(s).settings.pixelExact = true; }
// Kept beside the settings, not inside them, so the `settings = {}` of btndef leaves it on.
void cmdBtnnowindowerase(EngineState& s) { buttons(s).keepWindow = true; }
void cmdTextbtnoff(EngineState& s) { buttons(s).settings.textButtonsActive = false; }

// Writes both fields, so a btntime after a btntime2 also turns the waiting for the voice off.
void setTimeout(EngineState& s, bool waitsVoice) {
    buttons(s).settings.timeout = readIntegerExpression(s);
    buttons(s).settings.timeoutWaitsVoice = waitsVoice;
}
void cmdBtntime(EngineState& s) { setTimeout(s, false); }
void cmdBtntime2(EngineState& s) { setTimeout(s, true); }

void cmdGetbtntimer(EngineState& s) {
    const int variable = readNumberVariable(s, "getbtntimerの第一引数は数字変数です。");
    setNumber(s, variable, buttons(s).lastWaitTime);
}

// ---- waits.

void waitInto(EngineState& s, const char* message, ButtonWaitMode mode, bool forgetOnPick) {
    const int variable = readNumberVariable(s, message);
    const int result = buttonWait(s, mode);
    setNumber(s, variable, result);
    if (forgetOnPick && result >= 1) buttons(s).forgetButtons();
}

void cmdBtnwait(EngineState& s) { waitInto(s, "btnwaitの第一引数は数字変数です。", ButtonWaitMode::Plain, true); }
void cmdBtnwait2(EngineState& s) { waitInto(s, "btnwaitの第一引数は数字変数です。", ButtonWaitMode::Plain, false); }
void cmdTextbtnwait(EngineState& s) {
    waitInto(s, "textbtnwaitの第一引数は数字変数です。", ButtonWaitMode::Text, false);
}
void cmdSelectbtnwait(EngineState& s) {
    waitInto(s, "textbtnwaitの第一引数は数字変数です。", ButtonWaitMode::Select, false);
}

void cmdTbtnwait(EngineState& s) {
    const int variable = readNumberVariable(s, "tbtnwaitの第一引数は数字変数です。");
    setNumber(s, variable, 0);
    s.textFlow.textButtons.clear();
}

// ---- the second set.

void cmdBclear(EngineState& s) { buttons(s).second.entries.clear(), buttons(s).second.hovered = -2; }

void cmdBsp(EngineState& s) {
    const int sprite = readLspNumber(s);
    SecondSetEntry entry;
    entry.sprite = sprite;
    const SpriteSlot& slot = lspSlot(s, sprite);
    const std::string p = "P" + std::to_string(sprite);
    // The strings used when the script gives none: for sprite 5 they are P5,0 and P5,1, and P5,2
    // only if it has three cells or more. Strings given in the script replace them from the first
    // on, and the rest keep their defaults.
    entry.strings = {p + ",0", p + ",1", slot.surface.cellCount >= 3 ? p + ",2" : std::string()};
    for (int i = 0; i < 3 && readOptionalComma(s); ++i) entry.strings[static_cast<size_t>(i)] = readStringExpression(s);
    if (!slot.hasTag()) return;
    auto& entries = buttons(s).second.entries;
    if (static_cast<int>(entries.size()) >= kSecondSetSize) scriptError("エラー", "ボタンが多すぎます。");
    entries.push_back(std::move(entry));
    buttons(s).second.hovered = -2;
}

void cmdBdef(EngineState& s) { buttons(s).second.defaultString = readStringExpression(s); }

void cmdBtime(EngineState& s) {
    SecondButtonSet& set = buttons(s).second;
    set.timeout = readIntegerExpression(s);
    // Without a second argument the flag becomes false, so an earlier btime's choice does not
    // linger.
    set.timeoutWaitsVoice = readOptionalComma(s) && readIntegerExpression(s) != 0;
    set.clockRunning = false;
}

// "S" and digits give their number; any other name -1.
int resultNumber(std::string_view name) {
    // S12 gives 12, while S alone and Sx give -1. Digits are read up to the first other character,
    // so S3a gives 3. The copy to a string is needed because atoi wants a terminated text.
    if (name.size() < 2 || name[0] != 'S' || !std::isdigit(static_cast<unsigned char>(name[1]))) return -1;
    return std::atoi(std::string(name.substr(1)).c_str());
}

void cmdBexec(EngineState& s) {
    // All targets are read before bexec runs, so the script cursor is already past the command and
    // a bad argument shows before the wait. Each target gets the same result, string variables as
    // the name and number variables through resultNumber.
    std::vector<FieldVariable> targets;
    do {
        targets.push_back(readFieldVariable(s, "構文エラー", "bexecの引数は文字変数か数値変数です。"));
    } while (readOptionalComma(s));
    const std::string name = bexec(s);
    for (const FieldVariable& v : targets) {
        if (v.isString) setString(s, v.number, name);
        else setNumber(s, v.number, resultNumber(name));
    }
}

// Several names may share a handler, as existspbtn does with spbtn and btntimer with btntime; a
// change to such a handler affects both commands.
const CommandSpec kButtonCommands[] = {
    {"btndef", cmdBtndef},
    {"btn", cmdBtn},
    {"spbtn", cmdSpbtn},
    {"existspbtn", cmdSpbtn},
    {"spbtn2", cmdSpbtn2},
    {"cellcheckspbtn", cmdCellcheckspbtn},
    {"exbtn", cmdExbtn},
    {"cellcheckexbtn", cmdCellcheckexbtn},
    {"exbtn_d", cmdExbtnD},
    {"cselbtn", cmdCselbtn},
    {"getcselstr", cmdGetcselstr},
    {"delbtn", cmdDelbtn},
    {"btncancel", cmdBtncancel},
    {"maskbtn", cmdMaskbtn},
    {"btnarea", cmdBtnarea},
    {"btndown", cmdBtndown},
    {"btn0down", cmdBtn0down},
    {"transbtn", cmdTransbtn},
    {"btntime", cmdBtntime},
    {"btntimer", cmdBtntime},
    {"btntime2", cmdBtntime2},
    {"btnnowindowerase", cmdBtnnowindowerase},
    {"textbtnoff", cmdTextbtnoff},
    {"getbtntimer", cmdGetbtntimer},
    {"btnwait", cmdBtnwait},
    {"btnwait2", cmdBtnwait2},
    {"textbtnwait", cmdTextbtnwait},
    {"selectbtnwait", cmdSelectbtnwait},
    {"tbtnwait", cmdTbtnwait},
    {"bclear", cmdBclear},
    {"bsp", cmdBsp},
    {"bdef", cmdBdef},
    {"btime", cmdBtime},
    {"bexec", cmdBexec},
};

}  // namespace

CommandList buttonCommands() { return kButtonCommands; }

// Buttons and selection are reset together because a cselbtn record holds an index into the
// selection's texts.
void resetButtonsPerRun(EngineState& s) {
    s.buttons.resetPerRun();
    s.selection.resetPerRun();
}

void resetButtonsPerGame(EngineState& s) {
    s.buttons.resetPerGame();
    s.selection.resetPerGame();
}
