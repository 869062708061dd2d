// The lookback draws a page of the log as the text output drew it: the same
// cells, ruby and line breaks, in the lookback's colour; and `mode_kanade`
// keeps its buttons from hovering until the pointer moves.
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "test_folder.h"
#include "text_test_support.h"

namespace {

std::string game(const std::string& definitions, const std::string& body) {
    return "*define\n" + definitions + "game\n*start\n" + body + "\nend\n";
}

struct PageCase {
    const char* name;
    const char* settings;  // before the text
    const char* text;      // one page; its lines end with line feeds
};

class LookbackPage : public ::testing::TestWithParam<PageCase> {};

// The page in the lookback against the same page shown by the text output
// in the lookback's colour (its default, #FFFF40).
TEST_P(LookbackPage, LooksAsTheTextOutputDrewIt) {
    const auto& c = GetParam();
    const std::string start = std::string("bg white,1\ntextspeed 0\n") + c.settings;
    TextRun shown(game("", start + "textcolor #FFFF40\n" + c.text + "@"), {"shot a"});
    shown.play();
    TextRun lookback(game("", start + c.text + "\\\nあ@"), {"click", "wheel 1", "shot a", "click 100 200", "click"});
    lookback.play();
    ASSERT_FALSE(shown.error) << shown.error->message;
    ASSERT_FALSE(lookback.error) << lookback.error->message;
    ASSERT_EQ(shown.shots.size(), 1u);
    ASSERT_EQ(lookback.shots.size(), 1u);
    EXPECT_TRUE(shown.shots[0].image.bits == lookback.shots[0].image.bits);
}

// "「" at the end of a line goes down with the characters that may not
// start one; ruby longer than its base spreads the base.
constexpr const char* kBrokenLine = "(漢/かんじ)あいうえおかきくけこさしすせそたちつてと「ぬ」。";

INSTANTIATE_TEST_SUITE_P(
    RubyAndLineBreaking, LookbackPage,
    ::testing::Values(PageCase{"RubyAndKinsoku", "rubyon\n", kBrokenLine},
                      PageCase{"RubyOnlyWhereTheLineHasIt", "rubyon2\n", "あいう\n(字/じじじ)あ"},
                      PageCase{"TwoLinesAndTheWrap", "", "あいうえおかきくけこさしすせそたちつてとなにぬねの\nは「ひ」"},
                      PageCase{"Indent", "indent 2\n", "あいうえおかきくけこさしすせそたちつてとなにぬねの"},
                      PageCase{"KinsokuOff", "kinsoku \"off\"\n", kBrokenLine},
                      PageCase{"MixedWidths", "", "あaいabう"}),
    [](const auto& info) { return std::string(info.param.name); });

// After `rlookback` a right click or Escape in a click wait opens the
// lookback, which shows the last page in its own colour; without it they do
// nothing.
TEST(Rlookback, TheRightButtonOrEscapeOpensTheLookback) {
    for (const char* opener : {"rclick", "key Escape"})
        for (const bool rlookback : {false, true}) {
            TextRun run(game(rlookback ? "rlookback\n" : "", "textspeed 0\nあ\\\nい@"),
                        {"click", opener, "shot a", "click 100 200", "click"});
            run.play();
            ASSERT_FALSE(run.error) << run.error->message;
            ASSERT_EQ(run.shots.size(), 1u);
            int yellow = 0;  // the lookback's #FFFF40 over the grey window
            for (int y = 16; y < 42; ++y)
                for (int x = 21; x < 47; ++x) {
                    const Bgr p = image_test::at(run.shots[0], x, y);
                    yellow += p.red > 200 && p.blue < 120 ? 1 : 0;
                }
            EXPECT_EQ(yellow > 0, rlookback) << opener;
        }
}

// The up button under the pointer when the lookback opens, and after the
// pointer moves by one pixel: red is the On picture, blue the Off one.
TEST(LookbackKanade, HoverWaitsForThePointerToMove) {
    const Bgr red{0, 0, 255}, blue{255, 0, 0};
    for (const bool kanade : {false, true}) {
        TestFolder folder;
        folder.write("uon.bmp", image_test::bmpFile(image_test::solid24(20, 10, red).image));
        folder.write("uoff.bmp", image_test::bmpFile(image_test::solid24(20, 10, blue).image));
        TextRun run(game(std::string(kanade ? "mode_kanade\n" : "") +
                             "lookbackbutton \":c;uon.bmp\",\":c;uoff.bmp\",\":c;uon.bmp\",\":c;uoff.bmp\"\n",
                         "bg white,1\ntextspeed 0\nあ\ntextclear\nい\ntextclear\nう@"),
                    {"move 630 5", "wheel 1", "shot a", "move 631 5", "shot b", "click 100 200", "click"});
        run.play();
        ASSERT_FALSE(run.error) << run.error->message;
        ASSERT_EQ(run.shots.size(), 2u);
        EXPECT_EQ(image_test::at(run.shots[0], 630, 5), kanade ? blue : red) << kanade;
        EXPECT_EQ(image_test::at(run.shots[1], 630, 5), red) << kanade;
    }
}

}  // namespace
