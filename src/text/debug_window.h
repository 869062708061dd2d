// The debug window as the player sees it: a second window beside the game's,
// drawn by the program with the glyph renderer from the dialog's layout: the
// read-only trace with its scroll bar, the step box, and the step prompt.
// Its record is DebugState; this file draws it and takes its events.
#pragma once

#include "platform/platform.h"

struct EngineState;

// An event of the debug window (its close button, a click, the wheel, a key,
// or the headless `debug` steps).
void handleDebugWindowEvent(EngineState& s, const platform::InputEvent& event);

void installDebugWindowHooks(EngineState& s);

// The layout in the window's pixels, from the dialog's units at the 9-point
// dialog font (a dialog unit is 1.5 pixels both ways).
struct DebugWindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};
struct DebugWindowLayout {
    int width = 0, height = 0;
    DebugWindowRect trace, scrollBar, stepBox;
};
DebugWindowLayout debugWindowLayout();
