// goto, tablegoto, jumpf, jumpb and skip.
#include "engine/dispatcher.h"
#include "engine/readers.h"
#include "language_test_support.h"

namespace {

// Plays from *start; the run ends at a jump to a missing label whose name is returned.
std::string missingLabelReached(const std::string& game) {
    // Labels that do not exist serve as end marks: the jump raises an error that carries the name,
    // so no hook is needed to see where the run went.
    ScriptRun run("*start\n" + game);
    auto error = run.play();
    if (!error) return "(no error)";
    const std::string prefix = "ラベル*";
    const std::string suffix = "は存在しません";
    // rfind() with position 0 tests the start of the message only. A different error is returned
    // in full, which makes a failed comparison show its cause.
    if (error->message.rfind(prefix, 0) != 0) return describe(error);
    // Positions and sizes are both in bytes, so the multibyte text around the name is cut
    // correctly.
    return error->message.substr(prefix.size(), error->message.size() - prefix.size() - suffix.size());
}

// Returns the message unshortened, for the cases where the error itself is the result under test.
std::string errorMessageOf(const std::string& game) {
    ScriptRun run("*start\n" + game);
    auto error = run.play();
    return error ? error->message : "(no error)";
}

TEST(Jumps, GotoAndTablegoto) {
    struct Case {
        const char* game;
        const char* reached;
    };
    // The index counts from 0, so 2 picks *c out of three labels. It may be an expression: 1+0
    // picks *b.
    const Case cases[] = {
        {"goto *TARGET\n*target\ngoto *reached\n", "reached"},  // labels ignore case
        {"goto \"*tar\"+\"get\"\n*target\ngoto *reached\n", "reached"},
        {"tablegoto 0,*a,*b,*c\n", "a"},
        {"tablegoto 2,*a,*b,*c\n", "c"},
        {"tablegoto 1+0 , *a , *b , *c\n", "b"},
        {"tablegoto -5,*a,*b\n", "a"},  // negative selects the first
    };
    for (const auto& c : cases) EXPECT_EQ(missingLabelReached(c.game), c.reached) << c.game;
}

TEST(Jumps, TablegotoListMustHoldTheLabel) {
    // Index 3 asks for a fourth label. The reader has passed *c and looks for another comma, which
    // is the error reported.
    EXPECT_EQ(errorMessageOf("tablegoto 3,*a,*b,*c\n"), "コンマが必要なところにコンマが有りません。");
    // The list ends with its line: the *b on the following line does not count as the label after
    // the comma.
    EXPECT_EQ(errorMessageOf("tablegoto 1,*a,\n*b\n"), "ラベル名が来るべきところにラベル名が来ませんでした。");
}

TEST(Jumps, JumpfAndJumpbFindTildeCharacters) {
    struct Case {
        const char* game;
        const char* reached;
    };
    // The statement right behind the tilde is a goto, so the name reached tells which tilde was
    // chosen. Searching backward, jumpb takes the closest one: *nearest wins over *wrong, which
    // stands a line higher.
    const Case cases[] = {
        {"jumpf\ngoto *skipped\n~goto *found\n", "found"},
        {"jumpf ~goto *own_byte\n", "own_byte"},
        // 0x83 0x7E is one two-byte character: its second byte is no '~'.
        {"jumpf\n;\x83\x7e goto *skipped\n~goto *found\n", "found"},
        {"jumpf\n\x83\x7e~goto *after_char\n", "after_char"},
        {"goto *fwd\n~goto *found\n*fwd\n;\x83\x7e\njumpb\n", "found"},
        {"goto *fwd\n~goto *wrong\n~goto *nearest\n*fwd\njumpb\n", "nearest"},
        {"goto *fwd\nab~goto *mid_line\n*fwd\njumpb\n", "mid_line"},
    };
    for (const auto& c : cases) EXPECT_EQ(missingLabelReached(c.game), c.reached) << c.game;
}

TEST(Jumps, JumpfAndJumpbWithoutTilde) {
    // The only 0x7E byte in either script is the second half of a two-byte character, so both
    // searches must come back empty.
    EXPECT_EQ(errorMessageOf("jumpf\n;\x83\x7e\n"), "jumpf命令が~を見つけられませんでした。");
    EXPECT_EQ(errorMessageOf(";\x83\x7e\njumpb\n"), "jumpb命令が~を見つけられませんでした。");
}

// The number of the line the next statement starts on, after `skip ARG`
// standing on line 4 of l1 .. l6.
int lineAfterSkip(const std::string& argument, std::optional<ScriptErrorRaised>* error = nullptr) {
    ScriptRun run("l1\nl2\n\nskip " + argument + "\nl5\nl6\n");
    // The cursor goes behind the four letters of skip, where the command expects its argument.
    run.s.script.cursor = run.offsetOf("skip") + 4;
    auto raised = errorOf([&] { dispatchCommand(run.s, "skip"); });
    if (error) *error = raised;
    // Lines count from 1, so 0 cannot be mistaken for a real result.
    if (raised) return 0;
    int at = run.s.script.cursor;
    if (run.s.script.at(at) == '\n') ++at;  // the statement loop steps over it
    int line = 1;
    for (int i = 0; i < at; ++i) line += run.s.script.at(i) == '\n';
    return line;
}

TEST(Jumps, SkipMovesByLines) {
    struct Case {
        const char* argument;
        int line;
    };
    const Case cases[] = {
        {"1", 5}, {"2", 6}, {"0", 5}, {"-1", 3},  // line 3 is empty and counts
        {"-2", 2}, {"3-4", 3},
    };
    for (const auto& c : cases) {
        std::optional<ScriptErrorRaised> error;
        EXPECT_EQ(lineAfterSkip(c.argument, &error), c.line) << c.argument << " " << describe(error);
    }
}

TEST(Jumps, SkipZeroContinuesOnTheSameLine) {
    EXPECT_EQ(missingLabelReached("skip 0 : goto *same_line\ngoto *next_line\n"), "same_line");
    EXPECT_EQ(missingLabelReached("skip 1 : goto *same_line\ngoto *next_line\n"), "next_line");
    EXPECT_EQ(missingLabelReached("goto *a\ngoto *up\n*a\nskip -2\n"), "up");
}

TEST(Jumps, SkipOutOfTheScript) {
    for (const char* argument : {"-3", "-2147483647-1", "2147483647"}) {
        std::optional<ScriptErrorRaised> error;
        lineAfterSkip(argument, &error);
        ASSERT_TRUE(error) << argument;
        EXPECT_EQ(error->caption, "構文エラー");
        EXPECT_EQ(error->message, "SKIPがスクリプトの範囲を飛び出しました。") << argument;
    }
}

}  // namespace
