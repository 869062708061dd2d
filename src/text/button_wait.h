// ButtonWait: the wait of `btnwait` and its relatives.  It shows the hover
// state as the pointer moves and returns the number of the button clicked,
// 0 for a click outside every button, or a negative code for the right
// button, the wheel, a key, a timeout or the pointer leaving the area.
#pragma once

struct EngineState;

enum class ButtonWaitMode { Plain, Text, Select };

int buttonWait(EngineState& s, ButtonWaitMode mode);

// Moves the pointer to screen pixel (X, Y) and posts the move, so that the
// wait sees it as the player's.
void movePointerTo(EngineState& s, int x, int y);
