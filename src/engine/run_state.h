#pragma once

// The run cycle's own flags.
struct RunState {
    bool restartRequested = false;  // `definereset`: the run cycle ends
    bool gameEntered = false;       // `game`: the definition pass ends
    bool systemScriptRun = false;
    bool ended = false;             // `end` or a confirmed quit: the process ends
    int exitStatus = 0;
    bool debugMode = false;         // the debug switch file was present
    bool cdFadeOff = false;         // "cdfadeoff" in config.txt
    long long statementBudget = 0;  // > 0: statements left before the run stops (fuzzing)
};

// Thrown to end the process from anywhere (`end`, a confirmed quit, a stalled
// headless wait); main() catches it after the shutdown path has run.
struct ProgramEnd {
    int status;
};
