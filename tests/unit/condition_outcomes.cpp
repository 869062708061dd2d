// Conditions of if / notif, the line skip, cmp and testfunc.
#include "engine/conditions.h"
#include "engine/dispatcher.h"
#include "engine/readers.h"
#include "language_test_support.h"

namespace {

// %0 = 5, %1 = 3, $0 = "abc", $1 = "abd"; "seen.bmp" is in the file log and
// *seen in the label log.
void prepare(ScriptRun& run) {
    auto& v = run.s.variables;
    v.numbers[0] = 5;
    v.numbers[1] = 3;
    v.strings[0] = "abc";
    v.strings[1] = "abd";
    // Both log hooks are replaced by a plain comparison, so the outcome of fchk and lchk depends
    // on the name alone. The label arrives without its star: `lchk *seen` has to match "seen".
    run.s.hooks.fileInLog = [](EngineState&, std::string_view f) { return f == "seen.bmp"; };
    run.s.hooks.labelInLog = [](EngineState&, std::string_view l) { return l == "seen"; };
    // Reading starts at the first byte of the text, so the condition must stand there without the
    // word if or notif in front.
    run.s.script.cursor = 0;
}

// Two separate results are needed because notif is not the opposite of if. It negates each
// condition and then joins them: for `%0==5 & %1==1` the first holds and the second does not, so
// if fails on the second and notif fails on the first, and neither runs the line.
struct OutcomeCase {
    const char* condition;
    bool ifRuns;     // the rest of the line runs under if
    bool notifRuns;  // ... under notif
};

TEST(ConditionOutcomes, TableOfChains) {
    const OutcomeCase cases[] = {
        {"%0==5", true, false},
        {"%0=5", true, false},
        {"%0!=5", false, true},
        {"%0<>5", false, true},
        {"%0>4", true, false},
        {"%0>=5", true, false},
        {"%0<5", false, true},
        {"%0<=5", true, false},
        {"(%0)==5", true, false},
        {"%0+1 == 2*3", true, false},
        {"-1<0", true, false},
        {"%0>=10 && %1<5", false, false},  // notif: the second does not pass
        {"%0>=5 && %1<5", true, false},
        {"%0==5 & %1==3 & 1==1", true, false},
        {"%0==1 & %1==1", false, true},
        {"%0==5 & %1==1", false, false},  // notif: the first condition does not pass
        {"%0==1 | %0==5", true, true},     // notif: one condition is false, so it runs
        {"%0==1 || %0==2", false, true},
        {"%0==5 | %1==3", true, false},
        {"$0==\"abc\"", true, false},
        {"$0<$1", true, false},
        {"$0>=$1", false, true},
        {"\"ab\"<\"abc\"", true, false},             // a prefix is smaller
        {"\"\x82\xa0\">\"z\"", true, false},         // bytes compare unsigned
        {"$0+\"d\"==\"abcd\"", true, false},
        {"$0 != \"abc\"", false, true},
        {"fchk \"seen.bmp\"", true, false},
        {"fchk \"other.bmp\"", false, true},
        {"lchk *seen", true, false},
        {"lchk *other", false, true},
        {"fchk \"seen.bmp\" & %0==5", true, false},
    };
    for (const auto& c : cases) {
        for (bool negate : {false, true}) {
            // Reading moves the cursor, so each of the two passes gets a script and state of its
            // own. The trailing word gives the chain something to stop in front of.
            ScriptRun run(std::string(c.condition) + " rest\n");
            prepare(run);
            bool runs = false;
            // The result is carried out through `runs` because errorOf() returns the raised error;
            // the value means something only after the assertion that nothing was raised.
            auto error = errorOf([&] { runs = readConditionChain(run.s, negate); });
            ASSERT_FALSE(error) << c.condition << ": " << describe(error);
            EXPECT_EQ(runs, negate ? c.notifRuns : c.ifRuns) << c.condition << (negate ? " (notif)" : " (if)");
        }
    }
}

TEST(ConditionOutcomes, AndStopsAtTheFirstFailureWhileOrReadsEverything) {
    // %4096 is out of range: reading it would be an error.
    ScriptRun stops("%0==1 && %4096==0\n");
    prepare(stops);
    // Two checks in one: the inner one wants the chain to fail, the outer one wants no error. %0
    // is 5, so `%0==1` fails and the reader stops before it gets to %4096.
    EXPECT_FALSE(errorOf([&] { EXPECT_FALSE(readConditionChain(stops.s, false)); }));

    ScriptRun readsAll("%0==5 | %4096==0\n");
    prepare(readsAll);
    // `%0==5` already decides an or chain, yet the second condition is still read and its bad
    // variable number raises the error. A change that stops early here would hide such errors in
    // scripts.
    auto error = errorOf([&] { readConditionChain(readsAll.s, false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "変数番号が範囲外をさしています。");
}

// The blank after the chain is consumed too, so the next statement can be read straight from the
// cursor.
TEST(ConditionOutcomes, CursorStandsAfterTheChain) {
    ScriptRun run("%0==5 && $0==\"abc\" goto *x\n");
    prepare(run);
    EXPECT_TRUE(readConditionChain(run.s, false));
    EXPECT_EQ(run.rest(), "goto *x\n");
}

// The first field holds a bare condition in the tables for conditions, but a whole command with
// its name in the table for cmp and testfunc.
struct ErrorCase {
    const char* condition;
    const char* message;
};

TEST(ConditionOutcomes, TableOfErrors) {
    // In the mixed chain that begins with &, both leading conditions hold (%0 is 5, %1 is 3). That
    // matters: a failed one would end the reading before the | is met, and no error would come.
    const ErrorCase cases[] = {
        {"%0 ! 5", "if条件式が間違っています。"},   // a lone '!' names no comparison
        {"%0 !", "if条件式が間違っています。"},
        {"%0 5", "if条件式が間違っています。"},
        {"%0", "if条件式が間違っています。"},
        {"foo==1", "if条件式が間違っています。"},   // 'f' must start fchk
        {"lx==1", "if条件式が間違っています。"},    // 'l' must start lchk
        {"$0==1", "文字列が来るべきところに文字列がありません。"},
        {"%0==5 & %1==3 | 1==1", "&と|は混在させないでください。"},
        {"%0==5 | %1==3 & 1==1", "&と|は混在させないでください。"},
        {"%0==1 | %1==3 && 1==1", "&と|は混在させないでください。"},
        {"lchk seen", "ラベル名が来るべきところにラベル名が来ませんでした。"},
    };
    for (const auto& c : cases) {
        ScriptRun run(std::string(c.condition) + "\n");
        prepare(run);
        auto error = errorOf([&] { readConditionChain(run.s, false); });
        ASSERT_TRUE(error) << c.condition;
        EXPECT_EQ(error->message, c.message) << c.condition;
    }
}

TEST(ConditionOutcomes, LogTestsAreRefusedInTheDefinitionBlock) {
    const ErrorCase cases[] = {
        {"fchk \"a\"", "fchk条件式は、定義ブロックでは使えません。"},
        {"lchk *a", "lchk条件式は、定義ブロックでは使えません。"},
    };
    for (const auto& c : cases) {
        ScriptRun run(std::string(c.condition) + "\n");
        prepare(run);
        // prepare() has installed both log hooks, so the refusal comes from this flag and not from
        // a log that cannot be asked.
        run.s.dispatch.inDefineBlock = true;
        auto error = errorOf([&] { readConditionChain(run.s, false); });
        ASSERT_TRUE(error) << c.condition;
        EXPECT_EQ(error->message, c.message);
    }
}

// The line ends at the newline and not at a colon. In the first case the failed condition passes
// over both gotos, *wrong and *wrong2, and the run continues on the second line. A failed inner if
// skips in the same way as an outer one.
TEST(ConditionOutcomes, AFailedConditionSkipsTheWholePhysicalLine) {
    struct Case {
        const char* line;
        const char* reached;  // the missing label the run stops at
    };
    const Case cases[] = {
        {"if 1==0 goto *wrong : goto *wrong2\ngoto *next_line\n", "next_line"},
        {"if 1==1 goto *taken : goto *wrong\n", "taken"},
        {"notif 1==1 goto *wrong\ngoto *next_line\n", "next_line"},
        {"notif 1==0 : goto *taken\n", "taken"},
        {"if 1==1 if 2==2 goto *both\n", "both"},
        {"if 1==1 if 2==3 goto *wrong\ngoto *next_line\n", "next_line"},
    };
    for (const auto& c : cases) {
        // The labels in the table do not exist, so the run stops at the first jump it really takes
        // and the error message names the path that was chosen.
        ScriptRun run(std::string("*start\n") + c.line);
        auto error = run.play();
        ASSERT_TRUE(error) << c.line;
        EXPECT_EQ(error->message, std::string("ラベル*") + c.reached + "は存在しません") << c.line;
    }
}

TEST(ConditionOutcomes, ASkipAtTheLastLineStopsAtTheEnd) {
    EngineState s;
    const char text[] = "if 1==0 goto *x";
    // sizeof counts the closing zero, so the buffer gets 16 bytes while the script length is 15.
    // The zero stays in the buffer but is not part of the script.
    s.script.buffer.assign(text, text + sizeof text);
    s.script.length = sizeof text - 1;
    // dispatchCommand() is given the name separately and expects the cursor just behind it, here
    // after the two letters of if.
    s.script.cursor = 2;
    dispatchCommand(s, "if");
    // There is no newline to find, so the skip has to end on the length, 15, and must not run past
    // it.
    EXPECT_EQ(s.script.cursor, s.script.length);
}

TEST(ConditionCommands, CmpOrdersStringsByTheirBytes) {
    struct Case {
        const char* arguments;
        std::int32_t result;
    };
    const Case cases[] = {
        {"%0,\"a\",\"b\"", -1}, {"%0,\"b\",\"a\"", 1}, {"%0,\"a\",\"a\"", 0},
        {"%0,\"ab\",\"a\"", 1}, {"%0,\"\",\"a\"", -1}, {"%0 , $0+\"x\" , \"abcx\"", 0},
        {"%%1,\"\x82\xa0\",\"z\"", 1},  // into %3, the number held by %1
    };
    for (const auto& c : cases) {
        ScriptRun run(std::string(c.arguments) + "\n");
        prepare(run);
        // `%%1` is an indirect target: %1 holds 3, so the result lands in %3. The other cases
        // write to %0.
        const int target = c.arguments[1] == '%' ? 3 : 0;
        // The limits of the variable are not applied by cmp.
        run.s.variables.lowerLimits[target] = 0;
        // With both limits at 0, a clamp would turn a result of 1 or -1 into 0 and the cases with
        // unequal strings would fail.
        run.s.variables.upperLimits[target] = 0;
        run.s.variables.anyLimit = true;
        dispatchCommand(run.s, "cmp");
        EXPECT_EQ(run.s.variables.numbers[target], c.result) << c.arguments;
    }
}

TEST(ConditionCommands, CmpAndTestfuncErrors) {
    const ErrorCase cases[] = {
        {"cmp $0,\"a\",\"b\"", "cmpの第一引数は数字変数です。"},
        {"cmp %4096,\"a\",\"b\"", "変数番号が範囲外をさしています。"},
        {"cmp %0,\"a\" \"b\"", "コンマが必要なところにコンマが有りません。"},
        {"testfunc", "0 0"},
    };
    for (const auto& c : cases) {
        std::string text(c.message);
        ScriptRun run(std::string(c.condition) + "\n");
        auto error = errorOf([&] {
            // These texts include the command's name. Reading it first leaves the cursor at the
            // arguments, where dispatchCommand() needs it.
            std::string name = readCommandName(run.s);
            dispatchCommand(run.s, name);
        });
        ASSERT_TRUE(error) << c.condition;
        EXPECT_EQ(error->message, c.message) << c.condition;
    }
}

}  // namespace
