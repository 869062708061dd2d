/*
 * Binds the script's saving commands to the code that does the work. Each handler reads its
 * arguments from the running script and passes them on or stores them in the saving state; the
 * table pairs handlers with command names.
 */
#include "resources/save_commands.h"

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/statement_loop.h"
#include "resources/save_files.h"
#include "resources/save_game.h"

namespace {

void cmdSavepoint(EngineState& s) { takeSavepoint(s); }

void cmdSavegame(EngineState& s) { writeSlot(s, readIntegerExpression(s)); }

void cmdSavegame2(EngineState& s) {
    // Read into a local first: C++ does not fix the order in which the arguments of one call are
    // evaluated, but the script's text must be consumed from left to right.
    const int slot = readIntegerExpression(s);
    readComma(s);
    writeSlot(s, slot, readStringExpression(s));
}

void cmdLoadgame(EngineState& s) { loadSlot(s, readIntegerExpression(s)); }

void cmdSavedir(EngineState& s) {
    auto folder = normalisedSaveFolder(readStringExpression(s));
    if (!folder) scriptError("エラー", "ディレクトリ名が長すぎます。");
    s.saving.saveFolder = *folder;
}

void cmdFilelog(EngineState& s) {
    s.saving.fileLog.on = true;
    readNameLog(s, true);
}

void cmdLabellog(EngineState& s) {
    s.saving.labelLog.on = true;
    readNameLog(s, false);
}

const CommandSpec kSaveCommands[] = {
    {"filelog", cmdFilelog},     {"labellog", cmdLabellog}, {"loadgame", cmdLoadgame}, {"savedir", cmdSavedir},
    {"savegame", cmdSavegame},   {"savegame2", cmdSavegame2}, {"savepoint", cmdSavepoint},
};

}  // namespace

CommandList saveCommands() { return kSaveCommands; }
