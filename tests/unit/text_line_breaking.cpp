// Line breaking: the kinsoku count on unit lists, the look-ahead's view of a
// text, and where whole texts break in the window.
#include <gtest/gtest.h>

#include "platform/text_encoding.h"
#include "text/kinsoku.h"
#include "text_test_support.h"

namespace {

std::vector<std::string> unitsOf(const std::string& utf8) {
    const std::string text = sjis(utf8);
    std::vector<std::string> units;
    for (size_t i = 0; i + 1 < text.size(); i += 2) units.push_back(text.substr(i, 2));
    return units;
}

TEST(Kinsoku, HoldCountsChainedRules) {
    struct Case {
        const char* units;
        int hold;
    };
    const Case cases[] = {
        {"あい", 0},        // nothing special: the plain wrap
        {"「あ", 1},        // an opening bracket may not end the line
        {"あ。", 1},        // a full stop may not begin one: the unit before it goes along
        {"「「あ", 2},      // two openers in a row
        {"あ」。", 2},      // closing bracket and full stop chain
        {"「あ」。い", 3},  // opener, then the chain of closers
        {"「", 0},          // fewer than two units: no rule applies
        {"", 0},
    };
    const KinsokuLists lists;
    for (const auto& c : cases) {
        const auto owned = unitsOf(c.units);
        std::vector<std::string_view> units(owned.begin(), owned.end());
        EXPECT_EQ(kinsokuHold(units, lists), c.hold) << c.units;
    }
}

TEST(Kinsoku, EmptyCannotStartListKeepsOnlyTheEndRule) {
    KinsokuLists lists;
    lists.cannotStart.clear();
    const auto owned = unitsOf("あ。");
    EXPECT_EQ(kinsokuHold({owned[0], owned[1]}, lists), 0);
}

TEST(Kinsoku, LookAheadPassesMarkupAndReadings) {
    const std::string text = sjis("あ@(漢/かん)#ff0000い{%1,2}う");
    std::vector<std::string> seen;
    for (auto u : lookAheadUnits(text, 0, false)) seen.push_back(platform::sjisToUtf8(u));
    EXPECT_EQ(seen, (std::vector<std::string>{"あ", "漢", "い", "う"}));
}

TEST(Kinsoku, CharacterListNeverMatchesAcrossCharacters) {
    // "、。" is 81 41 81 42: the bytes 41 81 must not count as a character.
    const std::string list = sjis("、。");
    EXPECT_TRUE(inCharacterList(list, sjis("。")));
    EXPECT_FALSE(inCharacterList(list, std::string("\x41\x81", 2)));
}

// Where a text of the default window (23 columns) breaks: the column and line
// after it, and what the log holds.
struct BreakCase {
    const char* name;
    const char* script;
    int column, line;
};

class TextBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(TextBreaks, EndsAtTheExpectedCell) {
    const BreakCase& c = GetParam();
    TextRun run(std::string("*define\ngame\n*start\n") + c.script + "\nend\n");
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.s.textFlow.column, c.column);
    EXPECT_EQ(run.s.textFlow.line, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Window, TextBreaks,
    // Each text ends with '/': the line ends there without a line feed.
    ::testing::Values(
        // 22 characters, then "（" in the last cell moves to the next line.
        BreakCase{"OpenerMovesDown", "textspeed 0:puttext \"ああああああああああああああああああああああ（い）/\"", 3, 1},
        // 22 characters and "い。": "い" would take the last cell and "。" begin a line.
        BreakCase{"StopPullsCharacterDown", "textspeed 0:puttext \"ああああああああああああああああああああああい。/\"", 2, 1},
        BreakCase{"KinsokuOff", "textspeed 0:kinsoku \"off\":puttext \"ああああああああああああああああああああああい。/\"", 1, 1},
        // Exactly 23 characters: the break after the last one.
        BreakCase{"FullLine", "textspeed 0:puttext \"あああああああああああああああああああああああ/\"", 0, 1},
        BreakCase{"Indent", "textspeed 0:indent 2:puttext \"ああああああああああああああああああああああああ/\"", 3, 1},
        BreakCase{"LineFeedAtTheEnd", "textspeed 0:puttext \"あい\"", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextBreaks, KinsokuOffBreaksBeforeTheStop) {
    TextRun run("*define\ngame\n*start\ntextspeed 0:kinsoku \"off\":puttext \"ああああああああああああああああああああああい。\"\ngettext $1\nend\n");
    run.play();
    ASSERT_FALSE(run.error);
    // The log keeps the characters, the break is not logged without an indent.
    EXPECT_EQ(run.stringVariable(1), "ああああああああああああああああああああああい。");
}

TEST(TextBreaks, IndentIsLoggedAfterAnAutomaticBreak) {
    TextRun run("*define\ngame\n*start\ntextspeed 0:indent 1:puttext \"ああああああああああああああああああああああああ\"\ngetlog $1,0\nend\n");
    run.play();
    ASSERT_FALSE(run.error);
    EXPECT_EQ(run.stringVariable(1), "あああああああああああああああああああああああ\n　あ\n");
}

TEST(TextBreaks, FullLastLineOverflowsTheWindow) {
    TextRun run("*define\ngame\n*start\ntextspeed 0:locate 0,15:puttext \"あああああああああああああああああああああああ\"\nend\n");
    run.play();
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->caption, "エラー");
    EXPECT_EQ(run.error->message, "文字が枠をはみ出してしまいました。");
}

}  // namespace
