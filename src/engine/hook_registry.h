#pragma once

struct EngineState;

// Every part that hooks into the engine installs its hooks here, once at start-up.
void installAllHooks(EngineState& s);
