#pragma once

#include "engine/command.h"

// shell, winexec, getreg, getversion, chkdbg, createdummy.
CommandList systemCommands();
