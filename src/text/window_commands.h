// The commands of the window and its input: caption, full screen, the
// pointer, the key queries and the key settings of the button waits.
#pragma once

#include "engine/command.h"

CommandList windowCommands();

struct EngineState;

// Posts menu command ID as the menu would, with fifty 1 ms message pumps
// before and after it.
void postMenuCommand(EngineState& s, int id);
