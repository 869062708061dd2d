// The variable arguments of the data commands.  Each reader skips the blanks
// in front, insists on its kind of variable ('%' or '$') and reports any other
// first byte with the command's own syntax error; the variable number is
// checked against 0..4095 with the range errors of the variable stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct EngineState;

// '%' and a numeric term; another first byte is ("構文エラー", MESSAGE).
int readNumberVariable(EngineState& s, std::string_view message);
// '$' and a numeric term.
int readStringVariable(EngineState& s, std::string_view message);

// As above, with the number after '%' or '$' read as a whole integer
// expression (`date`, `time`, `getversion`, `getreg`, `getini`, `getsavestr`).
int readNumberVariableByExpression(EngineState& s, std::string_view message);
int readStringVariableByExpression(EngineState& s, std::string_view message);

// A '$' or '%' variable that receives a piece of text (`split`, `csvread`,
// `gettag`): a string variable takes the text, a numeric one the text read
// like atoi (not clamped).  Another first byte is (CAPTION, MESSAGE).
struct FieldVariable {
    bool isString = false;
    int number = 0;
};
FieldVariable readFieldVariable(EngineState& s, std::string_view caption, std::string_view message);
void storeField(EngineState& s, const FieldVariable& variable, std::string_view text);
