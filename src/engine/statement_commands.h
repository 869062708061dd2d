#pragma once

#include "engine/command.h"

// The statement loop's own commands: save points and text-line modes, and
// the Lua registrations.
CommandList statementCommands();
