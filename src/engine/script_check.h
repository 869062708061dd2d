// `quillorn --check`: reads a game's script the way the interpreter does and
// reports what would fail when a player reaches it, without running it.
//
// Every statement goes through the same readers, label table, built-in
// command table and resource lookup as a run; a reader's script error is
// caught and becomes a finding instead of ending the program.  Arguments
// built at run time (string variables, expressions) are never guessed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct EngineState;

enum class Severity { Error, Warning };

struct CheckFinding {
    std::string file;  // the numbered file, or the scrambled file
    int line = 0;
    Severity severity = Severity::Error;
    std::string message;  // UTF-8
};

// Checks the script already loaded into S (script text, with the working
// directory at the game folder for the resource lookups).
std::vector<CheckFinding> checkLoadedScript(EngineState& s);

// Loads the game in GAME_DIR and prints its findings on stdout, one line
// each ("FILE:LINE: error: TEXT"), or as JSON lines.  Returns 0 with no
// errors, 1 with errors, 2 when the game cannot be loaded.
int runScriptCheck(const std::string& gameDir, bool json);

std::string formatFinding(const CheckFinding& finding, bool json);
