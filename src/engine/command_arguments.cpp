/*
 * Reads the variable operands of commands straight from the script cursor. A reader checks the
 * sigil byte, steps over it, has the number read as a single term or as a whole expression, and
 * returns it only after the range check. The sigil is tested first, so a wrong kind of argument
 * gets the command's own message.
 */
#include "engine/command_arguments.h"

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/string_conversions.h"
#include "engine/variables.h"

namespace {

constexpr std::string_view kSyntaxError = "構文エラー";

void expectByte(EngineState& s, char wanted, std::string_view caption, std::string_view message) {
    skipBlanks(s);
    if (s.script.current() != wanted) scriptError(caption, message);
    ++s.script.cursor;
}

}  // namespace

int readNumberVariable(EngineState& s, std::string_view message) {
    expectByte(s, '%', kSyntaxError, message);
    return checkedNumericIndex(readNumericTerm(s));
}

int readStringVariable(EngineState& s, std::string_view message) {
    expectByte(s, '$', kSyntaxError, message);
    return checkedStringIndex(readNumericTerm(s));
}

// Takes the whole sum: `%1+2` names variable 3 here, while readNumberVariable stops after the term
// and names variable 1.
int readNumberVariableByExpression(EngineState& s, std::string_view message) {
    expectByte(s, '%', kSyntaxError, message);
    return checkedNumericIndex(readIntegerExpression(s));
}

int readStringVariableByExpression(EngineState& s, std::string_view message) {
    expectByte(s, '$', kSyntaxError, message);
    return checkedStringIndex(readIntegerExpression(s));
}

FieldVariable readFieldVariable(EngineState& s, std::string_view caption, std::string_view message) {
    skipBlanks(s);
    char c = s.script.current();
    if (c != '$' && c != '%') scriptError(caption, message);
    ++s.script.cursor;
    FieldVariable variable;
    variable.isString = c == '$';
    std::int32_t number = readNumericTerm(s);
    variable.number = variable.isString ? checkedStringIndex(number) : checkedNumericIndex(number);
    return variable;
}

void storeField(EngineState& s, const FieldVariable& variable, std::string_view text) {
    // The number is used as an index unchecked, so it must come from readFieldVariable or be in
    // range already.
    if (variable.isString)
        s.variables.strings[variable.number] = std::string(text);
    else
        s.variables.numbers[variable.number] = atoiLike(text);
}
