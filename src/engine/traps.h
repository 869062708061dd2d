// The click and timer traps: a click or a timeout turns into a jump to the
// trap's label, tested at the top of every pass of the statement loop.
#pragma once

#include "engine/command.h"

struct EngineState;

// Jumps to the label of a trap that fires now (or remembers the firing of a
// stopped one).
void checkTraps(EngineState& s);

// True while a click trap waits for its click (effects leave the click flag up then).
bool clickTrapArmed(const EngineState& s);

// `trap`, `lr_trap`, `r_trap`, `lr_trap2`, `trap2`, `timertrap`, `lr_trap_value`.
CommandList trapCommands();
