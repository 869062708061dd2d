// The environment: other programs, the registry, the version, the debug
// switch file.  Programs start from an argument vector (processes.h), never
// through a shell.
#include "engine/system_commands.h"

#include <cstdio>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"
#include "graphics/bmp.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/text_encoding.h"
#include "text/event_loop.h"
#include "text/placeholder_picture.h"

namespace {

constexpr std::int32_t kVersion = 293;
constexpr char kDebugSwitchFile[] = "27182818";
constexpr std::uint32_t kWaitStepMs = 10;
// Between two looks at the window the program is waited for briefly, so that
// a run with the virtual clock does not spin while the program works.
constexpr std::uint32_t kExitPollMs = 1;

void reportNotStarted(std::string_view what, const std::string& name) {
    std::string utf8 = platform::sjisToUtf8(name);
    std::fprintf(stderr, "quillorn: cannot start %.*s %s\n", static_cast<int>(what.size()), what.data(), utf8.c_str());
}

void cmdShell(EngineState& s) {
    std::string target = readStringExpression(s);
    if (!platform::openWithDesktop(target)) reportNotStarted("the opener for", target);
}

// The wait ends when the program ends (or could not start).  The window's
// messages are handled meanwhile: a close asks the quit question, and a
// quit, reset or load request ends the wait (the program runs on).
void cmdWinexec(EngineState& s) {
    std::string commandLine = readStringExpression(s);
    readComma(s);
    bool wait = readIntegerExpression(s) != 0;
    if (s.hooks.beforeProgramRuns) s.hooks.beforeProgramRuns(s);
    auto program = platform::startProgram(platform::splitCommandLine(platform::sjisToUtf8(commandLine)));
    if (!program) {
        reportNotStarted("", commandLine);
        return;
    }
    if (!wait) return;
    while (!program->waitForExit(kExitPollMs))
        if (!waitUntil(s, s.platform->now() + kWaitStepMs)) return;
}

// There is no registry here: every key is one that cannot be opened, which
// reads as the empty string.
void cmdGetreg(EngineState& s) {
    int variable = readStringVariableByExpression(s, "getregの第一引数は文字変数です。");
    readComma(s);
    readStringExpression(s);  // the subkey
    readComma(s);
    readStringExpression(s);  // the value name
    s.variables.strings[variable].clear();
}

void cmdGetversion(EngineState& s) {
    int variable = readNumberVariableByExpression(s, "getversionの第一引数は数字変数です。");
    s.variables.numbers[variable] = kVersion;
    clampAll(s.variables);
}

void cmdChkdbg(EngineState& s) {
    int variable = readNumberVariable(s, "chkdbgの第一引数は数字変数です。");
    s.variables.numbers[variable] = platform::fileExists(kDebugSwitchFile) ? 1 : 0;
}

// A picture that cannot be written is no error: the game only goes without
// its placeholder.
void cmdCreatedummy(EngineState& s) {
    const std::string name = readStringExpression(s);
    DibImage picture;
    if (!drawPlaceholderPicture(picture, name) || !writeBmpFile(picture, platform::resolveForWriting(name)))
        std::fprintf(stderr, "quillorn: cannot write %s\n", platform::sjisToUtf8(name).c_str());
}

const CommandSpec kSystemCommands[] = {
    {"shell", cmdShell},   {"winexec", cmdWinexec}, {"getreg", cmdGetreg},
    {"getversion", cmdGetversion}, {"chkdbg", cmdChkdbg}, {"createdummy", cmdCreatedummy},
};

}  // namespace

CommandList systemCommands() { return kSystemCommands; }
