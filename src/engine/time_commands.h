#pragma once

#include "engine/command.h"
#include "platform/local_time.h"

struct EngineState;

// date, time, savetime, savetime2, resettimer, waittimer, gettimer.
CommandList timeCommands();

// The local date and time: the --fake-now value when one is given, so that
// a headless run sees the same day every time.
platform::LocalTime wallClock(const EngineState& s);
