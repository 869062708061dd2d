// Conditions of `if` and `notif`: integer or string comparisons and the file
// and label log tests, chained with & or |.
#pragma once

#include "engine/command.h"

struct EngineState;

// Reads a condition chain at the cursor.  True when the rest of the line is to
// run: every condition passes in an & chain, at least one in a | chain.  A
// condition passes when it holds, or, with NEGATE (`notif`), when it does
// not.  An & chain stops reading at its first condition that does not pass.
bool readConditionChain(EngineState& s, bool negate);

// `if`, `notif`, `cmp`, `testfunc`.
CommandList conditionCommands();
