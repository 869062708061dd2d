// Jumps, subroutines, loops, skips, user-command parameters and the hook
// routines.  Every frame taken from the CallStack is checked before use: a
// frame that is not of the kind the command expects, or whose offset lies
// outside the script (a save file may hold anything), is the command's stack
// error rather than a jump into the unknown.
#include "engine/control_flow.h"

#include <string>

#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/traps.h"
#include "engine/variables.h"
#include "platform/text_encoding.h"

namespace {

constexpr int kLoopFrameSize = 4;
constexpr int kMaxDepthForGosub = kCallStackSize - 1;
constexpr int kMaxDepthForFor = kCallStackSize - kLoopFrameSize;

constexpr const char* kReturnMismatch = "returnとgosub文が正しく対応していません。";
constexpr const char* kReturnInsideFor =
    "おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。";
constexpr const char* kNextMismatch = "next文とfor文が正しく対応していません。";
constexpr const char* kBreakMismatch = "break文とfor文が正しく対応していません。";
constexpr const char* kBadGetparam = "getparam指定が間違っています。";
constexpr const char* kBadFor = "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。";

[[noreturn]] void stackError(const char* message) { scriptError("スタックエラー", message); }

bool insideScript(const EngineState& s, std::int32_t offset) { return offset >= 0 && offset <= s.script.length; }

bool loopFrameOnTop(const CallStack& stack) { return stack.depth > 0 && stack.top() < 0; }

// The offset of the return frame on top; MESSAGE when there is none.
std::int32_t topReturnOffset(const EngineState& s, const char* caption, const char* message) {
    const CallStack& stack = s.callStack;
    if (stack.depth == 0 || !insideScript(s, stack.top())) scriptError(caption, message);
    return stack.top();
}

struct LoopFrame {
    int variable;
    std::int32_t limit;
    std::int32_t step;
    int body;
};

LoopFrame topLoopFrame(const EngineState& s, const char* message) {
    const CallStack& stack = s.callStack;
    if (stack.depth < kLoopFrameSize || !loopFrameOnTop(stack)) stackError(message);
    const auto* frame = &stack.items[stack.depth - kLoopFrameSize];
    LoopFrame loop{frame[0], frame[1], frame[2], -frame[3]};
    if (loop.variable < 0 || loop.variable >= kVariableCount || !insideScript(s, loop.body)) stackError(message);
    return loop;
}

void popLoopFrame(CallStack& stack) { stack.depth -= kLoopFrameSize; }

bool loopIsOver(std::int64_t value, std::int32_t limit, std::int32_t step) {
    return (value > limit && step > 0) || (value < limit && step < 0);
}

// Moves the cursor past the end of the current statement (a ':' or LF); at
// the end of the text it stays on the NUL.  False at the end of the text.
bool passStatementEnd(ScriptState& script) {
    for (;;) {
        const char c = script.current();
        if (c == '\0') return false;
        ++script.cursor;
        if (c == ':' || c == '\n') return true;
    }
}

// Looks at the first name of each statement for the `next` of the loop the
// cursor is in; a `for` ... `next` pair met on the way is passed over.  The
// cursor ends after that `next` and its blanks, or on the final NUL.
void scanForNext(EngineState& s) {
    int nesting = 0;
    for (;;) {
        const std::string name = readCommandName(s);
        if (name == "next") {
            if (nesting == 0) return;
            --nesting;
        } else if (name == "for") {
            ++nesting;
        }
        if (!passStatementEnd(s.script)) return;
    }
}

// ---- jumps ----------------------------------------------------------------

void cmdGoto(EngineState& s) { jumpToLabel(s, readLabel(s)); }

void cmdTablegoto(EngineState& s) {
    std::int32_t choice = readIntegerExpression(s);
    readComma(s);
    for (std::int32_t i = 0; i < choice; ++i) {
        readLabel(s);
        readComma(s);
    }
    jumpToLabel(s, readLabel(s));
}

bool isLeadByteOfPair(const ScriptState& script, int offset) {
    return platform::isSjisLeadByte(script.byteAt(offset)) && script.at(offset + 1) != '\n' &&
           script.at(offset + 1) != '\0';
}

// jumpf: the first '~' from the cursor on, a character of its own (never the
// second byte of a two-byte character).  The cursor stands on a character.
void cmdJumpf(EngineState& s) {
    ScriptState& script = s.script;
    int at = script.cursor;
    for (;;) {
        const char c = script.at(at);
        if (c == '\0' || at >= script.length) scriptError("エラー", "jumpf命令が~を見つけられませんでした。");
        if (c == '~') break;
        at += isLeadByteOfPair(script, at) ? 2 : 1;
    }
    script.cursor = at + 1;
}

// The last '~' character in [from, last]; FROM starts a line, so character
// boundaries are known from there.  -1 when there is none.
int lastTildeIn(const ScriptState& script, int from, int last) {
    int found = -1;
    for (int at = from; at <= last;) {
        if (script.at(at) == '~') found = at;
        at += isLeadByteOfPair(script, at) ? 2 : 1;
    }
    return found;
}

int lineStartBefore(const ScriptState& script, int offset) {
    while (offset > 0 && script.at(offset - 1) != '\n') --offset;
    return offset;
}

// jumpb: the nearest '~' character at or before the cursor, line by line.
void cmdJumpb(EngineState& s) {
    ScriptState& script = s.script;
    int last = script.cursor;
    for (;;) {
        const int start = lineStartBefore(script, last);
        const int found = lastTildeIn(script, start, last);
        if (found >= 0) {
            script.cursor = found + 1;
            return;
        }
        if (start == 0) scriptError("エラー", "jumpb命令が~を見つけられませんでした。");
        last = start - 1;
    }
}

[[noreturn]] void skipOutOfScript() { scriptError("構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"); }

void skipForward(ScriptState& script, std::int64_t lines) {
    for (std::int64_t i = 0; i < lines; ++i) {
        while (script.current() != '\n') {
            if (script.current() == '\0' || script.cursor >= script.length) skipOutOfScript();
            ++script.cursor;
        }
        ++script.cursor;
    }
}

// Back to the start of the line LINES above the current one.  The cursor
// ends on the LF before that line, which the statement loop steps over.
void skipBackward(ScriptState& script, std::int64_t lines) {
    int at = script.cursor;
    if (script.at(at) == '\n') --at;
    for (std::int64_t i = 0; i < lines + 1; ++i) {
        if (at < 0) skipOutOfScript();
        while (script.at(at) != '\n') {
            if (at <= 0) skipOutOfScript();
            --at;
        }
        --at;
    }
    script.cursor = at + 1;
}

void cmdSkip(EngineState& s) {
    const std::int64_t lines = readIntegerExpression(s);
    if (lines > 0) skipForward(s.script, lines);
    if (lines < 0) skipBackward(s.script, -lines);
}

// ---- subroutines ------------------------------------------------------------

void cmdGosub(EngineState& s) {
    if (s.callStack.depth > kMaxDepthForGosub) stackError("gosub文のせいでスタックが溢れました。");
    std::string label = readLabel(s);
    s.callStack.push(s.script.cursor);
    jumpToLabel(s, label);
}

bool atStatementEnd(char c) { return c == '\n' || c == ':' || c == ';' || c == '\0'; }

// Bookkeeping of the hook routines whose frame has just been popped, leaving
// the stack at DEPTH.
void frameLeft(EngineState& s, int depth) {
    auto& flow = s.controlFlow;
    if (flow.textGosub.routineActive && depth == flow.textGosub.frameDepth) flow.textGosub.routineActive = false;
}

// The wait whose routine's frame has just been popped, leaving DEPTH; 0 when
// that frame belonged to no interrupted wait.
char takeInterruptedWait(EngineState& s, int depth) {
    auto& wait = s.controlFlow.interruptedWait;
    if (wait.kind == 0 || depth != wait.frameDepth) return 0;
    const char kind = wait.kind;
    wait = {};
    return kind;
}

void restartInterruptedWait(EngineState& s, int depth) {
    const char kind = takeInterruptedWait(s, depth);
    if (kind != 0 && s.hooks.textOutput) s.hooks.textOutput(s, std::string(1, kind));
}

void cmdReturn(EngineState& s) {
    CallStack& stack = s.callStack;
    if (stack.depth == 0) stackError(kReturnMismatch);
    skipBlanks(s);
    if (!atStatementEnd(s.script.current())) {
        std::string label = readLabel(s);
        if (loopFrameOnTop(stack)) stackError(kReturnInsideFor);
        stack.pop();
        frameLeft(s, stack.depth);
        jumpToLabel(s, label);
        return;
    }
    const std::int32_t offset = stack.pop();
    frameLeft(s, stack.depth);
    if (offset < 0) stackError(kReturnInsideFor);
    if (!insideScript(s, offset)) stackError(kReturnMismatch);
    s.script.cursor = offset;
    restartInterruptedWait(s, stack.depth);
}

void cmdNoreturn(EngineState& s) {
    CallStack& stack = s.callStack;
    if (stack.depth == 0 || loopFrameOnTop(stack)) stackError("noreturnとgosub文が正しく対応していません。");
    stack.pop();
    frameLeft(s, stack.depth);
    takeInterruptedWait(s, stack.depth);  // leaving the routine abandons its wait
}

// ---- loops ------------------------------------------------------------------

[[noreturn]] void badFor() { scriptError("構文エラー", kBadFor); }

void cmdFor(EngineState& s) {
    if (s.callStack.depth > kMaxDepthForFor) stackError("for文のせいでスタックが溢れました。");
    ScriptState& script = s.script;
    skipBlanks(s);
    if (script.current() != '%') badFor();
    ++script.cursor;
    const int variable = checkedNumericIndex(readNumericTerm(s));
    skipBlanks(s);
    if (script.current() != '=') badFor();
    ++script.cursor;
    auto& numbers = s.variables.numbers;
    numbers[variable] = readIntegerExpression(s);
    clampAll(s.variables);
    if (readCommandName(s) != "to") badFor();
    const std::int32_t limit = readIntegerExpression(s);
    std::int32_t step = 1;
    skipBlanks(s);
    if (script.current() == 's') {
        if (readCommandName(s) != "step") badFor();
        step = readIntegerExpression(s);
    }
    if (loopIsOver(numbers[variable], limit, step)) {
        scanForNext(s);
        return;
    }
    CallStack& stack = s.callStack;
    stack.push(variable);
    stack.push(limit);
    stack.push(step);
    stack.push(-script.cursor);
}

void cmdNext(EngineState& s) {
    const LoopFrame loop = topLoopFrame(s, kNextMismatch);
    auto& counter = s.variables.numbers[loop.variable];
    // The sum is taken in 64 bits: a counter that would leave the 32-bit
    // range ends the loop instead of wrapping round to run it again.
    const std::int64_t sum = static_cast<std::int64_t>(counter) + loop.step;
    const bool overflowed = sum > INT32_MAX || sum < INT32_MIN;
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
    clampAll(s.variables);
    if (overflowed || loopIsOver(counter, loop.limit, loop.step)) {
        popLoopFrame(s.callStack);
        return;
    }
    s.script.cursor = loop.body;
}

void cmdBreak(EngineState& s) {
    topLoopFrame(s, kBreakMismatch);
    skipBlanks(s);
    const char c = s.script.current();
    if (c == '*') {
        std::string label = readLabel(s);
        popLoopFrame(s.callStack);
        jumpToLabel(s, label);
        return;
    }
    if (c != '\0') scanForNext(s);
    popLoopFrame(s.callStack);
}

// ---- user commands ----------------------------------------------------------

void cmdDefsub(EngineState& s) {
    skipBlanks(s);
    if (s.script.current() == '_') scriptError("エラー", "defsubサブルーチンの一文字目に_は使えません。");
    std::string name = readCommandName(s);
    s.dispatch.userCommandSet.insert(name);
    s.dispatch.userCommands.push_back(std::move(name));
}

// getparam reads its own parameter list and, in step, the caller's arguments
// at the offset kept in the top return frame.  The two cursors take turns.
class ParameterReader {
public:
    explicit ParameterReader(EngineState& s)
        : s_(s), caller_(topReturnOffset(s, "エラー", kBadGetparam)) {}

