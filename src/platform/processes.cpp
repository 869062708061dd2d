/*
 * Splits command lines into arguments, starts programs from argument vectors and sees that the
 * children are reaped. startProgram and openWithDesktop each settle what to run and end in
 * spawn(), which wraps the process id in a RunningProgram. That object carries the duty to reap:
 * waitForExit fulfils it, and otherwise the destructor hands the id to a detached thread.
 */
#include "platform/processes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/text_encoding.h"

extern char** environ;

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

size_t skipBlanksFrom(std::string_view line, size_t i) {
    while (i < line.size() && isBlank(line[i])) ++i;
    return i;
}

// The program name keeps its backslashes: they are folder separators there.
std::string takeProgramName(std::string_view line, size_t& i) {
    std::string name;
    if (line[i] == '"') {
        ++i;
        while (i < line.size() && line[i] != '"') name += line[i++];
        // Steps over the closing quote; without one the name runs to the end of the line.
        if (i < line.size()) ++i;
    } else {
        while (i < line.size() && !isBlank(line[i])) name += line[i++];
    }
    return name;
}

std::string takeArgument(std::string_view line, size_t& i) {
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
        char c = line[i];
        if (!quoted && isBlank(c)) break;
        if (c == '\\') {
            // The whole run is counted first, because its meaning hangs on what follows: three
            // backslashes before a quote give one backslash and a literal quote, three before a
            // letter stay three.
            size_t run = 0;
            while (i < line.size() && line[i] == '\\') ++run, ++i;
            bool beforeQuote = i < line.size() && line[i] == '"';
            arg.append(beforeQuote ? run / 2 : run, '\\');
            // After an even run the quote is left in place, and the next turn of the loop toggles
            // quoted with it.
            if (beforeQuote && run % 2 == 1) {
                arg += '"';
                ++i;
            }
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                arg += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        arg += c;
        ++i;
    }
    return arg;
}

// A name of the game folder runs that file (as the system the games were
// written for looks in the current folder first); other names go to PATH.
std::string programToRun(const std::string& name) {
    auto path = resolveExisting(name);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return name;
    std::string text = path->string();
    // posix_spawnp searches PATH for a name without a slash; the "./" makes it run the file that
    // was found.
    return path->is_relative() ? "./" + text : text;
}

void reapInBackground(int pid) {
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so it is taken up again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    size_t i = skipBlanksFrom(line, 0);
    if (i == line.size()) return args;
    args.push_back(takeProgramName(line, i));
    // takeArgument starts on a character that is not blank, so each turn moves forward. A lone
    // pair of quotes still yields an empty argument.
    for (i = skipBlanksFrom(line, i); i < line.size(); i = skipBlanksFrom(line, i)) args.push_back(takeArgument(line, i));
    return args;
}

RunningProgram::~RunningProgram() {
    if (pid_ > 0) reapInBackground(pid_);
}

bool RunningProgram::waitForExit(std::uint32_t ms) {
    if (pid_ <= 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        pid_t result = waitpid(pid_, &status, WNOHANG);
        if (result == pid_ || (result < 0 && errno != EINTR)) {
            // Forgetting the id keeps the destructor from waiting for a number that may by then
            // belong to another process. Errors other than EINTR count as ended too.
            pid_ = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

static std::optional<RunningProgram> spawn(std::vector<std::string> args) {
    std::vector<char*> pointers;
    // The pointers lead into the strings of args, which must stay untouched until the spawn call;
    // the list has to end in a null pointer.
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0].c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return std::nullopt;
    return RunningProgram(pid);
}

std::optional<RunningProgram> startProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return std::nullopt;
    std::vector<std::string> args = argv;
    args[0] = programToRun(argv[0]);
    return spawn(std::move(args));
}

std::string desktopOpener() {
    const char* configured = std::getenv("QUILLORN_OPENER");
    // A variable that is set but empty counts as unset.
    return configured && *configured ? configured : "xdg-open";
}

std::optional<RunningProgram> openWithDesktop(const std::string& target) {
    // The converted text is what an address is passed on as; a name that resolves to an existing
    // file is replaced by the path found.
    std::string argument = sjisToUtf8(target);
    std::error_code ec;
    if (auto path = resolveExisting(target); path && std::filesystem::exists(*path, ec))
        argument = path->is_relative() ? "./" + path->string() : path->string();
    // A target that looks like an option would be taken as one by the opener.
    if (!argument.empty() && argument[0] == '-') argument = "./" + argument;
    // The opener comes from PATH, never from the game folder.
    return spawn({desktopOpener(), argument});
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace platform
