// The sprite commands of both tables, the text sprites, `spstr`, and the
// seams through which composition draws sprites and the waits animate them.
#pragma once

#include "engine/command.h"

struct EngineState;

CommandList spriteCommands();

// Composition's sprite layers, the animation step of every wait, the
// `windowchip` visibility and the per-game reset.
void installSpriteHooks(EngineState& s);
