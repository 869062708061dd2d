/*
 * Runs the script's conditional commands by reading text at the shared script cursor. Each
 * condition is reduced to an ordering of two values or a log lookup, and a chain of them to one
 * yes or no. On yes the cursor stays just behind the chain, so the rest of the line is what comes
 * next; on no it is moved to the following line. Malformed conditions end in a script error.
 */
#include "engine/conditions.h"

#include <string>

#include "engine/comparison.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"

namespace {

enum class Chain { Single, And, Or };

[[noreturn]] void badCondition() { scriptError("エラー", "if条件式が間違っています。"); }

// The operator after the left side; the cursor moves past it.
Comparison readComparison(EngineState& s) {
    skipBlanks(s);
    ScriptState& script = s.script;
    const auto op = comparisonOperator(script.current(), script.at(script.cursor + 1));
    if (!op) badCondition();
    // The table lookup saw two characters, so the cursor advances by the matched length, leaving
    // the right operand next.
    script.cursor += op->length;
    return op->comparison;
}

// ORDER: negative when left < right, 0 when equal, positive when greater.
bool holds(Comparison c, int order) {
    switch (c) {
        case Comparison::Equal: return order == 0;
        case Comparison::NotEqual: return order != 0;
        case Comparison::Greater: return order > 0;
        case Comparison::GreaterOrEqual: return order >= 0;
        case Comparison::Less: return order < 0;
        case Comparison::LessOrEqual: return order <= 0;
    }
    return false;
}

// Compares instead of subtracting, which could overflow: for -2147483648 and 1 this gives -1.
int compareNumbers(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool readComparisonCondition(EngineState& s) {
    skipBlanks(s);
    const char c = s.script.current();
    // The first character of the left side fixes the kind of both operands; a string is never
    // compared with a number.
    if (c == '"' || c == '$') {
        std::string left = readStringExpression(s);
        Comparison op = readComparison(s);
        std::string right = readStringExpression(s);
        return holds(op, left.compare(right));
    }
    std::int32_t left = readIntegerExpression(s);
    Comparison op = readComparison(s);
    std::int32_t right = readIntegerExpression(s);
    return holds(op, compareNumbers(left, right));
}

// fchk "file" / lchk *label: is it in its log?
bool readLogCondition(EngineState& s, bool byFile) {
    const char* word = byFile ? "fchk" : "lchk";
    if (readCommandName(s) != word) badCondition();
    if (s.dispatch.inDefineBlock)
        scriptError("エラー", byFile ? "fchk条件式は、定義ブロックでは使えません。"
                                     : "lchk条件式は、定義ブロックでは使えません。");
    std::string key = byFile ? readStringExpression(s) : readLabel(s);
    const auto& inLog = byFile ? s.hooks.fileInLog : s.hooks.labelInLog;
    // The key has been read by now, so the cursor is past it even when no hook is installed; the
    // answer is then false, which `notif` counts as passed.
    return inLog && inLog(s, key);
}

bool readCondition(EngineState& s) {
    skipBlanks(s);
    // One letter picks the log test; readLogCondition then checks the whole word.
    switch (s.script.current()) {
        case 'f': return readLogCondition(s, true);
        case 'l': return readLogCondition(s, false);
        default: return readComparisonCondition(s);
    }
}

// The link after a condition (no blanks are skipped before it).
Chain readLink(EngineState& s) {
    ScriptState& script = s.script;
    const char c = script.current();
    if (c != '&' && c != '|') return Chain::Single;
    // A doubled sign means the same as a single one: "&&" moves two characters, "&" one.
    script.cursor += script.at(script.cursor + 1) == c ? 2 : 1;
    return c == '&' ? Chain::And : Chain::Or;
}

// A ':' does not stop the skip, so every statement left on the line is dropped. At the end of the
// text the cursor stays on the NUL.
void skipRestOfLine(EngineState& s) {
    ScriptState& script = s.script;
    while (script.current() != '\n' && script.current() != '\0') ++script.cursor;
    if (script.current() == '\n') ++script.cursor;
}

void runConditional(EngineState& s, bool negate) {
    if (!readConditionChain(s, negate)) skipRestOfLine(s);
}

void cmdIf(EngineState& s) { runConditional(s, false); }
void cmdNotif(EngineState& s) { runConditional(s, true); }

void cmdCmp(EngineState& s) {
    skipBlanks(s);
    if (s.script.current() != '%') scriptError("構文エラー", "cmpの第一引数は数字変数です。");
    ++s.script.cursor;
    const int variable = checkedNumericIndex(readNumericTerm(s));
    readComma(s);
    std::string first = readStringExpression(s);
    readComma(s);
    std::string second = readStringExpression(s);
    const int order = first.compare(second);
    // Only the sign of compare() is defined, so it is normalised: "abc" against "abd" stores -1.
    s.variables.numbers[variable] = order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// A diagnostic of the sprite state; the sprite part does not report its
// internal counters yet, so they show as 0.
void cmdTestfunc(EngineState& s) {
    std::string text = formatMessage("%d %d", 0, 0);
    scriptError(text, text);
}

const CommandSpec kConditionCommands[] = {
    {"if", cmdIf},
    {"notif", cmdNotif},
    {"cmp", cmdCmp},
    {"testfunc", cmdTestfunc},
};

}  // namespace

bool readConditionChain(EngineState& s, bool negate) {
    Chain chain = Chain::Single;
    bool anyPassed = false;
    for (;;) {
        // Negation applies to each condition, not to the chain's result: `notif 1==2 & 3==4`
        // passes, `notif 1==1 & 3==4` does not.
        const bool passed = readCondition(s) != negate;
        anyPassed = anyPassed || passed;
        if (chain == Chain::And && !passed) return false;
        const Chain link = readLink(s);
        if (link == Chain::Single) break;
        if (chain != Chain::Single && link != chain) scriptError("エラー", "&と|は混在させないでください。");
        // The first condition of an & chain has to pass as well.
        if (link == Chain::And && !passed) return false;
        chain = link;
    }
    // An & chain gets here only if no condition failed. A | chain is read to its end even after a
    // pass, since the cursor must clear all its conditions.
    return chain == Chain::And ? true : anyPassed;
}

CommandList conditionCommands() { return kConditionCommands; }
