// The text window over a recomposed scene: every command that rebuilds the
// screen lays the window's background and its text over the new scene, and
// `bg`, `ld`, `cl` and `tal` take the window away first only as
// `erasetextwindow` says.
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "text_test_support.h"

namespace {

using image_test::at;

// A black window over most of a 320 x 240 screen, text shown at once.
constexpr const char* kWindow = "setwindow 10,40,8,3,20,20,0,10,0,0,0,#000000,5,5,200,239\n";
constexpr const char* kPicture = "ld c,\":c;>100,60,#00c800\",1\n";

std::string game(const std::string& body) { return ";mode320\n*define\ngame\n*start\n" + body + "\nend\n"; }

// The two shots of a run: at the `click` that follows COMMAND and at the
// last '@'.
struct Shots {
    Surface afterCommand, atLastWait;
};

Shots shotsOf(const std::string& body) {
    TextRun run(game(body), {"shot a", "click", "shot b"});
    run.play();
    EXPECT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.shots.size(), 2u) << body;
    if (run.shots.size() != 2) return {};
    return {run.shots[0], run.shots[1]};
}

bool samePixels(const Surface& a, const Surface& b) { return a.image.bits == b.image.bits; }

struct RecompositionCase {
    const char* name;
    const char* before;   // the scene before the window appears
    const char* command;  // the command that recomposes the screen
    int eraseSetting;
    bool erases;  // the window is gone after the command
};

class WindowOverScene : public ::testing::TestWithParam<RecompositionCase> {};

// The run: grey scene, window with one line, COMMAND, then a second line.
// Its shots must equal those of runs that made the same scene before the
// window came (kept), or that never showed the window (erased).
TEST_P(WindowOverScene, KeepsOrErasesTheWindowAsTheSettingSays) {
    const auto& c = GetParam();
    const std::string setting = "erasetextwindow " + std::to_string(c.eraseSetting) + "\n";
    const std::string grey = std::string("bg \"#c8c8c8\",1\n") + c.before;
    const Shots shown = shotsOf(setting + grey + kWindow + "■\n" + c.command + "\nclick\n■@");
    const Shots kept = shotsOf(grey + c.command + "\n" + kWindow + "■\nclick\n■@");
    const Shots erased = shotsOf(grey + c.command + "\n" + kWindow + "click\n■\n■@");
    EXPECT_TRUE(samePixels(shown.afterCommand, c.erases ? erased.afterCommand : kept.afterCommand));
    EXPECT_TRUE(samePixels(shown.atLastWait, kept.atLastWait));
    EXPECT_FALSE(samePixels(kept.afterCommand, erased.afterCommand));
}

INSTANTIATE_TEST_SUITE_P(
    EachCommandAndSetting, WindowOverScene,
    ::testing::Values(RecompositionCase{"BgKeeps", "", "bg \"#0000c8\",1", 0, false},
                      RecompositionCase{"BgErases", "", "bg \"#0000c8\",1", 1, true},
                      RecompositionCase{"BgErasesUnder2", "", "bg \"#0000c8\",1", 2, true},
                      RecompositionCase{"BgByPrintKeeps", "", "bg \"#0000c8\",0\nprint 2,80", 0, false},
                      RecompositionCase{"RepaintKeeps", "", "bg \"#0000c8\",0\nrepaint", 0, false},
                      RecompositionCase{"LdKeeps", "", kPicture, 0, false},
                      RecompositionCase{"LdErases", "", kPicture, 1, true},
                      RecompositionCase{"LdKeepsUnder2", "", kPicture, 2, false},
                      RecompositionCase{"ClKeeps", kPicture, "cl c,1", 0, false},
                      RecompositionCase{"ClErases", kPicture, "cl c,1", 1, true},
                      RecompositionCase{"ClKeepsUnder2", kPicture, "cl c,1", 2, false},
                      RecompositionCase{"TalKeeps", kPicture, "tal c,128,1", 0, false},
                      RecompositionCase{"TalErases", kPicture, "tal c,128,1", 1, true},
                      RecompositionCase{"TalKeepsUnder2", kPicture, "tal c,128,1", 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first screen of the report: the blue scene under the black window,
// both lines on it.
TEST(WindowOverScene, ShowsTheWindowAndBothLinesOverTheNewBackground) {
    TextRun run(game(std::string("bg \"#c8c8c8\",1\n") + kWindow + "■\nbg \"#0000c8\",1\n■@"), {"shot a"});
    run.play();
    ASSERT_EQ(run.shots.size(), 1u);
    const Surface& shot = run.shots[0];
    EXPECT_EQ(at(shot, 250, 100), (Bgr{200, 0, 0}));  // outside the window
    EXPECT_EQ(at(shot, 150, 200), (Bgr{0, 0, 0}));    // inside, away from the text
    auto lit = [&](int top) {
        int count = 0;
        for (int y = top; y < top + 20; ++y)
            for (int x = 10; x < 30; ++x) count += at(shot, x, y).red == 255 ? 1 : 0;
        return count;
    };
    EXPECT_GT(lit(40), 100);  // the first line's ■
    EXPECT_EQ(lit(40), lit(70));  // and the second line's, alike
}

}  // namespace
