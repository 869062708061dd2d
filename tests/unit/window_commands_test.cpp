// The window commands' arguments and results, played in-process on the
// headless platform.
#include <gtest/gtest.h>

#include "data_test_support.h"
#include "platform/text_encoding.h"
#include "text/window_state.h"

namespace {

// Plays script lines in-process and compares what comes out with fixed expectations. Bad lines go
// one at a time through outcomeOf, which gives the error text to compare. Good lines go into a
// DataRun, which must play to "no error" before its number variables and engine state are read.
// The helper here makes the Shift-JIS bytes that a script holds for Japanese text.
std::string sjis(const std::string& utf8) { return platform::utf8ToSjis(utf8); }

// The name in a message can differ from the command typed: checkkey is reported as check and
// getwindowsize as getspsize. The texts are compared whole, so a change of wording in the
// interpreter shows up here.
TEST(WindowCommands, ArgumentErrorsNameTheCommand) {
    struct Case {
        const char* line;
        const char* outcome;
    } cases[] = {
        {"isdown $1", "[構文エラー] isdownの引数は数字変数です。"},
        {"ispage 3", "[構文エラー] ispageの引数は数字変数です。"},
        {"checkkey $1,\"a\"", "[構文エラー] checkの第一引数は数字変数です。"},
        {"getmousepos 1,%2", "[構文エラー] getmouseposの第一引数は数字変数です。"},
        {"getmousepos %1,$2", "[構文エラー] getmouseposの第ニ引数は数字変数です。"},
        {"getwindowsize %1,2", "[構文エラー] getspsizeの第ニ引数は数字変数です。"},
        {"clickpos %1,$2", "[構文エラー] clickposの第ニ引数は数字変数です。"},
        {"getjoypad %1,%2,%3,%4,%5,%6,%7,%8,%9,$10", "[構文エラー] getjoypadの第十引数は数字変数です。"},
        {"getjoypad %1,%2,%3,4,%5,%6,%7,%8,%9,%10", "[構文エラー] getjoypadの第四引数は数字変数です。"},
        {"isdown %4096", "[エラー] 変数番号が範囲外をさしています。"},
        {"mousecursor on", "[エラー] mousecursorのパラメータは、offかファイル名です。"},
        {"mousecursor \"nothere.cur\"", "[エラー] カーソルファイルが見つかりません。"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcomeOf(c.line), c.outcome) << c.line;
}

TEST(WindowCommands, ResultsOfTheQueries) {
    DataRun run(
        "getwindowsize %1,%2\nisfull %3\ngetjoypad %10,%11,%12,%13,%14,%15,%16,%17,%18,%19\n"
        "movemousecursor 12,34\ngetmousepos %4,%5\nclickclear\ncheckkey %6,\"\"\nisdown %7\nispage %8");
    // The joypad variables start at 5 so that the zeros expected below prove that getjoypad wrote
    // to all ten of them.
    for (int n = 10; n < 20; ++n) run.state().variables.numbers[n] = 5;
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.number(1), 640);
    EXPECT_EQ(run.number(2), 480);
    EXPECT_EQ(run.number(3), 0);
    for (int n = 10; n < 20; ++n) EXPECT_EQ(run.number(n), 0) << n;
    EXPECT_EQ(run.number(4), 12);
    EXPECT_EQ(run.number(5), 34);
    // After clickclear the stored click position is -1,-1, which no point on the screen can have.
    EXPECT_EQ(run.state().input.clickX, -1);
    EXPECT_EQ(run.state().input.clickY, -1);
    EXPECT_EQ(run.number(6), 0);
    EXPECT_EQ(run.number(7), 0);
    EXPECT_EQ(run.number(8), 0);
}

TEST(WindowCommands, SettingsOfTheDefinitionBlockAndTheButtonWaits) {
    DataRun run(
        "getcursor\ngetenter\ngetfunction\ngetinsert\ngetpage\ngetpageup\ngetskipoff\ngettab\ngetzxc\nspclclk\n"
        "escoutcursor 5,6\ngetmouseover 3,9\ncaption \"" + sjis("題名") + "\"",
        "ctrlalt\nusewheel\nuseescspc");
    ASSERT_EQ(run.play(), "no error");
    const WindowState& w = run.state().window;
    const ButtonWaitKeys& k = w.buttonKeys;
    EXPECT_TRUE(w.ctrlAlt);
    for (bool flag : {k.useWheel, k.useEscSpace, k.cursorKeys, k.enter, k.functionKeys, k.insert, k.page, k.pageUp,
                      k.skipOff, k.tab, k.zxc, k.spaceClicks, k.escOutCursor})
        EXPECT_TRUE(flag);
    EXPECT_EQ(k.escOutX, 5);
    EXPECT_EQ(k.escOutY, 6);
    EXPECT_EQ(k.hoverMin, 3);
    EXPECT_EQ(k.hoverMax, 9);
    // The script gave the caption in Shift-JIS, but the window state holds it in UTF-8.
    EXPECT_EQ(w.caption, "題名");
}

}  // namespace
