// In-process runs of script text for the language tests: load a script,
// read with the readers at a marked place, or play it from *start until
// `end`, an error or a bound on the statements.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/control_flow.h"
#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/run_state.h"
#include "engine/script_error.h"
#include "engine/statement_loop.h"

struct ScriptRun {
    EngineState s;

    explicit ScriptRun(const std::string& text) {
        loadScriptFromText(s.script, text);
        buildLabelTable(s);
        installControlFlowHooks(s);
    }

    // The offset of the first MARKER in the text.
    int offsetOf(const std::string& marker) const {
        std::string text(s.script.buffer.data(), static_cast<size_t>(s.script.length));
        size_t at = text.find(marker);
        EXPECT_NE(at, std::string::npos) << marker;
        return static_cast<int>(at);
    }
    // The text from the cursor to the end of its line, the line feed included.
    std::string rest() const {
        std::string text;
        for (int at = s.script.cursor; at < s.script.length; ++at) {
            text += s.script.at(at);
            if (s.script.at(at) == '\n') break;
        }
        return text;
    }

    // Runs the definition block (from *define to `game`), then the game.
    std::optional<ScriptErrorRaised> playAll(long long statementBound = 200000) {
        s.dispatch.inDefineBlock = true;
        try {
            executeLines(s, true);
        } catch (const ScriptErrorRaised& e) {
            return e;
        }
        return play(statementBound);
    }

    // Plays the game from *start; the error it stopped with, if any.
    // A run that neither ends nor fails within the bound is a test failure.
    std::optional<ScriptErrorRaised> play(long long statementBound = 200000) {
        s.dispatch.inDefineBlock = false;
        s.run.statementBudget = statementBound;
        jumpToLabel(s, "start");
        try {
            executeLines(s, false);
        } catch (const ScriptErrorRaised& e) {
            return e;
        } catch (const ProgramEnd&) {
            EXPECT_TRUE(s.run.ended) << "the statement bound was reached";
        }
        return std::nullopt;
    }
};

// The error FN stops with, or nothing.
inline std::optional<ScriptErrorRaised> errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ScriptErrorRaised& e) {
        return e;
    }
    return std::nullopt;
}

inline std::string describe(const std::optional<ScriptErrorRaised>& e) {
    return e ? "[" + e->caption + "] " + e->message : std::string("no error");
}
