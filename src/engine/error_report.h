#pragma once

#include <string>

struct EngineState;
struct ScriptErrorRaised;

// The text of the error box: the message, then the script position and the
// last lines before the cursor, the line in error marked with '>'.
std::string composeErrorReport(const EngineState& s, const ScriptErrorRaised& error);
