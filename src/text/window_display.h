#pragma once

struct EngineState;

// Shows DisplaySurface in the window.
void presentDisplay(EngineState& s);

// The window's part of start-up: the screen surfaces at the screen size and
// the menu, the first frame and the window timer once the definition block
// has run, the window's per-run defaults.
void installWindowHooks(EngineState& s);
