// Lines that mix single-byte characters (ASCII, half-width katakana) with
// two-byte ones: two single-byte characters share a cell, a lone one before
// a two-byte character or a wait takes a cell of its own, and a two-byte
// character is never split.
#include <gtest/gtest.h>

#include "text/text_output.h"
#include "text_test_support.h"

namespace {

// A line that starts with a letter is a command: the texts start otherwise.
std::string game(const std::string& body) { return "*define\ngame\n*start\ntextspeed 0\n" + body + "\nend\n"; }

struct MixedLineCase {
    const char* name;
    const char* body;    // the text, then `getcursorpos2 %0,%1` and `gettext $0`
    int clicks;          // for the waits in the text
    int lastColumn;      // the cell of the last glyph drawn
    int lastLine;
    const char* page;    // what `gettext` reads back
};

class MixedLines : public ::testing::TestWithParam<MixedLineCase> {};

TEST_P(MixedLines, GiveEachCharacterItsCell) {
    const auto& c = GetParam();
    TextRun run(game(std::string(c.body) + "\ngetcursorpos2 %0,%1\ngettext $0"),
                std::vector<std::string>(static_cast<size_t>(c.clicks), "click"));
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_FALSE(run.stalledKind);
    const auto& set = run.s.textWindow.settings;
    EXPECT_EQ(run.number(0), set.textLeft + c.lastColumn * set.pitchX);
    EXPECT_EQ(run.number(1), set.textTop + c.lastLine * set.pitchY);
    EXPECT_EQ(run.stringVariable(0), c.page);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MixedLines,
    ::testing::Values(
        MixedLineCase{"OneAsciiBeforeKanji", "あaいう", 0, 3, 0, "あaいう"},
        MixedLineCase{"TwoAsciiShareACell", "あabいう", 0, 3, 0, "あabいう"},
        MixedLineCase{"ThreeAscii", "いabcう", 0, 3, 0, "いabcう"},
        MixedLineCase{"OneKatakana", "ｱいう", 0, 2, 0, "ｱいう"},
        MixedLineCase{"TwoKatakana", "ｱｲいう", 0, 2, 0, "ｱｲいう"},
        MixedLineCase{"ThreeKatakanaBeforeKanji", "ｱｲｳい", 0, 2, 0, "ｱｲｳい"},
        MixedLineCase{"KatakanaAndAsciiPair", "ｱaいう", 0, 2, 0, "ｱaいう"},
        // The lone character at the end of a line of the window, and the
        // kanji after it at the start of the next.
        MixedLineCase{"AtTheWindowsLineEnd", "locate 21,0\nあaいう", 0, 1, 1, "あaいう"},
        // A text that ends with half a cell does not draw it.
        MixedLineCase{"LoneByteEndsTheText", "いうa", 0, 1, 0, "いう"},
        MixedLineCase{"EvenAsciiEndsTheText", "いうab", 0, 2, 0, "いうab"},
        // Across the waits: the character before a wait is not drawn as a
        // pair with it, and the one after it starts a cell.
        MixedLineCase{"OddAcrossAClickWait", "あa@bいう", 1, 4, 0, "あabいう"},
        MixedLineCase{"EvenAcrossAClickWait", "いab@cd", 1, 2, 0, "いabcd"},
        MixedLineCase{"OddAcrossAPageWait", "あa\\bい", 1, 1, 0, "bい"}),
    [](const auto& info) { return std::string(info.param.name); });

// A lone character draws as it would with a blank beside it in its cell.
TEST(MixedLines, ALoneCharacterIsDrawnAloneInItsCell) {
    for (const auto& [lone, padded] : {std::pair{"あaいう", "あa いう"}, std::pair{"ｱいう", "ｱ いう"},
                                       std::pair{"あa@bいう", "あa b いう"}}) {
        TextRun one(game(std::string("bg white,1\n") + lone), {"click"});
        one.play();
        TextRun two(game(std::string("bg white,1\n") + padded));
        two.play();
        ASSERT_FALSE(one.error || two.error);
        EXPECT_TRUE(one.s.surfaces.display.image.bits == two.s.surfaces.display.image.bits) << lone;
    }
}

TEST(MixedLines, UnitsNeverSwallowALeadByte) {
    struct Case {
        const char* text;
        size_t at;
        size_t bytes;
    } cases[] = {
        {"あa", 0, 2}, {"aあ", 0, 1}, {"ab", 0, 2}, {"a", 0, 0}, {"あ", 1, 0},
        {"a@", 0, 1}, {"a\\", 0, 1}, {"a#", 0, 2}, {"ｱｲ", 0, 2}, {"ｱい", 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(textUnitBytes(sjis(c.text), c.at), c.bytes) << c.text;
}

}  // namespace
