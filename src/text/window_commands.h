// The commands of the window and its input: caption, full screen, the
// pointer, the key queries and the key settings of the button waits.
#pragma once

#include "engine/command.h"

CommandList windowCommands();
