// The token readers.  Each reads from the script at the cursor, skips the
// blanks in front of its token and moves the cursor on; none looks further
// than it needs.  Every malformed token is a script error.
//
// Strings are Shift-JIS bytes, at most kMaxStringBytes long.
#pragma once

#include <cstdint>
#include <string>

struct EngineState;

constexpr size_t kMaxStringBytes = 8190;
constexpr size_t kMaxNameBytes = 254;

void skipBlanks(EngineState& s);
// Skips blanks and line feeds; returns the byte it stops at.
char skipWhitespace(EngineState& s);
// A comma that must be there; the blanks on both sides are skipped.
void readComma(EngineState& s);
// For optional arguments: skips blanks, and steps over a comma if one is there.
bool readOptionalComma(EngineState& s);
// The byte at the cursor after skipping blanks (the cursor stays on it).
char peekAfterBlanks(EngineState& s);

std::string readCommandName(EngineState& s);
std::string readLabel(EngineState& s);
std::uint32_t readColor(EngineState& s);  // 0xRRGGBB
std::string readStringExpression(EngineState& s);
std::string readStringTerm(EngineState& s);
std::int32_t readNumericTerm(EngineState& s);
std::int32_t readIntegerExpression(EngineState& s);  // expressions.cpp
