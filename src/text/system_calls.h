// The system functions a script (`systemcall`) or a plug-in asks for by
// name: the right-click menu's actions, the slot lists, skip, auto mode,
// full screen, reset and the window's end.
#pragma once

#include <string_view>

#include "engine/command.h"

struct EngineState;

// A plug-in's system call: "close", "end", "reset", "full", "window",
// "automode", "skip", "skipoff"; any other word shows
// "システムコールの文字列が不正です。" and does nothing.
void quilSystemCall(EngineState& s, std::string_view word);

CommandList systemCallCommands();
