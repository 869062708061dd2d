#pragma once

#include "engine/command.h"

// savepoint, savegame, savegame2, loadgame, savedir, filelog, labellog.
CommandList saveCommands();
