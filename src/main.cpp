// quillorn: plays a game folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/dispatcher.h"
#include "engine/script_check.h"
#include "engine/startup.h"
#include "platform/stop_signals.h"

namespace {

// Goes to stdout for --help and to stderr after a usage error.
const char kUsage[] =
    "usage: quillorn [options] [GAME_DIR]\n"
    "Plays the game in GAME_DIR (default: the current folder).\n"
    "\n"
    "  --headless            no window and no sound; a virtual clock from 0\n"
    "  --input FILE          input steps for a headless run (see README)\n"
    "  --events FILE         write a JSON-lines log of what happens\n"
    "  --seed N              seed of the random generator in a headless run (default 0)\n"
    "  --clock-start MS      start the virtual clock at MS\n"
    "  --fake-now \"YYYY-MM-DD HH:MM:SS\"  the wall clock of a headless run\n"
    "  --statement-limit N   end with status 0 after N passes of the statement loop\n"
    "  --audio-out FILE      write the whole mix of the run as a WAV file\n"
    "  --list-commands       print every built-in command with its group\n"
    "  --check               report the script's mistakes without playing it (see README)\n"
    "  --json                with --check: the findings as JSON lines\n"
    "  --help, --version\n";

// Accepts a decimal number that fills the whole text and fits 32 bits, so 4294967295 passes and
// 4294967296 doesn't. An empty text and "12x" fail too, as does "-1", which strtoull turns into a
// huge value. On failure out keeps its old value.
bool parseNumber(const char* text, std::uint32_t& out) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFFFull) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

void printBuiltin(const BuiltinInfo& info, void*) {
    // The names are printed by length, so they don't have to end in a null character.
    std::printf("%.*s %.*s %s\n", static_cast<int>(info.name.size()), info.name.data(),
                static_cast<int>(groupName(info.group).size()), groupName(info.group).data(),
                info.implemented ? "implemented" : "unimplemented");
}

// Returns the exit status 2, so that main() can print the message and leave in one statement.
int usageError(const char* message, const char* argument) {
    std::fprintf(stderr, "quillorn: %s%s\n%s", message, argument, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ProgramOptions options;
    bool haveDir = false;
    bool check = false;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Moves i on to the value, so the loop doesn't look at it again as an option. It takes
        // whatever comes next, even a text starting with two dashes, and gives null at the end of
        // the command line.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // --help, --version and --list-commands act as soon as they are reached, so a mistake
        // before them is still reported and anything after them is ignored.
        if (!std::strcmp(arg, "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!std::strcmp(arg, "--version")) {
            std::printf("quillorn %s\n", QUILLORN_VERSION);
            return 0;
        } else if (!std::strcmp(arg, "--list-commands")) {
            forEachBuiltin(printBuiltin, nullptr);
            return 0;
        } else if (!std::strcmp(arg, "--check")) {
            // Just noted here; the check runs after the loop, once the game folder is known and
            // the remaining arguments have been looked at.
            check = true;
        } else if (!std::strcmp(arg, "--json")) {
            json = true;
        } else if (!std::strcmp(arg, "--headless")) {
            options.session.headless = true;
        } else if (!std::strcmp(arg, "--input")) {
            const char* v = value();
            if (!v) return usageError("--input needs a file", "");
            options.inputFile = v;
        } else if (!std::strcmp(arg, "--events")) {
            const char* v = value();
            if (!v) return usageError("--events needs a file", "");
            options.eventsFile = v;
        } else if (!std::strcmp(arg, "--seed")) {
            const char* v = value();
            // The null test has to come first, since parseNumber() reads the text right away.
            if (!v || !parseNumber(v, options.session.seed)) return usageError("--seed needs a number", "");
        } else if (!std::strcmp(arg, "--clock-start")) {
            const char* v = value();
            if (!v || !parseNumber(v, options.clockStart)) return usageError("--clock-start needs a number", "");
        } else if (!std::strcmp(arg, "--statement-limit")) {
            const char* v = value();
            std::uint32_t limit = 0;
            if (!v || !parseNumber(v, limit)) return usageError("--statement-limit needs a number", "");
            // Set once the number has been parsed, so a bad value doesn't reach the options.
            options.statementLimit = limit;
        } else if (!std::strcmp(arg, "--audio-out")) {
            const char* v = value();
            if (!v) return usageError("--audio-out needs a file", "");
            options.session.audioOut = v;
        } else if (!std::strcmp(arg, "--fake-now")) {
            const char* v = value();
            if (!v) return usageError("--fake-now needs a date and time", "");
            options.session.fakeNow = v;
        } else if (arg[0] == '-' && arg[1] == '-') {
            // Two dashes are needed to count as an option; an argument such as "-x" is taken as
            // the game folder.
            return usageError("unknown option ", arg);
        } else if (!haveDir) {
            options.gameDir = arg;
            haveDir = true;
        } else {
            return usageError("more than one game folder: ", arg);
        }
    }
    // Leaves before the paths are changed and the stop signals installed, as neither matters
    // without a run. Without --check, json has no effect.
    if (check) return runScriptCheck(options.gameDir, json);
    // Relative paths of the command line are the caller's, not the game folder's.
    auto absolute = [](std::string& path) {
        // An empty path means the option wasn't given and has to stay empty. Started in /work,
        // "log.txt" becomes "/work/log.txt".
        if (!path.empty() && path[0] != '/') {
            // With a null buffer realpath() allocates the result, which has to be freed here. If
            // it fails, the path stays relative.
            char* cwd = ::realpath(".", nullptr);
            if (cwd) {
                path = std::string(cwd) + "/" + path;
                std::free(cwd);
            }
        }
    };
    // The game folder isn't converted, just the files named by options.
    absolute(options.inputFile);
    absolute(options.eventsFile);
    absolute(options.session.audioOut);
    // Only the program itself: the fuzzers and benchmarks that run games
    // in-process keep their own handling of these signals.
    platform::installStopSignals();
    return runProgram(options);
}
