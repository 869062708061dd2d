// select, selgosub, selnum and csel: the choices the script offers.
#include <string>
#include <vector>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"
#include "platform/event_log.h"
#include "platform/text_encoding.h"
#include "text/button_commands.h"
#include "text/event_loop.h"
#include "text/selection.h"
#include "text/text_window.h"

namespace {

// The deepest level from which selgosub may still push: a depth equal to kCallStackSize is already
// refused.
constexpr int kMaxDepthForGosub = kCallStackSize - 1;

// The choices of a command: texts with their labels, the empty texts left
// out (their labels are still read, so the indices count only what shows).
struct Choices {
    // Both lists run in parallel, so one index serves for the text and its label. Without labels
    // in the command, the entries of the second are empty strings.
    std::vector<std::string> texts;
    std::vector<std::string> labels;
};

bool nextItem(EngineState& s) {
    if (!readOptionalComma(s)) return false;
    skipWhitespace(s);
    return true;
}

Choices readChoices(EngineState& s, bool withLabels) {
    Choices choices;
    do {
        std::string text = readStringExpression(s);
        std::string label;
        if (withLabels) {
            readComma(s);
            skipWhitespace(s);
            label = readLabel(s);
        }
        // In a do-while loop, continue goes to the condition, so nextItem() still consumes the
        // comma after an empty text. Of "A", "" and "C", the last gets index 1.
        if (text.empty()) continue;
        choices.texts.push_back(std::move(text));
        choices.labels.push_back(std::move(label));
    } while (nextItem(s));
    return choices;
}

void logChoice(const std::vector<std::string>& texts, int picked) {
    if (!platform::eventLogOpen()) return;
    std::vector<std::string> shown;
    for (const std::string& text : texts) shown.push_back(platform::sjisToUtf8(text));
    platform::logEvent("choice", {{"texts", shown}, {"picked", picked}});
}

// The selection loop from the current text position; the index picked, or
// nothing when the right-click action or a request ended it.
std::optional<int> offer(EngineState& s, const std::vector<std::string>& texts) {
    SelectionState& sel = s.selection;
    // Stored before the wait, so the texts are kept even when nothing gets picked.
    sel.choiceTexts = texts;
    const int picked = texts.empty() ? -1 : selectionLoop(s, s.textFlow.column, s.textFlow.line, texts, choiceLook(s));
    // The loop returns 0 both for the first choice and for an interrupted wait; only
    // waitInterrupted() tells the two apart. An empty list never enters the loop and counts as no
    // pick.
    const bool over = picked >= 0 && !waitInterrupted(s);
    logChoice(texts, over ? picked : -1);
    if (!over) return std::nullopt;
    // Reached only after a pick: the log is committed first, then the text is cleared, in the same
    // order as in cmdCselgoto().
    s.messageLog.commit();
    clearText(s);
    return picked;
}

void cmdSelect(EngineState& s) {
    Choices choices = readChoices(s, true);
    s.selection.choiceLabels = choices.labels;
    // Without a pick there is no jump, and the script goes on behind the choice list.
    if (auto picked = offer(s, choices.texts)) jumpToLabel(s, choices.labels[static_cast<size_t>(*picked)]);
}

void cmdSelgosub(EngineState& s) {
    Choices choices = readChoices(s, true);
    s.selection.choiceLabels = choices.labels;
    auto picked = offer(s, choices.texts);
    if (!picked) return;
    if (s.callStack.depth > kMaxDepthForGosub) scriptError("スタックエラー", "gosub文のせいでスタックが溢れました。");
    // The cursor has passed the whole choice list by now, so the subroutine returns to what
    // follows it. It has to be pushed before the jump moves it.
    s.callStack.push(s.script.cursor);
    jumpToLabel(s, choices.labels[static_cast<size_t>(*picked)]);
}

void cmdSelnum(EngineState& s) {
    const int variable = readNumberVariable(s, "selnumの第一引数は数値変数です。");
    readComma(s);
    Choices choices = readChoices(s, false);
    auto picked = offer(s, choices.texts);
    if (!picked) return;
    // The number counts from 0 over the non-empty texts; when nothing is picked, the variable
    // keeps its old value.
    s.variables.numbers[variable] = *picked;
}

// Runs no selection loop itself: it stores the choices and jumps to the script's own `customsel`
// label, where getcselnum and cselgoto work on them. choiceLabels is shared with select and
// selgosub, so running either of those in between replaces the labels cselgoto will use.
void cmdCsel(EngineState& s) {
    Choices choices = readChoices(s, true);
    SelectionState& sel = s.selection;
    sel.cselTexts = choices.texts;
    sel.choiceLabels = choices.labels;
    sel.cselCount = static_cast<int>(choices.texts.size());
    auto& w = s.textWindow;
    w.windowShown = true;
    w.windowDisplayed = true;
    recomposeAndShow(s, windowRect(s, 2));
    s.dispatch.savePointPending = false;
    jumpToLabel(s, "customsel");
}

void cmdCselgoto(EngineState& s) {
    const int n = readIntegerExpression(s);
    const auto& labels = s.selection.choiceLabels;
    if (n < 0 || n >= static_cast<int>(labels.size()))
        scriptError("エラー", "cselgotoの番号が選択肢の範囲外です：" + std::to_string(n));
    // A copy, because labels refers into the engine state that the following calls are given to
    // change.
    const std::string label = labels[static_cast<size_t>(n)];
    s.messageLog.commit();
    clearText(s);
    jumpToLabel(s, label);
}

void cmdGetcselnum(EngineState& s) {
    const int variable = readNumberVariable(s, "getcselnumの第一引数は数字変数です。");
    s.variables.numbers[variable] = s.selection.cselCount;
}

// Is the statement at the return position of the current subroutine
// (blanks, empty lines and comment lines passed over) the command csel?
bool returnsToCsel(const EngineState& s) {
    // An empty call stack or a negative return position means there is no statement to look at.
    const CallStack& stack = s.callStack;
    if (stack.depth == 0 || stack.top() < 0) return false;
    const std::string_view text(s.script.buffer.data(), s.script.buffer.size());
    size_t i = static_cast<size_t>(stack.top());
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == ':') {
            ++i;
        } else if (c == ';') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            break;
        }
    }
    // The name must end after four letters: `csel "A"` matches, while `cselgoto 1` fails on the g.
    // The comparison is case-sensitive.
    if (text.substr(i, 4) != "csel") return false;
    const char after = i + 4 < text.size() ? text[i + 4] : '\0';
    // The cast is needed because bytes from 0x80 up may be negative as char, which std::isalnum
    // does not accept.
    return !(std::isalnum(static_cast<unsigned char>(after)) || after == '_');
}

