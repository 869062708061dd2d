// SelectionLoop: choices written into the text window under the text of the
// page; the choice under the pointer is highlighted and a click picks it.
// The right-click menu uses the same loop in its menu mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EngineState;

struct SelectionLook {
    std::uint32_t on = 0xFFFFFF, off = 0xAAAAAA;
    std::string enterVoice, moveVoice, clickVoice;
    bool menuMode = false;     // the right-click menu: no wheel, no idle step
    std::string cancelVoice;   // menu mode: a right click or Escape
    std::vector<std::uint32_t> offOf;  // menu mode: a colour of its own for some items
    std::string waitKind = "menu";     // menu mode: the wait's name in the event log
};

// The choices' look of `selectcolor` and `selectvoice`.
SelectionLook choiceLook(const EngineState& s);

// Offers TEXTS from cell (COLUMN, LINE): the index picked, or -1 when the
// right-click action ended the selection (in menu mode: when it was
// cancelled), or 0 when a request ended the wait.
int selectionLoop(EngineState& s, int column, int line, const std::vector<std::string>& texts, const SelectionLook& look);

// Which of the choices laid out from LINEOF (count + 1 entries: where each
// starts and where the next would) lies under (X, Y): textLeft + column ·
// pitchX < x <= textLeft + (column + width) · pitchX, and y on its lines.
struct ChoiceLayout {
    int textLeft = 0, textTop = 0, pitchX = 1, pitchY = 1;
    int column = 0, width = 0;
    std::vector<int> lineOf;
};
int choiceAt(const ChoiceLayout& layout, int x, int y);
