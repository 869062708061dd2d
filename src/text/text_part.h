// The text part as the engine sees it: its defaults for a run and for a
// game, and the hooks through which the statement loop reaches it.
#pragma once

#include "engine/command.h"

struct EngineState;

// Settings of the definition block: restored before it runs, kept by GameReset.
void resetTextPerRun(EngineState& s);
// The text window, the text flow and the log of a new game.
void resetTextPerGame(EngineState& s);

void installTextHooks(EngineState& s);

CommandList textWindowCommands();
CommandList textFlowCommands();
CommandList messageLogCommands();
