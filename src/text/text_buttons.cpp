#include "text/text_buttons.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/engine_state.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace {

// The two-byte units of a text button's text, as the walk drew them.
std::vector<std::string_view> buttonUnits(std::string_view text) {
    std::vector<std::string_view> units;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        const size_t bytes = textUnitBytes(text, i);
        if (bytes == 0) break;
        units.push_back(text.substr(i, bytes));
        i += bytes;
    }
    return units;
}

// Where the COUNT cells of BUTTON lie.  A button the line-breaking rule split
// goes on at the next line's first cell (after the indent), and its last
// cell ends at its right edge, which tells how many cells went down.
std::vector<CellPosition> buttonCells(const EngineState& s, const TextButton& button, int count) {
    const auto& w = s.textWindow;
    const auto& set = w.settings;
    int firstLine = count;
    const int nextLineX = set.textLeft + std::max(0, w.indent) * set.pitchX;
    const bool wrapped = button.endTop > button.top || button.right < button.left;
    if (wrapped && set.pitchX > 0) {
        const int lastX = button.right - set.fontWidth + 1;
        const int below = std::clamp((lastX - nextLineX) / set.pitchX + 1, 0, count);
        firstLine = count - below;
    }
    const int secondTop = button.endTop > button.top ? button.endTop : button.top + set.pitchY;
    std::vector<CellPosition> cells;
    for (int i = 0; i < count; ++i) {
        if (i < firstLine) cells.push_back({button.left + i * set.pitchX, button.top});
        else cells.push_back({nextLineX + (i - firstLine) * set.pitchX, secondTop});
    }
    return cells;
}

}  // namespace

// The glyphs go into the text layer and the display is recomposed from it,
// so a glyph is never blended twice over itself.
void drawTextButton(EngineState& s, int index, bool highlighted) {
    const auto& buttons = s.textFlow.textButtons;
    if (index < 0 || index >= static_cast<int>(buttons.size())) return;
    auto& w = s.textWindow;
    const auto& set = w.settings;
    const int marginX = set.shadow ? (w.shadowOffsetSet ? std::max(0, w.shadowDX) : 1) : 0;
    const int marginY = set.shadow && w.shadowOffsetSet ? std::max(0, w.shadowDY) : 0;
    const TextButton& button = buttons[static_cast<size_t>(index)];
    const auto units = buttonUnits(button.text);
    const auto cells = buttonCells(s, button, static_cast<int>(units.size()));
    if (cells.empty()) return;
    const std::uint32_t colour = highlighted ? w.linkColour2 : w.linkColour;
    ClipRect area{cells[0].x, cells[0].y, cells[0].x, cells[0].y};
    for (size_t i = 0; i < cells.size(); ++i) {
        redrawCellAt(s, units[i], cells[i], colour);
        area.left = std::min(area.left, cells[i].x);
        area.top = std::min(area.top, cells[i].y);
        area.right = std::max(area.right, cells[i].x + set.fontWidth + marginX);
        area.bottom = std::max(area.bottom, cells[i].y + set.fontHeight + marginY);
    }
    recomposeAndShow(s, area);
}
