// DrawChoiceText: a choice, a menu item or a choice-text button written into
// the text window cell by cell.
#pragma once

#include <cstdint>
#include <string_view>

struct EngineState;

// Writes TEXT (Shift-JIS) from cell (COLUMN, LINE), wrapping at the end of
// the line with the line-breaking rule, and leaves COLUMN and LINE at the
// start of the next line.  A negative COLUMN and LINE are the pixel
// position (-COLUMN, -LINE), written on one line.  Every cell is drawn in
// place and shown at once, so the text can be drawn again in another
// colour.  Returns the largest number of columns a line used.
int drawChoiceText(EngineState& s, std::string_view text, int& column, int& line, std::uint32_t colour);

// The units of TEXT as the text window draws them: a two-byte character, or
// one or two single-byte characters (a unit of one cell).
int choiceCellCount(std::string_view text);