    void run() {
        for (;;) {
            readOne();
            skipBlanks(s_);
            if (s_.script.current() != ',') break;
            readComma(s_);
            onCaller([&] { readComma(s_); });
        }
        s_.callStack.items[s_.callStack.depth - 1] = caller_;
        clampAll(s_.variables);
    }

private:
    template <typename Read>
    void onCaller(Read read) {
        const int own = s_.script.cursor;
        s_.script.cursor = caller_;
        read();
        caller_ = s_.script.cursor;
        s_.script.cursor = own;
    }

    int readVariableAfter(char marker) {
        ScriptState& script = s_.script;
        if (script.current() != marker) scriptError("エラー", kBadGetparam);
        ++script.cursor;
        return checkedNumericIndex(readNumericTerm(s_));
    }

    void readOne() {
        skipBlanks(s_);
        ScriptState& script = s_.script;
        auto& v = s_.variables;
        switch (script.current()) {
            case '%': {
                const int n = readVariableAfter('%');
                onCaller([&] { v.numbers[n] = readIntegerExpression(s_); });
                return;
            }
            case '$': {
                ++script.cursor;
                const int n = checkedStringIndex(readNumericTerm(s_));
                onCaller([&] { v.strings[n] = readStringArgument(); });
                return;
            }
            case 'i': case 's': {
                const bool numeric = script.current() == 'i';
                ++script.cursor;
                const int n = readVariableAfter('%');
                onCaller([&] { v.numbers[n] = readVariableNumber(numeric); });
                return;
            }
            default: scriptError("エラー", kBadGetparam);
        }
    }

