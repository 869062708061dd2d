#pragma once

struct EngineState;

// Shows DisplaySurface in the window.
void presentDisplay(EngineState& s);

// The window's part of start-up: the screen surfaces at the screen size, and
// the first frame once the definition block has run.
void installWindowHooks(EngineState& s);
