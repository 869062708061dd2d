#pragma once

#include "engine/command.h"

// mov, mov3..mov10, add, sub, mul, div, mod, inc, dec, getret.
CommandList dataCommands();
