// for, next and break: how often the body runs, the counter afterwards, the
// scan for `next`, and the stack errors.
#include <climits>

#include "engine/dispatcher.h"
#include "engine/readers.h"
#include "language_test_support.h"

namespace {

// Plays small scripts with loops and checks which counter values the body saw, what the counter
// holds afterwards and whether the call stack is empty again. LoopRun does this in its
// constructor: it hooks the label visits, plays the script and keeps the error that ended it, and
// the tests then read its fields. The stack limit and damaged frames are tested by setting up the
// call stack by hand and dispatching a single command. These messages are shared by the error
// tables.
constexpr const char* kNextMismatch = "next文とfor文が正しく対応していません。";
constexpr const char* kBreakMismatch = "break文とfor文が正しく対応していません。";
constexpr const char* kBadFor = "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。";

// Plays GAME after *start and records %0 each time a label *body... is passed.
struct LoopRun {
    ScriptRun run;
    std::vector<std::int32_t> bodyValues;
    std::optional<ScriptErrorRaised> error;

    explicit LoopRun(const std::string& game) : run("*start\n" + game) {
        // The hook must be in place before play() runs. It captures this, so the object has to
        // stay where it was built for as long as the script can run.
        run.s.hooks.labelVisited = [this](EngineState& s, std::string_view label) {
            // Matching by prefix lets one script use *body1 and *body2 and have both counted.
            if (label.starts_with("body")) bodyValues.push_back(s.variables.numbers[0]);
        };
        error = run.play();
    }
    std::string message() const { return error ? error->message : "(no error)"; }
};

TEST(Loops, HowOftenTheBodyRuns) {
    struct Case {
        const char* header;
        std::vector<std::int32_t> bodyValues;
        std::int32_t after;
    };
    // The counter ends one step beyond the last value used: with step 4 up to 10 the body sees 1,
    // 5 and 9, and 13 remains. A loop that never starts keeps its first value. At the edge of the
    // range the stored value wraps: 2147483645 + 5 becomes INT_MIN + 2.
    const Case cases[] = {
        {"for %0=1 to 3", {1, 2, 3}, 4},
        {"for %0 = 1 to 1", {1}, 2},
        {"for %0=5 to 1", {}, 5},
        {"for %0=5 to 1 step -2", {5, 3, 1}, -1},
        {"for %0=1 to 10 step 4", {1, 5, 9}, 13},
        {"for %0=1 to 3 step 1+1", {1, 3}, 5},
        {"for %0=1-2 to [1]", {-1, 0, 1}, 2},
        // A counter that would pass the 32-bit range ends the loop.
        {"for %0=2147483646 to 2147483647", {2147483646, 2147483647}, INT_MIN},
        {"for %0=2147483640 to 2147483647 step 5", {2147483640, 2147483645}, INT_MIN + 2},
        {"for %0=-2147483647 to -2147483647-1 step -1", {-2147483647, INT_MIN}, INT_MAX},
    };
    for (const auto& c : cases) {
        LoopRun loop(std::string(c.header) + "\n*body\nnext\ngoto *done\n");
        EXPECT_EQ(loop.message(), "ラベル*doneは存在しません") << c.header;
        EXPECT_EQ(loop.bodyValues, c.bodyValues) << c.header;
        EXPECT_EQ(loop.run.s.variables.numbers[0], c.after) << c.header;
        // A finished loop must take its whole frame off the stack, and a loop that never ran must
        // not leave one.
        EXPECT_EQ(loop.run.s.callStack.depth, 0) << c.header;
    }
}

TEST(Loops, NestingBreakAndSkippedBodies) {
    struct Case {
        const char* game;
        size_t bodies;
        std::int32_t counter;
    };
    // The nested case passes the body 2 * 3 = 6 times, and %0 starts over on each outer pass,
    // ending at 4. A break keeps the counter where it was, so leaving at %0==3 gives 3. It ends
    // the innermost loop only: with the inner one on %1 broken off, %0 still runs to 3.
    const Case cases[] = {
        {"for %1=1 to 2\nfor %0=1 to 3\n*body\nnext\nnext\ngoto *done\n", 6, 4},
        // The skipped body holds a whole inner loop: the skip ends at the outer next.
        {"for %0=5 to 1\nfor %1=1 to 2\n*body1\nnext\n*body2\nnext\ngoto *done\n", 0, 5},
        {"for %0=5 to 1 : for %1=1 to 2 : next : next : goto *done\n*body\n", 0, 5},
        {"for %0=1 to 10\n*body\nif %0==3 break\nnext\ngoto *done\n", 3, 3},
        {"for %0=1 to 10\n*body\nif %0==2 break *done\nnext\n", 2, 2},
        {"for %0=1 to 10\n*body\nif %0==2 break : goto *wrong\nnext : goto *done\n", 2, 2},
        {"for %0=1 to 2\n*body\nfor %1=1 to 5\nif %1==2 break\nnext\nnext\ngoto *done\n", 2, 3},
        {"for %0=1 to 3\n*body\nnext\nnext2\n", 3, 4},  // stops with the illegal command
    };
    for (const auto& c : cases) {
        LoopRun loop(c.game);
        // One script ends on the illegal command next2 in place of *done. It shows that a longer
        // name beginning with next is not taken for the end of a loop.
        const bool done = loop.message() == "ラベル*doneは存在しません";
        EXPECT_TRUE(done || loop.message() == "不正な命令\"next2\"です。") << c.game << ": " << loop.message();
        EXPECT_EQ(loop.bodyValues.size(), c.bodies) << c.game;
        EXPECT_EQ(loop.run.s.variables.numbers[0], c.counter) << c.game;
        EXPECT_EQ(loop.run.s.callStack.depth, 0) << c.game;
    }
}

TEST(Loops, Errors) {
    struct Case {
        const char* game;
        const char* message;
    };
    // In the gosub cases the stack is not empty, but what lies on top is a return frame, which
    // neither next nor break may treat as a loop.
    const Case cases[] = {
        {"next\n", kNextMismatch},
        {"gosub *s\n*s\nnext\n", kNextMismatch},
        {"break\n", kBreakMismatch},
        {"gosub *s\n*s\nbreak\n", kBreakMismatch},
        {"for 0=1 to 3\n", kBadFor},
        {"for %0 1 to 3\n", kBadFor},
        {"for %0=1 too 3\n", kBadFor},
        {"for %0=1 to 3 stop 1\n", kBadFor},
        {"for %0=1\n", kBadFor},
        {"for %4096=1 to 2\n", "変数番号が範囲外をさしています。"},
        {"for %0=5 to 1\n", "ファイルの終端に達しました。"},  // no next: the scan ends at the end
    };
    for (const auto& c : cases) EXPECT_EQ(LoopRun(c.game).message(), c.message) << c.game;
}

TEST(Loops, StackLimitForFor) {
    // A loop frame takes four items: from 996 it fills the stack to 1000, and from 997 it would
    // need 1001 and is refused.
    for (int depth : {996, 997}) {
        ScriptRun run("for %0=1 to 2\n");
        run.s.callStack.depth = depth;
        // Puts the cursor behind the three letters of for.
        run.s.script.cursor = 3;
        auto error = errorOf([&] { dispatchCommand(run.s, "for"); });
        if (depth == 996) {
            EXPECT_FALSE(error) << describe(error);
            EXPECT_EQ(run.s.callStack.depth, 1000);
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->message, "for文のせいでスタックが溢れました。");
        }
    }
}

