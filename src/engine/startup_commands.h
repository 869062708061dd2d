#pragma once

#include "engine/command.h"

// `game`, `definereset`, `reset`, `end`.
CommandList startupCommands();
