// The text output: one prepared text walked character by character into the
// text window, with its markup, speeds, click waits, ruby, text buttons and
// the clickstr characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct EngineState;

// Shows TEXT.  FROMSCRIPT: the text is the segment the statement loop has
// just read, so a textgosub call can send the script back to re-read the
// rest of it.
void displayText(EngineState& s, std::string_view text, bool fromScript);

// Draws a PAGE of the log into the window as the text output drew it (the
// same cells, ruby and line breaks), in COLOUR, on the display only: no
// delays, no waits, no logging.  With POSTPOINTER the pointer's position is
// posted as a pointer move at every cell, so that hover states are right
// when the page is shown.
void drawLogPage(EngineState& s, std::string_view page, std::uint32_t colour, bool postPointer);

// The bytes of the cell at AT of TEXT: a two-byte character, or two
// single-byte characters drawn together in one cell.  A single-byte
// character before a two-byte one or a click wait takes a cell of its own,
// so that a two-byte character is never split and no wait is drawn as text.
// 0: the text ends with half a cell, which is not drawn.
size_t textUnitBytes(std::string_view text, size_t at);
