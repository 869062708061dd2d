// The commands of direct drawing: drawing into DisplaySurface and `draw`,
// the window copies, `blt`, bars and numbers, the screenshot, the picture
// tools and AVI recording.
#pragma once

#include "engine/command.h"

struct EngineState;

CommandList drawingCommands();
CommandList pictureToolCommands();

// Composition's bars-and-numbers layer and the per-game reset.
void installDrawingHooks(EngineState& s);
