// The text flow on the virtual clock: speeds and timed waits, click waits
// that a click during display must not pass, clickstr, skip and auto modes,
// the log with its numbering, limits and ruby, and the error texts.
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "test_folder.h"
#include "text_test_support.h"

namespace {

// Plays short generated scripts and checks where they end. game() wraps definitions and a body
// into a script, a TextRun takes it with a list of input steps, and play() drives it; the test
// then reads the error, the virtual clock, the stall state and the engine's text state. A stall is
// a wait left without input to end it, so tests use it to prove that a wait was really there.
// State or hooks that a test needs are set through afterReset, assigned before play().
std::string game(const std::string& definitions, const std::string& body) {
    // The definitions run straight into `game`, so they must be empty or end in a newline. The
    // body gets its newline here.
    return "*define\n" + definitions + "game\n*start\n" + body + "\nend\n";
}

struct TimingCase {
    const char* name;
    const char* body;
    std::vector<std::string> steps;
    // Virtual milliseconds, compared exactly; the run must also finish without a stall.
    std::uint32_t endsAt;
};

class TextTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TextTiming, EndsAtTheExpectedTime) {
    const auto& c = GetParam();
    // The three menu speeds differ so that a result shows which one was used: five characters in
    // 35 ms and three in 21 ms both mean the middle value, 7.
    TextRun run(game("defaultspeed 5,7,9\n", c.body), c.steps);
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_FALSE(run.stalledKind);
    EXPECT_EQ(run.now(), c.endsAt);
}

// The times add up per character. SpeedMarkup is 10 for the first and 2 * 20 for the rest, 50. In
// ClickEndsDelaysPastTheWaits the click at 20 ms makes the whole first line instant, and the two
// characters of the next line take 2 * 10 more, 40; its five clicks are that one and one for each
// of the four waits.
INSTANTIATE_TEST_SUITE_P(
    Speeds, TextTiming,
    ::testing::Values(
        TimingCase{"Instant", "textspeed 0\nあいうえお\\", {"click"}, 0},
        TimingCase{"TenPerCharacter", "textspeed 10\nあいうえお\\", {"click"}, 50},
        TimingCase{"SpeedMarkup", "textspeed 10\nあ!s20いう\\", {"click"}, 50},
        TimingCase{"MenuSpeed", "textspeed -1\nあいうえお\\", {"click"}, 35},
        TimingCase{"DefaultSpeedMarkup", "textspeed 10\n!sdあいう\\", {"click"}, 21},
        TimingCase{"WaitMarkup", "textspeed 0\nあ!w100い\\", {"click"}, 100},
        // A click ends a !d wait, but only once it arrives: it is no input wait.
        TimingCase{"DelayEndedByClick", "textspeed 0\nあ!d500い\\", {"after 40", "click", "click"}, 40},
        TimingCase{"WaitIgnoresClicks", "wait 300\ntextspeed 0\nあ\\", {"after 40", "click", "click"}, 300},
        TimingCase{"WaitEndedByEnter", "wait 5000", {"after 40", "key Return"}, 40},
        // A click during display shows the rest at once.
        TimingCase{"ClickEndsDelays", "textspeed 100\nあいうえお\\", {"after 150", "click", "click"}, 150},
        // For the rest of the text, past its waits; the next text has its delays.
        TimingCase{"ClickEndsDelaysPastTheWaits", "textspeed 10\nあいうえお@かき\\くけ@\nこさ\\",
                   {"after 20", "click", "click", "click", "click", "click"}, 40},
        // The skip key ends a clickable timed wait, not the other kind.
        TimingCase{"SkipKeyEndsDelay", "delay 500", {"after 40", "keydown Ctrl"}, 40},
        TimingCase{"SkipKeyEndsDelayMarkup", "textspeed 0\nあ!d500い\\", {"after 40", "keydown Ctrl"}, 40},
        TimingCase{"SkipKeyLeavesWait", "wait 500", {"after 40", "keydown Ctrl"}, 500}),
    [](const auto& info) { return std::string(info.param.name); });