void cmdNextcsel(EngineState& s) {
    const int variable = readNumberVariable(s, "nextcsel命令の第一パラメータは数字変数です。");
    s.variables.numbers[variable] = returnsToCsel(s) ? 1 : 0;
}

void cmdSelectcolor(EngineState& s) {
    SelectionColours& colours = s.selection.colours;
    colours.on = readColor(s);
    readComma(s);
    colours.off = readColor(s);
}

void cmdSelectvoice(EngineState& s) {
    auto& voices = s.selection.voices;
    // The order is the one choiceLook() reads: on entry, on moving to a choice, on a click. An
    // empty string leaves that moment silent, as playVoice() skips it.
    for (size_t i = 0; i < voices.size(); ++i) {
        if (i > 0) readComma(s);
        voices[i] = readStringExpression(s);
    }
}

const CommandSpec kSelectionCommands[] = {
    {"select", cmdSelect},         {"selgosub", cmdSelgosub},       {"selnum", cmdSelnum},
    {"csel", cmdCsel},             {"cselgoto", cmdCselgoto},       {"getcselnum", cmdGetcselnum},
    {"nextcsel", cmdNextcsel},     {"selectcolor", cmdSelectcolor}, {"selectvoice", cmdSelectvoice},
};

}  // namespace

CommandList selectionCommands() { return kSelectionCommands; }
