// What the button waits draw: the hover state of each kind of button, the
// sprite cells they show, and the display of what changed.
#pragma once

#include "text/button_hit_test.h"

struct EngineState;

// Composes DirtyRect and shows it at once; nothing when it is empty.
void showDirtyArea(EngineState& s);

// Shows sprite N with CELL, if it is loaded; only a change marks its area.
void showSpriteCell(EngineState& s, int sprite, int cell);

// An extended-button string, in the sprite-string language.
void runExtendedString(EngineState& s, std::string_view text);

// The text of choice-text button B (its `csel` text), or nothing.
const std::string* choiceTextOf(const EngineState& s, const ButtonRecord& b);

// The start of a wait: sprite buttons on their first cell, text buttons and
// choice-text buttons in their normal colours, the default string, shown.
void drawButtonsAtStart(EngineState& s);

// Leaves the hover of OLD and enters that of NOW, and shows the change.
void changeHover(EngineState& s, const ButtonHover& old, const ButtonHover& now);
