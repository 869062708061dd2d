// gosub, return, noreturn, defsub user commands and getparam, and the checks
// on every frame taken from the CallStack.
#include "engine/dispatcher.h"
#include "engine/readers.h"
#include "language_test_support.h"

namespace {

// The tests compare message text exactly, so these strings tell apart checks that fail in similar
// ways. A reworded engine message has to be changed here too.
constexpr const char* kReturnMismatch = "returnとgosub文が正しく対応していません。";
constexpr const char* kReturnInsideFor =
    "おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。";
constexpr const char* kBadGetparam = "getparam指定が間違っています。";

// Turns both endings of a run into one string, so a table row can compare a clean end and an error
// in the same way.
std::string outcome(ScriptRun& run, const std::optional<ScriptErrorRaised>& error) {
    if (!error) return "(no error)";
    return error->message;
}

std::string playGame(const std::string& game) {
    ScriptRun run("*start\n" + game);
    return outcome(run, run.play());
}

TEST(Subroutines, GosubAndReturn) {
    struct Case {
        const char* game;
        const char* outcome;
    };
    // Most rows end in a jump to a label that does not exist, and the label named in the error
    // shows where control went. In the first row the error names `*back`, so `return` resumed
    // behind the `gosub`. With `return *elsewhere` the error names that label instead, so the
    // `goto *wrong` behind the `gosub` is skipped. `noreturn` drops the frame, which leaves the
    // `return` after it nothing to pop.
    const Case cases[] = {
        {"gosub *sub\ngoto *back\n*sub\nreturn\n", "ラベル*backは存在しません"},
        {"gosub *sub : goto *same_line\n*sub\nreturn\n", "ラベル*same_lineは存在しません"},
        {"gosub *sub\ngoto *back\n*sub\nreturn ;comment\n", "ラベル*backは存在しません"},
        {"gosub *sub\ngoto *wrong\n*sub\nreturn *elsewhere\n", "ラベル*elsewhereは存在しません"},
        {"gosub *sub\n*sub\nnoreturn\nreturn\n", kReturnMismatch},
        {"return\n", kReturnMismatch},
        {"noreturn\n", "noreturnとgosub文が正しく対応していません。"},
        {"for %0=1 to 2\nreturn\n", kReturnInsideFor},
        {"for %0=1 to 2\nreturn *out\n", kReturnInsideFor},
        {"for %0=1 to 2\nnoreturn\n", "noreturnとgosub文が正しく対応していません。"},
        {"*again\ngosub *again\n", "gosub文のせいでスタックが溢れました。"},
    };
    for (const auto& c : cases) EXPECT_EQ(playGame(c.game), c.outcome) << c.game;
}

TEST(Subroutines, AThousandFramesFitAndOneMoreOverflows) {
    ScriptRun run("*start\ngosub *sub\n*sub\n");
    // The command is dispatched by name, so the cursor must already stand behind the five letters
    // of `gosub`, where its label argument begins.
    run.s.script.cursor = run.offsetOf("gosub") + 5;
    // Setting the depth directly avoids 999 real calls. The next gosub fills the last place and
    // the one after it must fail.
    run.s.callStack.depth = 999;
    EXPECT_FALSE(errorOf([&] { dispatchCommand(run.s, "gosub"); }));
    EXPECT_EQ(run.s.callStack.depth, 1000);
    // The successful gosub moved the cursor to `*sub`, so it is put back on the argument before
    // the second try.
    run.s.script.cursor = run.offsetOf("gosub") + 5;
    auto error = errorOf([&] { dispatchCommand(run.s, "gosub"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->caption, "スタックエラー");
}

TEST(Subroutines, FramesOutsideTheScriptAreStackErrors) {
    struct Case {
        const char* command;
        std::int32_t top;
        const char* message;
    };
    // A top of 1 << 30 lies far behind the end of these one-line scripts and -20 lies before their
    // start. Using either as a text position would read outside the script, so the command must
    // raise its own error first.
    const Case cases[] = {
        {"return", 1 << 30, kReturnMismatch},
        {"getparam %0", 1 << 30, kBadGetparam},
        {"getparam %0", -20, kBadGetparam},  // a loop frame's top
    };
    for (const auto& c : cases) {
        ScriptRun run(std::string(c.command) + "\n");
        // The frame is pushed by hand because a real gosub would store a position inside the
        // script.
        run.s.callStack.push(c.top);
        auto error = errorOf([&] {
            // Reading the name also moves the cursor to the arguments, which is where the
            // dispatched command starts reading.
            std::string name = readCommandName(run.s);
            dispatchCommand(run.s, name);
        });
        ASSERT_TRUE(error) << c.command;
        EXPECT_EQ(error->message, c.message) << c.command;
    }
}

// A user command `mycmd` whose routine starts with PARAMS, called with ARGS;
// the routine ends with `return`, after which the caller jumps to *after.
std::optional<ScriptErrorRaised> callUserCommand(ScriptRun& run) {
    run.s.dispatch.inDefineBlock = true;
    return run.playAll();
}

// Builds a script in which `*after` is missing on purpose. The error naming it is the sign of
// success: the routine read its parameters, and `return` resumed behind the caller's arguments, at
// the colon.
std::string userCommandScript(const std::string& args, const std::string& params) {
    return "*define\ndefsub mycmd\ngame\n*start\nmycmd " + args + " : goto *after\n*mycmd\ngetparam " + params +
           "\nreturn\n";
}

TEST(Subroutines, GetparamReadsTheCallersArguments) {
    // An index of -1 in numberVariable or stringVariable means that the row has no result of that
    // kind to check.
    struct Case {
        const char* args;
        const char* params;
        int numberVariable;
        std::int32_t number;
        int stringVariable;
        const char* text;
    };
    // Arguments are full expressions: `1+2` arrives as 3 and `"a"+"b"` as `ab`. A bare label and a
    // quoted string both keep their star when they are stored in a string variable.
    const Case cases[] = {
        {"10,\"x\"", "%5,$3", 5, 10, 3, "x"},
        {"1+2 , \"a\"+\"b\"", "%0 , $0", 0, 3, 0, "ab"},
        {"%20", "i%1", 1, 20, -1, ""},       // the variable's number, not its value
        {"$7", "s%1", 1, 7, -1, ""},
        {"*somewhere", "$2", -1, 0, 2, "*somewhere"},
        {"\"*text\"", "$2", -1, 0, 2, "*text"},
    };
    for (const auto& c : cases) {
        ScriptRun run(userCommandScript(c.args, c.params));
        auto error = callUserCommand(run);
        ASSERT_TRUE(error) << c.args;
        EXPECT_EQ(error->message, "ラベル*afterは存在しません") << c.args << " " << c.params;
        if (c.numberVariable >= 0) {
            EXPECT_EQ(run.s.variables.numbers[c.numberVariable], c.number) << c.args;
        }
        if (c.stringVariable >= 0) {
            EXPECT_EQ(run.s.variables.strings[c.stringVariable], c.text) << c.args;
        }
        // The frame made by the user command must be gone after `return`, or repeated calls would
        // fill the stack.
        EXPECT_EQ(run.s.callStack.depth, 0);
    }
}

TEST(Subroutines, GetparamErrors) {
    struct Case {
        const char* args;
        const char* params;
        const char* message;
    };
    // The `%0,%1` row asks for two values where the caller gives only `5`, so the missing comma is
    // noticed in the caller's text. 4096 is the first variable number out of range.
    const Case cases[] = {
        {"5", "i%1", "数字変数があるべきところで数字変数がありません"},
        {"5", "s%1", "文字変数があるべきところで数字変数がありません"},
        {"5", "x", kBadGetparam},
        {"5", "i5", kBadGetparam},
        {"5", "%0,%1", "コンマが必要なところにコンマが有りません。"},
        {"5", "%4096", "変数番号が範囲外をさしています。"},
        {"5", "$4096", "文字列変数番号が範囲外です。"},
    };
    for (const auto& c : cases) {
        ScriptRun run(userCommandScript(c.args, c.params));
        auto error = callUserCommand(run);
        ASSERT_TRUE(error) << c.params;
        EXPECT_EQ(error->message, c.message) << c.params;
    }
    // Here the stack is empty, so there is no caller whose arguments could be read.
    EXPECT_EQ(playGame("getparam %0\n"), kBadGetparam);
}

TEST(Subroutines, DefsubNames) {
    // The mixed-case `MyCmd` is registered in lower case, and that spelling is used both for the
    // call and for the routine's label.
    ScriptRun run("*define\ndefsub MyCmd\ngame\n*start\nmycmd\n*mycmd\ngoto *in_routine\n");
    EXPECT_EQ(outcome(run, run.playAll()), "ラベル*in_routineは存在しません");
    EXPECT_EQ(run.s.dispatch.userCommands, std::vector<std::string>{"mycmd"});

    ScriptRun underscore("*define\ndefsub _mine\ngame\n*start\n");
    EXPECT_EQ(outcome(underscore, underscore.playAll()), "defsubサブルーチンの一文字目に_は使えません。");
}

}  // namespace