    std::string readStringArgument() {
        if (peekAfterBlanks(s_) == '*') return "*" + readLabel(s_);
        return readStringExpression(s_);
    }

    // i%: the number of the caller's numeric variable; s%: of its string variable.
    std::int32_t readVariableNumber(bool numeric) {
        const char wanted = numeric ? '%' : '$';
        if (peekAfterBlanks(s_) != wanted)
            scriptError("エラー", numeric ? "数字変数があるべきところで数字変数がありません"
                                          : "文字変数があるべきところで数字変数がありません");
        ++s_.script.cursor;
        return readNumericTerm(s_);
    }

    EngineState& s_;
    int caller_;
};

void cmdGetparam(EngineState& s) { ParameterReader(s).run(); }

// ---- hook routines ----------------------------------------------------------

void cmdTextgosub(EngineState& s) {
    s.controlFlow.textGosubLabel = readLabel(s);
    s.dispatch.textGosubMode = true;
}

void cmdPretextgosub(EngineState& s) {
    s.controlFlow.pretextGosubLabel = readLabel(s);
    s.dispatch.tagMode = true;
}

void cmdRgosub(EngineState& s) {
    s.controlFlow.rightClickLabel = readLabel(s);
    s.controlFlow.rightClickMode = 2;
}

void cmdLoadgosub(EngineState& s) { s.controlFlow.loadGosubLabel = readLabel(s); }

void startNewLine(EngineState& s) {
    if (s.hooks.newLine) {
        s.hooks.newLine(s);
        return;
    }
    s.textFlow.column = 0;
    ++s.textFlow.line;
}

void clearTextWindow(EngineState& s) {
    s.textFlow.column = 0;
    s.textFlow.line = 0;
    if (s.hooks.newPage) s.hooks.newPage(s);
}

// Finishes the wait that called the textgosub routine; DEFER_PAGE leaves a
// page's clearing to the next text or tag line.
void finishTextGosubWait(EngineState& s, bool deferPage) {
    TextGosubCall& call = s.controlFlow.textGosub;
    if (!call.pending) return;
    call.pending = false;
    if (call.pageWait) {
        if (deferPage) s.textFlow.deferredNewPage = true;
        else clearTextWindow(s);
        return;
    }
    if (call.lineEndFollows && s.textFlow.column != 0) startNewLine(s);
}

void cmdTexec(EngineState& s) { finishTextGosubWait(s, false); }
void cmdTexec2(EngineState& s) { finishTextGosubWait(s, true); }

const CommandSpec kControlFlowCommands[] = {
    {"getparam", cmdGetparam},   {"tablegoto", cmdTablegoto}, {"jumpf", cmdJumpf},
    {"jumpb", cmdJumpb},         {"goto", cmdGoto},           {"skip", cmdSkip},
    {"gosub", cmdGosub},         {"for", cmdFor},             {"next", cmdNext},
    {"break", cmdBreak},         {"texec", cmdTexec},         {"texec2", cmdTexec2},
    {"noreturn", cmdNoreturn},   {"return", cmdReturn},       {"rgosub", cmdRgosub},
    {"textgosub", cmdTextgosub}, {"pretextgosub", cmdPretextgosub},
    {"loadgosub", cmdLoadgosub}, {"defsub", cmdDefsub},
};

}  // namespace

void installControlFlowHooks(EngineState& s) {
    s.hooks.checkTraps = checkTraps;
    s.hooks.pretextLabel = [](EngineState& state) { return state.controlFlow.pretextGosubLabel; };
    s.hooks.clearTrapLabel = [](EngineState& state) { state.controlFlow.clickTrap.label.clear(); };
}

CommandList controlFlowCommands() { return kControlFlowCommands; }
