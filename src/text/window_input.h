// The window's handling of one input message: it sets the input flags that
// waits and traps read.
#pragma once

#include "platform/platform.h"

struct EngineState;

void handleInputEvent(EngineState& s, const platform::InputEvent& event);
