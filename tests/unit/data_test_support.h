// Plays a few lines of script as the game (between *start and `end`) for the
// data command tests, on a headless platform.
#pragma once

#include <memory>
#include <string>

#include "language_test_support.h"
#include "platform/platform.h"

struct DataRun {
    std::unique_ptr<platform::Platform> platform = platform::makeHeadlessPlatform({});
    std::unique_ptr<ScriptRun> run;
    std::optional<ScriptErrorRaised> error;

    // DEFINITIONS go into the definition block; LINES are the game; AFTER
    // follows the game's `end` (tags and labels the lines refer to).
    explicit DataRun(const std::string& lines, const std::string& definitions = "",
                     const std::string& after = "") {
        run = std::make_unique<ScriptRun>("*define\n" + definitions + "\ngame\n*start\n" + lines + "\nend\n" + after);
        run->s.platform = platform.get();
    }
    EngineState& state() { return run->s; }
    std::int32_t number(int n) { return run->s.variables.numbers[n]; }
    const std::string& text(int n) { return run->s.variables.strings[n]; }

    // Plays the whole script; the error text, or "no error".
    std::string play() {
        error = run->playAll();
        return describe(error);
    }
};

// The error that LINES stop with ("[caption] message"), or "no error".
inline std::string outcomeOf(const std::string& lines, const std::string& definitions = "") {
    DataRun run(lines, definitions);
    return run.play();
}