TEST(Loops, CorruptLoopFramesAreRefused) {
    struct Case {
        // Pushed in this order, so the last item ends up on top. The first is the number of the
        // counter variable and the last is the position of the body, stored negative. A negative
        // item on top is therefore not enough to accept a frame; its size, variable and position
        // are checked as well.
        std::vector<std::int32_t> frame;
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {{-3}, "next", kNextMismatch},                       // too short for a loop frame
        {{5000, 3, 1, -2}, "next", kNextMismatch},           // no such variable
        {{0, 3, 1, -(1 << 30)}, "next", kNextMismatch},      // body outside the script
        {{0, 3, 1, -(1 << 30)}, "break", kBreakMismatch},
    };
    for (const auto& c : cases) {
        ScriptRun run(std::string(c.command) + "\n");
        for (std::int32_t item : c.frame) run.s.callStack.push(item);
        auto error = errorOf([&] {
            std::string name = readCommandName(run.s);
            dispatchCommand(run.s, name);
        });
        ASSERT_TRUE(error) << c.command;
        EXPECT_EQ(error->message, c.message);
    }
}

TEST(Loops, TheCounterIsClampedAfterEveryStore) {
    // %0 may not go below 0 nor above 100; %7 is out of its limits too and is
    // brought into them by the same store.
    ScriptRun run("*start\nfor %0=-5 to 2\n*body\nnext\ngoto *done\n");
    // The limits are written straight into the state before play(), so they already apply when for
    // stores its first value.
    auto& v = run.s.variables;
    v.lowerLimits[0] = 0;
    v.upperLimits[0] = 100;
    v.lowerLimits[7] = 1;
    v.upperLimits[7] = 2;
    v.numbers[7] = 50;
    // The limits were set without a command, so the flag is switched on by hand too.
    v.anyLimit = true;
    std::vector<std::int32_t> values;
    run.s.hooks.labelVisited = [&](EngineState& s, std::string_view label) {
        if (label == "body") values.push_back(s.variables.numbers[0]);
    };
    run.play();
    // The start value -5 is raised to 0 when it is stored, so the body runs for 0, 1 and 2.
    // Unclamped it would have run eight times, from -5 to 2.
    EXPECT_EQ(values, (std::vector<std::int32_t>{0, 1, 2}));
    // The loop never names %7, yet its 50 has come down to the upper limit of 2.
    EXPECT_EQ(v.numbers[7], 2);
}

}  // namespace
