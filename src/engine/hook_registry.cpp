// The one list of the parts that install hooks into the engine.
#include "engine/hook_registry.h"

#include "engine/control_flow.h"
#include "engine/control_flow.h"
#include "engine/engine_state.h"
#include "text/window_display.h"

void installAllHooks(EngineState& s) {
    installControlFlowHooks(s);
    installControlFlowHooks(s);
    installWindowHooks(s);
}
