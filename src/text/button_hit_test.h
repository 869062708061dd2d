// The hit test of the button waits: which button of the table, or which
// text button of the page, lies under the pointer.  Pure functions of the
// records, so the rules can be checked case by case.
#pragma once

#include <functional>
#include <vector>

#include "text/button_state.h"
#include "text/text_flow_state.h"

// Buttons are tested in definition order and the last that reacts wins: its
// number is above MASKNUMBER and the pointer lies inside its rectangle,
// edges included.  OPAQUEAT, when given, is asked about sprite buttons and a
// transparent pixel there does not react.  The index, or -1.
int hitTestButtons(const std::vector<ButtonRecord>& buttons, int maskNumber, int px, int py,
                   const std::function<bool(const ButtonRecord&, int px, int py)>& opaqueAt = {});

// The text window's grid as the text buttons' test needs it.
struct TextGrid {
    int textLeft = 0;
    int pitchX = 1, pitchY = 1;
    int columns = 1;
};

// A text button reacts strictly inside its cells: one line from its start to
// its end, or, when it wrapped, from its start to the end of the line and
// from textLeft to its end on the next line.  The last that reacts wins; -1
// when none.
int hitTestTextButtons(const std::vector<TextButton>& buttons, int maskNumber, int px, int py, const TextGrid& grid);

// What the pointer is over in a button wait: text buttons win over the table.
struct ButtonHover {
    enum class Kind : std::uint8_t { None, Button, Text } kind = Kind::None;
    int index = -1;
    bool operator==(const ButtonHover&) const = default;
};
