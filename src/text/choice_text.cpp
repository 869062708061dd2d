/*
 * Cuts Shift-JIS text into one-cell units and draws them one by one, either along a single line
 * from a pixel position or in the text window's grid with wrapping. Both ways use the same units,
 * so choiceCellCount gives the number of cells drawChoiceText draws. In the grid, the caller's
 * column and line carry the position on to the next text; the pixel way leaves them unchanged.
 */
#include "text/choice_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "platform/text_encoding.h"
#include "text/kinsoku.h"
#include "text/text_window.h"

namespace {

// Single bytes pair only with each other: abc before a two-byte character gives ab, then c alone,
// then that character.
std::vector<std::string_view> cellUnits(std::string_view text) {
    std::vector<std::string_view> units;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t bytes = 1;
        if (platform::isSjisLeadByte(c)) bytes = 2;
        else if (i + 1 < text.size() && !platform::isSjisLeadByte(static_cast<unsigned char>(text[i + 1]))) bytes = 2;
        // A lead byte at the very end of the text has no partner, so its unit is cut to one byte.
        bytes = std::min(bytes, text.size() - i);
        units.push_back(text.substr(i, bytes));
        i += bytes;
    }
    return units;
}

// The two-byte units after unit I, as the line-breaking rule looks at them.
std::vector<std::string_view> followingUnits(const std::vector<std::string_view>& units, size_t i) {
    std::vector<std::string_view> next;
    for (size_t k = i; k < units.size() && next.size() < 32; ++k)
        if (units[k].size() == 2 && platform::isSjisLeadByte(static_cast<unsigned char>(units[k][0])))
            next.push_back(units[k]);
    return next;
}

}  // namespace

int choiceCellCount(std::string_view text) { return static_cast<int>(cellUnits(text).size()); }

int drawChoiceText(EngineState& s, std::string_view text, int& column, int& line, std::uint32_t colour) {
    const auto& w = s.textWindow;
    const auto& set = w.settings;
    const auto units = cellUnits(text);
    if (column < 0 || line < 0) {
        const int x = -column, y = -line;
        for (size_t i = 0; i < units.size(); ++i)
            drawChoiceCell(s, units[i], {x + static_cast<int>(i) * set.pitchX, y}, colour);
        return static_cast<int>(units.size());
    }
    int widest = column;
    for (size_t i = 0; i < units.size(); ++i) {
        const int hold = w.kinsokuOff ? 0 : kinsokuHold(followingUnits(units, i), w.kinsoku);
        // With 20 columns and a hold of 0, column 19 is still filled and column 20 wraps. At
        // column 0 nothing wraps, so a long hold cannot leave a blank line.
        if (column > 0 && column + hold >= set.columns) {
            column = 0;
            ++line;
        }
        drawChoiceCell(s, units[i], {set.textLeft + column * set.pitchX, set.textTop + line * set.pitchY}, colour);
        ++column;
        widest = std::max(widest, column);
    }
    // A text that ended in mid-line closes that line; an empty text at column 0 uses none.
    if (column > 0) {
        column = 0;
        ++line;
    }
    return widest;
}
