// The script's own menu strip: `resetmenu`, `insertmenu`, `killmenu`,
// `deletemenu`, and the `menu_*` commands that post a menu command.
#pragma once

#include "engine/command.h"

CommandList menuCustomisationCommands();
