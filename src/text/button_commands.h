// The commands of the button table, the button waits, the second button
// set, and of the choices.
#pragma once

#include "engine/command.h"

struct EngineState;

CommandList buttonCommands();
CommandList selectionCommands();

// The button part's defaults for a run and a game.
void resetButtonsPerRun(EngineState& s);
void resetButtonsPerGame(EngineState& s);
