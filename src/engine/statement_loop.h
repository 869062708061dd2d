// The statement loop: looks at the byte at the cursor and runs a label,
// comment, command, text line or tag, pass after pass.
#pragma once

#include <string>

struct EngineState;

// Plays the definition pass (from *define until `game`) or the game; returns
// when `game` ends the definition pass, or on a restart or quit request.
void executeLines(EngineState& s, bool definitionPass);

// The read-text record's step at the top of every pass.
void markStatementRead(EngineState& s);

// Records the resume state at a save point.
void takeSavepoint(EngineState& s);

// Assembles the text segment of the text line at the cursor (for tests).
std::string assembleTextSegment(EngineState& s);

constexpr size_t kTextSegmentBytes = 500;
