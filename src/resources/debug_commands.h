// The script's debug commands (`createdebugwindow`, `debuglog`), the "d"
// key, and the variable setter that takes the version box's place in debug
// mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/command.h"

struct EngineState;

CommandList debugCommands();
void installDebugHooks(EngineState& s);

// The number an entry of the numeric input dialog stands for, read as atoi
// reads it; beyond 32 bits it saturates.
std::int32_t saturatingAtoi(std::string_view text);
// What the numeric input dialog accepts: digits with an optional leading '-'.
bool isNumericEntry(std::string_view text);
