// The commands that change the composed screen (`bg`, `ld`, `cl`, their
// settings and the filters) and the display step they end with (`print`).
#pragma once

#include <string>

#include "engine/command.h"
#include "graphics/surface.h"

struct EngineState;

// DisplayWithEffect: reads "n[, duration[, mask]]", composes DirtyRect and
// runs the effect; `print 0` does nothing at all.
void displayWithEffect(EngineState& s);

// The screen part's start of a run (layout from the screen size) and of a
// game (a black screen).
void installSceneHooks(EngineState& s);

// A loaded game's background: a colour ("#rrggbb", "black", "white"), an
// image tag, or "*bgcpy" with SCREENCOPY, the slot's screenshot (black
// without one).  The whole screen becomes dirty.
void restoreBackground(EngineState& s, const std::string& name, const DibImage* screenCopy);
// A loaded game's standing picture SLOT from its tag at its saved place.
void restoreStanding(EngineState& s, int slot, const std::string& tag, int x, int y, int cell, int alpha);

CommandList sceneCommands();
