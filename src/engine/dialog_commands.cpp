// Message boxes through the platform: a real box, or in a headless run a
// printed line answered from the input file.
#include "engine/dialog_commands.h"

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "platform/platform.h"

namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;

// Reads the text and the caption and shows them.
MessageBoxAnswer showBox(EngineState& s, MessageBoxButtons buttons) {
    std::string text = readStringExpression(s);
    readComma(s);
    std::string caption = readStringExpression(s);
    return s.platform->messageBox(fromScript(caption), fromScript(text), buttons);
}

void cmdMesbox(EngineState& s) { showBox(s, MessageBoxButtons::Ok); }

// %v, text, caption: v = 1 for the affirmative button, else 0.
void askIntoVariable(EngineState& s, std::string_view message, MessageBoxButtons buttons, MessageBoxAnswer yes) {
    int variable = readNumberVariable(s, message);
    readComma(s);
    s.variables.numbers[variable] = showBox(s, buttons) == yes ? 1 : 0;
}

void cmdYesnobox(EngineState& s) {
    askIntoVariable(s, "yesnoboxの引数は数字変数です。", MessageBoxButtons::YesNo, MessageBoxAnswer::Yes);
}

void cmdOkcancelbox(EngineState& s) {
    askIntoVariable(s, "okcancelboxの引数は数字変数です。", MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok);
}

const CommandSpec kDialogCommands[] = {
    {"mesbox", cmdMesbox},
    {"yesnobox", cmdYesnobox},
    {"okcancelbox", cmdOkcancelbox},
};

}  // namespace

CommandList dialogCommands() { return kDialogCommands; }
