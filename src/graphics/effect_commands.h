// The effect commands: `effect`, `windoweffect`, the speed and skip
// settings, the shakes and the flash-out.
#pragma once

#include "engine/command.h"

CommandList effectCommands();
