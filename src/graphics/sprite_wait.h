// `spwait`: waits until a sprite's cell animation completes a cycle, while
// the idle step animates it.
#pragma once

struct EngineState;

void cmdSpwait(EngineState& s);
