// The commands that change the composed screen (`bg`, `ld`, `cl`, their
// settings and the filters) and the display step they end with (`print`).
#pragma once

#include "engine/command.h"

struct EngineState;

// DisplayWithEffect: reads "n[, duration[, mask]]", composes DirtyRect and
// runs the effect; `print 0` does nothing at all.
void displayWithEffect(EngineState& s);

// The screen part's start of a run (layout from the screen size) and of a
// game (a black screen).
void installSceneHooks(EngineState& s);

CommandList sceneCommands();
