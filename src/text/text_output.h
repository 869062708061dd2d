// The text output: one prepared text walked character by character into the
// text window, with its markup, speeds, click waits, ruby, text buttons and
// the clickstr characters.
#pragma once

#include <string_view>

struct EngineState;

// Shows TEXT.  FROMSCRIPT: the text is the segment the statement loop has
// just read, so a textgosub call can send the script back to re-read the
// rest of it.
void displayText(EngineState& s, std::string_view text, bool fromScript);
