#include "engine/startup_commands.h"

#include "engine/engine_state.h"
#include "engine/game_reset.h"
#include "engine/startup.h"

namespace {

void cmdGame(EngineState& s) {
    if (s.hooks.gameEntered) s.hooks.gameEntered(s);
    s.run.gameEntered = true;
}

void cmdDefinereset(EngineState& s) {
    if (s.hooks.stopAllSound) s.hooks.stopAllSound(s);
    // The global variables are written before the next cycle reads them
    // again, so that nothing stored since the last write is lost.
    if (s.hooks.writeGlobals) s.hooks.writeGlobals(s);
    s.run.restartRequested = true;
}

void cmdReset(EngineState& s) { gameReset(s); }

void cmdEnd(EngineState& s) {
    if (s.hooks.finalizeLayers) s.hooks.finalizeLayers(s);
    s.run.ended = true;
    throw ProgramEnd{kExitOk};
}

const CommandSpec kStartupCommands[] = {
    {"definereset", cmdDefinereset},
    {"end", cmdEnd},
    {"game", cmdGame},
    {"reset", cmdReset},
};

}  // namespace

CommandList startupCommands() { return kStartupCommands; }
