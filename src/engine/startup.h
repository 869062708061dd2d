// Start-up, the run cycles, and the way out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/session_options.h"

struct ProgramOptions {
    SessionOptions session;
    std::string gameDir = ".";
    std::string inputFile;
    std::string eventsFile;
    std::uint32_t clockStart = 0;
    // For fuzzing and tests: the script as text instead of the folder's
    // files, and a bound on the statements run (0: none).
    std::optional<std::string> scriptText;
    std::int64_t statementLimit = 0;
};

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitScriptError = 1;
constexpr int kExitRefused = 2;
constexpr int kExitStalled = 3;
// A stop signal N ends the program with 128 + N, as a shell reports it.
constexpr int kExitSignalBase = 128;

// Runs the game until it ends; returns the exit status.
int runProgram(const ProgramOptions& options);