// The text gosub records what each call's `ispage` said: 0 for the '@',
// 1 for the '\', and 0 again once outside the routine.
TEST(Ispage, TellsAPageWaitFromAClickWait) {
    // The routine moves %11 to %10 before it asks again, so after two calls %10 holds the answer
    // for the '@' and %11 the one for the '\'.
    TextRun run(game("textgosub *tg\n", "textspeed 0\nあ@い\\\nispage %12\nend\n*tg\nmov %10,%11\nispage %11\nreturn"),
                {"click", "click"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.number(10), 0);
    EXPECT_EQ(run.number(11), 1);
    EXPECT_EQ(run.number(12), 0);
}

// The click cursor steps through its cells on the virtual clock as in a
// window: three cells (red, green, blue) 160 ms apart, back and forth.  A
// wait that only its animation wakes still counts as stalled without input.
TEST(ClickCursor, AnimatesOnTheVirtualClock) {
    TestFolder folder;
    const Bgr red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0};
    // Three cells of 10 x 10 side by side, matching the 3 and the 160 in the cursor's tag below.
    folder.write("cur.bmp", image_test::bmpFile(image_test::surface24(30, 10, [&](int x, int) {
                                                    return x < 10 ? red : x < 20 ? green : blue;
                                                }).image));
    const std::string body = "setcursor 0,\":c/3,160,2;cur.bmp\",0,0\ntextspeed 0\nあ@";
    // The shots fall at 100, 200, 400 and 500 ms. With a step every 160 ms the cells change at
    // 160, 320 and 480, so they show the first, second, third and again the second cell.
    TextRun run(game("", body), {"after 100", "shot a", "after 100", "shot b", "after 200", "shot c", "after 100",
                                 "shot d", "click"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_FALSE(run.stalledKind);
    ASSERT_EQ(run.shots.size(), 4u);
    // The cursor stands one cell after the single character; 5 pixels further in and down is
    // inside its 10 x 10 picture.
    const int x = run.s.textWindow.settings.textLeft + run.s.textWindow.settings.pitchX + 5;
    const int y = run.s.textWindow.settings.textTop + 5;
    const std::vector<Bgr> seen{image_test::at(run.shots[0], x, y), image_test::at(run.shots[1], x, y),
                                image_test::at(run.shots[2], x, y), image_test::at(run.shots[3], x, y)};
    EXPECT_EQ(seen, (std::vector<Bgr>{red, green, blue, green}));

    // The same script without input: the animation keeps waking the wait, yet the run must end as
    // stalled instead of going on forever.
    TextRun stalled(game("", body));
    stalled.play();
    EXPECT_EQ(stalled.stalledKind.value_or(""), "click");
}

// A click wait that has lasted a second writes the persistent data, once.
TEST(ClickWaits, WriteThePersistentDataOnceASecondHasPassed) {
    // 2500 ms is more than two seconds, so a write repeated every second would be counted twice
    // and fail.
    for (const auto& [after, writes] : {std::pair{"after 500", 0}, std::pair{"after 2500", 1}}) {
        TextRun run(game("", "textspeed 0\nあ@"), {after, "click"});
        std::vector<std::uint32_t> at;
        run.afterReset = [&](EngineState& s) {
            s.hooks.writePersistent = [&](EngineState& state) { at.push_back(state.platform->now()); };
        };
        run.play();
        ASSERT_FALSE(run.error) << run.error->message;
        ASSERT_EQ(at.size(), static_cast<size_t>(writes)) << after;
        // Text at speed 0 takes no time, so the wait starts at 0 and the write is due at 1000,
        // well before the click.
        if (writes) EXPECT_EQ(at[0], 1000u);
    }
}

TEST(TextTiming, AfterCtrlaltTheSkipKeyIsCtrlWithAlt) {
    // Ctrl alone at 40 ms must leave the delay running; Alt at 80 ms ends it because Ctrl was not
    // released.
    TextRun run(game("ctrlalt\n", "delay 500"), {"after 40", "keydown Ctrl", "after 40", "keydown Alt"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.now(), 80u);
}

TEST(ClickWaits, AClickDuringDisplayDoesNotPassTheNextWait) {
    // The click at 20 ms completes the five characters, which would otherwise take 50 ms. No step
    // is left for the '@', so the run must stall there with only the text before it in the log.
    TextRun run(game("", "textspeed 10\nあいうえお@かき\\"), {"after 20", "click"});
    run.play();
    ASSERT_FALSE(run.error);
    ASSERT_TRUE(run.stalledKind);
    EXPECT_EQ(*run.stalledKind, "click");
    EXPECT_EQ(run.now(), 20u);
    EXPECT_EQ(platform::sjisToUtf8(run.s.messageLog.current), "あいうえお");
}

TEST(ClickWaits, ClickSkipPageSkipsWaitsUntilThePageEnds) {
    // One click falls in the display and one goes to each '\', three together. If the two '@'
    // waited as well, five would be needed.
    TextRun run(game("clickskippage\n", "textspeed 10\nあい@う@え\\お\\"), {"after 5", "click", "click", "click"});
    run.play();
    ASSERT_FALSE(run.error);
    EXPECT_FALSE(run.stalledKind) << "the '@' waits were skipped, each '\\' took one click";
}

// How many clicks a text needs: with one click fewer it stalls.
struct ClickCountCase {
    const char* name;
    const char* definitions;
    const char* body;
    // Must be at least 1: the test also runs with one click fewer, and a negative count would turn
    // into a huge vector size.
    int clicks;
};

class ClickCounts : public ::testing::TestWithParam<ClickCountCase> {};

TEST_P(ClickCounts, NeedsExactlyThatManyClicks) {
    const auto& c = GetParam();
    // The exact count must finish and one fewer must stall; the first run alone would also pass
    // with clicks to spare.
    for (int clicks : {c.clicks, c.clicks - 1}) {
        TextRun run(game(c.definitions, std::string("textspeed 0\n") + c.body), std::vector<std::string>(clicks, "click"));
        run.play();
        ASSERT_FALSE(run.error) << run.error->message;
        EXPECT_EQ(run.stalledKind.has_value(), clicks < c.clicks) << clicks << " clicks";
    }
}

// The '\' at the end of a text counts too. ClickStrPairWaitsOnce is one wait for the two "…" and
// one for the '\', 2; in UnderscoreSuppresses both the "。" and the '@' lose their wait, which
// leaves 1.
INSTANTIATE_TEST_SUITE_P(
    Waits, ClickCounts,
    ::testing::Values(ClickCountCase{"Marks", "", "あ@い@う\\", 3},
                      ClickCountCase{"ClickStr", "clickstr \"。\",0\n", "あ。い。う\\", 3},
                      ClickCountCase{"ClickStrPairWaitsOnce", "clickstr \"…\",0\n", "あ……い\\", 2},
                      ClickCountCase{"ClickStrBeforeMark", "clickstr \"。\",0\n", "あ。@い\\", 2},
                      ClickCountCase{"UnderscoreSuppresses", "clickstr \"。\",0\n", "あ_。い_@う\\", 1},
                      ClickCountCase{"ClickCommand", "", "click\nclick", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClickWaits, ClickStrOnTheLastLinesWaitsForThePage) {
    TextRun run(game("clickstr \"。\",1\n", "textspeed 0\nlocate 0,15\nあ。い/"), {"click"});
    run.play();
    ASSERT_FALSE(run.error);
    // The "。" on line 15 cleared the page: "い" went to the first cell.
    EXPECT_EQ(run.s.textFlow.line, 0);
    // One character past the start of the line: "い" took column 0.
    EXPECT_EQ(run.s.textFlow.column, 1);
    // Only the page that the "。" ended is committed; the one with "い" is still the current page.
    EXPECT_EQ(run.s.messageLog.committedCount(), 1);
}

TEST(SkipMode, SkipsWaitsAndStopsAtUnreadText) {
    // The first text is shown twice: %1 is 1 after the first pass, which jumps back, and 2 after
    // the second, which goes on to the last text.
    const std::string body = "textspeed 10\n*again\nあいう@えお\\\ninc %1\nif %1 < 2 goto *again\nかきく\\";
    // No input is given, so a wait that was not skipped would stall the run. The clock staying at
    // 0 shows that the character delays are skipped too.
    TextRun plain(game("", body));
    plain.afterReset = [](EngineState& s) { s.textFlow.skipMode = true; };
    plain.play();
    ASSERT_FALSE(plain.error);
    EXPECT_FALSE(plain.stalledKind) << "without a read-text record skipping never stops";
    EXPECT_EQ(plain.now(), 0u);

    // One click is not enough for the waits that remain once skip mode has ended, so the run
    // stalls.
    TextRun read(game("kidokuskip\n", body), {"click"});
    read.afterReset = [](EngineState& s) { s.textFlow.skipMode = true; };
    read.play();
    ASSERT_FALSE(read.error);
    EXPECT_FALSE(read.s.textFlow.skipMode);
    EXPECT_TRUE(read.stalledKind) << "unread text ended skip mode, its waits wait again";
}

TEST(AutoMode, WaitsItsTimeThenGoesOn) {
    struct Case {
        int time;
        std::uint32_t endsAt;
    };
    // Two waits in one text of five characters (ten bytes).
    for (const Case c : {Case{300, 600}, Case{-100, 500 + 500}}) {
        TextRun run(game("", "automode_time " + std::to_string(c.time) + "\ntextspeed 0\nあい@あい\\"));
        run.afterReset = [](EngineState& s) { s.textFlow.autoMode = true; };
        run.play();
        ASSERT_FALSE(run.error);
        ASSERT_FALSE(run.stalledKind);
        EXPECT_EQ(run.now(), c.endsAt) << c.time;
    }
}

TEST(MessageLog, PagesAreNumberedNewestFirstAndLimited) {
    // Three pages are finished and the fourth is still open. Page 1 is the newest finished one and
    // page 0 the open one; with a limit of 2 the oldest has been dropped, so page 3 reads as
    // empty.
    TextRun run(game("maxkaisoupage 2\n",
                     "textspeed 0\nいち\\\nに\\\nさん\\\nよん\ngetlog $1,1\ngetlog $2,2\ngetlog $3,3\ngetlog $4,0\n"
                     "checkpage %1,2\ncheckpage %2,3\ngettext $5"),
                {"click", "click", "click"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.stringVariable(1), "さん");
    EXPECT_EQ(run.stringVariable(2), "に");
    EXPECT_EQ(run.stringVariable(3), "");
    // The log keeps the line's newline, while gettext below returns the same text without it.
    EXPECT_EQ(run.stringVariable(4), "よん\n");
    EXPECT_EQ(run.number(1), 1);
    EXPECT_EQ(run.number(2), 0);
    EXPECT_EQ(run.stringVariable(5), "よん");
}

TEST(MessageLog, KeepsRubyAndTagsButNeverTheBackslash) {
    TextRun run(game("rubyon\n", "textspeed 0\n(漢字/かんじ)です\\\nソ\\\ngetlog $1,2\ngetlogtext $2,1\nlookbackflush\ncheckpage %1,1"),
                {"click", "click"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.stringVariable(1), "(漢字/かんじ)です");
    EXPECT_EQ(run.stringVariable(2), "ソ");  // its second byte is the '\' byte
    // The flush comes after both reads and leaves no page 1 to find.
    EXPECT_EQ(run.number(1), 0);
}

TEST(TextMarkup, BracesAssignAndColoursChange) {
    // The braces hold pairs of variable and value, a number and a string here. Two colour changes
    // follow, and the later one, from the table, must be what remains.
    TextRun run(game("", "textspeed 0\nあ{%3,-12,$4,かな}#ff8000い&7う/"));
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.number(3), -12);
    EXPECT_EQ(run.stringVariable(4), "かな");
    EXPECT_EQ(run.s.textWindow.textColour, 0u);  // colour table entry 7 is black by default
}

TEST(TextMarkup, TextButtonsRecordTheirCells) {
    // The second button has no number of its own and takes the one after the first, 6.
    TextRun run(game("", "textspeed 0\nあ<5ボタン>い<次>/\ngettextbtnstr $1,5\ngettextbtnstr $2,6"));
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_EQ(run.s.textFlow.textButtons.size(), 2u);
    const auto& first = run.s.textFlow.textButtons[0];
    EXPECT_EQ(first.left, 21 + 26);
    // The right edge is inclusive. After one character the button covers three cells of 26 pixels,
    // from 47 to 124, which is 78 pixels.
    EXPECT_EQ(first.right, 21 + 4 * 26 - 1);
    EXPECT_EQ(run.stringVariable(1), "ボタン");
    EXPECT_EQ(run.stringVariable(2), "次");
}

TEST(TextMarkup, UnterminatedMarkupStopsAtTheEnd) {
    // The texts break off inside ruby, a button, braces, a colour and a wait; reaching the end
    // must not raise an error.
    for (const char* text : {"あ(漢字/かん", "あ<1ボタン", "あ{%1,2", "あ#12", "あ!w"}) {
        TextRun run(game("", std::string("textspeed 0\nputtext \"") + text + "\""));
        run.play();
        // The message is streamed only when the expectation fails, so the error is dereferenced
        // only if there is one.
        EXPECT_FALSE(run.error) << text << ": " << run.error->message;
    }
}

struct ErrorCase {
    const char* name;
    const char* body;
    // Compared as well because it varies: OutsideWindow and Textmode have a full-width exclamation
    // mark, the other cases do not.
    const char* caption;
    const char* message;
};

class TextErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TextErrors, ReportTheirTexts) {
    const auto& c = GetParam();
    TextRun run(game("", c.body), {"click"});
    run.play();
    // Must be an ASSERT, since the lines below dereference the error.
    ASSERT_TRUE(run.error) << c.name;
    EXPECT_EQ(run.error->caption, c.caption);
    EXPECT_EQ(run.error->message, c.message);
}

// The values sit just past a limit where there is one to show: colour 256 of 0-255, cursor 2 of 0
// and 1. In OutsideWindow the text starts at 190 with characters 20 wide, so the first would reach
// 210 in a window that ends at 200.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextErrors,
    ::testing::Values(
        ErrorCase{"Setwindow", "setwindow 0,0,-1,5,20,20,0,0,0,0,0,#ffffff,0,0,639,479", "エラー",
                  "setwindowの縦横文字数指定が間違っています。"},
        ErrorCase{"OutsideWindow", "setwindow 190,0,20,5,20,20,0,0,0,0,0,#ffffff,0,0,200,200\nあ", "エラー！",
                  "文字がウィンドウからはみ出ました"},
        ErrorCase{"Textmode", "textmode 0\nあ", "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。"},
        ErrorCase{"Setcolor", "setcolor 256,#ffffff", "エラー", "setcolorの番号は0-255です"},
        ErrorCase{"Kinsoku", "kinsoku \"maybe\"", "エラー", "kinsoku命令にはonかoffを指定してください。"},
        ErrorCase{"Slash", "あ/い", "エラー", "表示文中の、/の次は改行文字でなければなりません。"},
        ErrorCase{"Braces", "あ{#1,2}", "エラー", "表示文中の{}の指定が間違っています。"},
        ErrorCase{"BraceNumber", "あ{%5000,2}", "エラー", "変数番号が範囲外をさしています。"},
        ErrorCase{"Cursor", "setcursor 2,\"a.bmp\",0,0", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
        ErrorCase{"RubyFace",
                  "rubyon 10,10,\"ああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああああ\"",
                  "エラー", "ルビフォント名が長すぎます。"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
