#pragma once

#include "engine/command.h"

// len, mid, itoa, itoa2, atoi, split, splitnum.
CommandList stringCommands();
