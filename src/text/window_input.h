// The window procedure: what each message does to the window's state and to
// the input flags that waits and traps read.
#pragma once

#include "platform/platform.h"

struct EngineState;

void handleInputEvent(EngineState& s, const platform::InputEvent& event);
