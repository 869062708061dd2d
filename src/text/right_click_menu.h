// What the right button does in a wait, and the right-click menu drawn over
// the game screen with its actions (save, load, lookback, window erase,
// skip, reset, end).
#pragma once

#include <string_view>

#include "engine/command.h"

struct EngineState;

// CODE -1: the right button (or Escape) was used in a wait of KIND ('@',
// '\\' or 's'); a code >= 0 runs that menu action without the menu.  True
// when the wait is to end at once (the rgosub routine takes over).
bool rightClickAction(EngineState& s, int code, char kind = 0);

// Installs rightClickAction as the waits' right-click hook.
void installRightClickHooks(EngineState& s);

CommandList rightClickCommands();
