// Starting other programs.  A program is always started directly from an
// argument vector, never through a shell, so no byte of a name or argument
// (';', '|', "$(...)") can make anything else run.  Every child is reaped:
// by the caller that waits for it, or else by a background reaper.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a command line the way programs on the system the games were
// written for split theirs:
//  - blanks (space, tab) separate arguments outside double quotes;
//  - the program name (the first argument) ends at the closing quote when it
//    starts with one, else at the first blank; backslashes in it are plain;
//  - in the other arguments 2n backslashes before a quote give n backslashes
//    and the quote opens or closes a quoted part; 2n+1 backslashes before a
//    quote give n backslashes and a literal quote; backslashes before
//    anything else are plain; "" inside a quoted part is a literal quote.
std::vector<std::string> splitCommandLine(std::string_view line);

// A started program that has not been reaped yet.
class RunningProgram {
public:
    explicit RunningProgram(int pid) : pid_(pid) {}
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    RunningProgram(RunningProgram&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    RunningProgram& operator=(RunningProgram&&) = delete;
    // A program still running is left to a background reaper.
    ~RunningProgram();

    // Waits at most MS milliseconds; true once the program has ended.
    bool waitForExit(std::uint32_t ms);

private:
    int pid_;  // -1: reaped or handed on
};

// Starts ARGV[0] with ARGV as its arguments.  A name that exists in the game
// folder (matched as files.h matches names) runs that file; any other name is
// searched in PATH.  Nothing when the program cannot be started.
std::optional<RunningProgram> startProgram(const std::vector<std::string>& argv);

// The desktop's opener: the program named by the environment variable
// QUILLORN_OPENER (one program name, no arguments), else "xdg-open".
std::string desktopOpener();

// The value of an environment variable; empty when it is not set.
std::string environmentValue(const char* name);

// Hands TARGET (a document of the game folder or an address, in the
// script's Shift-JIS like the names of files.h) to the desktop's opener
// without waiting.  Nothing when the opener cannot be started.
std::optional<RunningProgram> openWithDesktop(const std::string& target);

}  // namespace platform
