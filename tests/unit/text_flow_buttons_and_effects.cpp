// The text window's effect when it is shown and erased, `erasetextbtn`
// redrawing the page's text buttons, `autoclick` giving the menu's
// line-at-a-time click mode back, and the lookback's page turning by its
// buttons and keys.
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "test_folder.h"
#include "text/window_menu.h"
#include "text_test_support.h"

namespace {

std::string game(const std::string& definitions, const std::string& body) {
    return "*define\n" + definitions + "game\n*start\n" + body + "\nend\n";
}

std::vector<std::uint8_t> displayPixels(const TextRun& run) { return run.s.surfaces.display.image.bits; }

// A run whose display shows the same picture as REFERENCE, drawn another way.
struct SamePictureCase {
    const char* name;
    const char* reference;
    const char* redrawn;
};

class SamePicture : public ::testing::TestWithParam<SamePictureCase> {};

TEST_P(SamePicture, DisplaysMatchPixelForPixel) {
    const auto& c = GetParam();
    TextRun reference(game("", c.reference));
    reference.play();
    ASSERT_FALSE(reference.error) << reference.error->message;
    TextRun redrawn(game("", c.redrawn));
    redrawn.play();
    ASSERT_FALSE(redrawn.error) << redrawn.error->message;
    EXPECT_TRUE(displayPixels(reference) == displayPixels(redrawn));
}

INSTANTIATE_TEST_SUITE_P(
    Erasetextbtn, SamePicture,
    ::testing::Values(
        // The button ends up in the link colour of the time, blended once.
        SamePictureCase{"OneLine", "bg white,1\ntextspeed 0\nlinkcolor #0000FF,#00FF00\nあ<1いう>え",
                        "bg white,1\ntextspeed 0\nlinkcolor #FF0000,#00FF00\nあ<1いう>え\n"
                        "linkcolor #0000FF,#00FF00\nerasetextbtn"},
        // Split by the line break: its last cell is on the next line.
        SamePictureCase{"Wrapped", "bg white,1\ntextspeed 0\nlinkcolor #0000FF,#00FF00\nlocate 21,0\n<1あいう>え",
                        "bg white,1\ntextspeed 0\nlinkcolor #FF0000,#00FF00\nlocate 21,0\n<1あいう>え\n"
                        "linkcolor #0000FF,#00FF00\nerasetextbtn"},
        SamePictureCase{"TwoButtons", "bg white,1\ntextspeed 0\nlinkcolor #0000FF,#00FF00\n<1あ>い<2う>",
                        "bg white,1\ntextspeed 0\nlinkcolor #FF0000,#00FF00\n<1あ>い<2う>\n"
                        "linkcolor #0000FF,#00FF00\nerasetextbtn"},
        // Nothing to redraw: the screen stays as it is.
        SamePictureCase{"NoButtons", "bg white,1\ntextspeed 0\nあい", "bg white,1\ntextspeed 0\nあい\nerasetextbtn"},
        // Shown with an effect, the window ends up as if shown at once.
        SamePictureCase{"WindowEffectShows", "bg white,1\ntextspeed 0\nあい",
                        "bg white,1\nwindoweffect 10,300\ntextspeed 0\nあい"},
        SamePictureCase{"WindowEffectErases", "bg white,1\ntextspeed 0\nあい\ntextoff",
                        "bg white,1\nwindoweffect 10,300\ntextspeed 0\nあい\ntextoff"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Erasetextbtn, RedrawsInTheLinkColour) {
    TextRun run(game("", "bg white,1\ntextspeed 0\nlinkcolor #FF0000,#00FF00\n<1ああ>\n"
                         "linkcolor #0000FF,#00FF00\nerasetextbtn"));
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    // No pixel of the first line keeps red over blue.
    const auto& display = run.s.surfaces.display.image;
    const auto& set = run.s.textWindow.settings;
    int bluish = 0;
    for (int y = set.textTop; y < set.textTop + set.fontHeight; ++y)
        for (int x = set.textLeft; x < set.textLeft + 2 * set.pitchX; ++x) {
            const std::uint8_t* p = display.row(y) + 3 * x;
            EXPECT_LE(p[2], p[0]) << "x " << x << " y " << y;
            if (p[0] > p[2]) ++bluish;
        }
    EXPECT_GT(bluish, 0);
}

// How long showing and erasing the window takes on the virtual clock: each
// effect takes its duration and then the effect blank (30 ms by default).
struct WindowEffectCase {
    const char* name;
    const char* body;
    std::uint32_t endsAt;
};

class WindowEffectTiming : public ::testing::TestWithParam<WindowEffectCase> {};

TEST_P(WindowEffectTiming, TakesTheEffectsTime) {
    const auto& c = GetParam();
    // Into the lookback and out again when the text waits.
    TextRun run(game("", c.body), {"wheel 1", "click 100 200", "click"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_FALSE(run.stalledKind);
    EXPECT_EQ(run.now(), c.endsAt);
}

INSTANTIATE_TEST_SUITE_P(
    Windoweffect, WindowEffectTiming,
    ::testing::Values(WindowEffectCase{"InstantByDefault", "textspeed 0\nあ\ntextoff", 0},
                      WindowEffectCase{"Shown", "windoweffect 10,300\ntextspeed 0\nあ", 330},
                      WindowEffectCase{"ShownAndErased", "windoweffect 10,300\ntextspeed 0\nあ\ntextoff", 660},
                      WindowEffectCase{"Texton", "windoweffect 10,200\ntexton", 230},
                      WindowEffectCase{"TexthideAndTextshow", "windoweffect 10,100\ntextspeed 0\nあ\ntexthide\ntextshow",
                                       390},
                      // The lookback: erased and shown as it opens, erased and shown
                      // again as it leaves, while `erasetextwindow` lets it.
                      WindowEffectCase{"LookbackErasing",
                                       "windoweffect 10,100\nerasetextwindow 1\ntextspeed 0\nあ\ntextclear\nい@",
                                       5 * 130},
                      WindowEffectCase{"LookbackKeepingTheWindow",
                                       "windoweffect 10,100\ntextspeed 0\nあ\ntextclear\nい@", 3 * 130},
                      // Erasing a window that is not there takes no time.
                      WindowEffectCase{"NothingToErase", "windoweffect 10,300\ntextoff", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Windoweffect, KeepsWhatTheScriptMarkedDirty) {
    // `bg` marks the screen dirty; the window's effect between it and
    // `print` must not forget that.  The window covers the screen, so the
    // corner shows the white background under the window's #999999.
    TextRun run(game("", "windoweffect 10,100\ntextspeed 0\nあ\nbg white,0\nあ\\\nprint 1"), {"click"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    const std::uint8_t* corner = run.s.surfaces.display.image.row(run.s.script.screenHeight - 1) +
                                 3 * (run.s.script.screenWidth - 1);
    EXPECT_EQ(corner[0], 0x99);
}

TEST(Autoclick, GivesTheLineAtATimeClickModeBack) {
    for (const char* body : {"autoclick 100\nwait 10", "autoclick 0\nwait 10"}) {
        TextRun run(game("", body));
        run.afterReset = [](EngineState& s) {
            s.window.menus = defaultWindowMenu();
            checkMenuItem(s, menu_id::kPageMode);
        };
        run.play();
        ASSERT_FALSE(run.error) << run.error->message;
        EXPECT_TRUE(menuItemChecked(run.s, menu_id::kLineMode)) << body;
        EXPECT_FALSE(menuItemChecked(run.s, menu_id::kPageMode)) << body;
    }
}

TEST(Autoclick, EndsClickWaitsByItself) {
    TextRun run(game("", "autoclick 100\ntextspeed 0\nあ@い\\"));
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_FALSE(run.stalledKind);
    EXPECT_EQ(run.now(), 200u);
}

// The lookback opened by the wheel in a click wait after five pages, then
// STEPS, then a click that leaves and one that ends the wait; every page
// turn plays the lookback voice.
struct LookbackCase {
    const char* name;
    std::vector<std::string> steps;
    int turns;
};

class LookbackTurns : public ::testing::TestWithParam<LookbackCase> {};

TEST_P(LookbackTurns, TurnsThatManyPages) {
    const auto& c = GetParam();
    TestFolder folder;
    // 20 x 10 buttons at the window's right corners (the window is the screen).
    for (const char* name : {"uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"})
        folder.write(name, image_test::bmpFile(image_test::solid24(20, 10, {0, 0, 255}).image));
    std::vector<std::string> steps{"wheel 1"};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    steps.insert(steps.end(), {"click 100 200", "click"});
    TextRun run(game("lookbackvoice \"turn.wav\"\n", "textspeed 0\nあ\ntextclear\nい\ntextclear\nう\ntextclear\nえ\ntextclear\nお\ntextclear\nか@"), steps);
    int turns = 0;
    run.afterReset = [&](EngineState& s) {
        s.hooks.playSystemVoice = [&](EngineState&, const std::string& file) {
            if (file == "turn.wav") ++turns;
        };
    };
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_FALSE(run.stalledKind) << run.stalledKind.value_or("") << " at " << run.now();
    EXPECT_EQ(turns, c.turns);
}

INSTANTIATE_TEST_SUITE_P(
    Lookback, LookbackTurns,
    ::testing::Values(LookbackCase{"NoTurn", {}, 0}, LookbackCase{"UpKey", {"key Up"}, 1},
                      LookbackCase{"UpThenDown", {"key Up", "key PageDown"}, 2},
                      // The newest page has no newer one.
                      LookbackCase{"DownOnTheNewestPage", {"key Down"}, 0},
                      // Held: at once, then every 125 ms; four older pages at most.
                      LookbackCase{"HeldUpRepeats", {"keydown Up", "after 300", "keyup Up"}, 3},
                      LookbackCase{"HeldUpStopsAtTheOldest", {"keydown PageUp", "after 1000", "keyup PageUp"}, 4},
                      LookbackCase{"UpButton", {"click 630 5"}, 1},
                      LookbackCase{"UpThenDownButton", {"click 630 5", "click 630 475"}, 2},
                      // No down button on the newest page: the click leaves.
                      LookbackCase{"DownButtonOnTheNewestPage", {"click 630 475", "click"}, 0},
                      LookbackCase{"Wheel", {"wheel 1", "wheel -1"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The buttons as the screen shows them when a page is turned (the voice
// plays before the next page is drawn): On pictures red, Off pictures blue.
struct ButtonLookCase {
    const char* name;
    std::vector<std::string> steps;  // before two presses of Up
    Bgr upAtFirstTurn, downAtSecondTurn;
};

class LookbackButtonLooks : public ::testing::TestWithParam<ButtonLookCase> {};

TEST_P(LookbackButtonLooks, ShowTheOnPictureUnderThePointer) {
    const auto& c = GetParam();
    TestFolder folder;
    const Bgr red{0, 0, 255}, blue{255, 0, 0};
    for (const char* name : {"uon.bmp", "don.bmp"})
        folder.write(name, image_test::bmpFile(image_test::solid24(20, 10, red).image));
    for (const char* name : {"uoff.bmp", "doff.bmp"})
        folder.write(name, image_test::bmpFile(image_test::solid24(20, 10, blue).image));
    std::vector<std::string> steps{"wheel 1"};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    steps.insert(steps.end(), {"key Up", "key Up", "click 100 200", "click"});
    // Copy mode: a solid picture would be all transparent with the top-left colour.
    TextRun run(game("lookbackbutton \":c;uon.bmp\",\":c;uoff.bmp\",\":c;don.bmp\",\":c;doff.bmp\"\n"
                     "lookbackvoice \"turn.wav\"\n",
                     "bg white,1\ntextspeed 0\nあ\ntextclear\nい\ntextclear\nう\ntextclear\nか@"),
                steps);
    std::vector<Bgr> up, down;
    run.afterReset = [&](EngineState& s) {
        s.hooks.playSystemVoice = [&](EngineState& state, const std::string&) {
            up.push_back(image_test::at(state.surfaces.display, 630, 5));
            down.push_back(image_test::at(state.surfaces.display, 630, 475));
        };
    };
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], c.upAtFirstTurn);
    EXPECT_NE(down[0], red);  // the newest page has no newer one
    EXPECT_NE(down[0], blue);
    EXPECT_EQ(down[1], c.downAtSecondTurn);
}

INSTANTIATE_TEST_SUITE_P(
    Lookback, LookbackButtonLooks,
    ::testing::Values(ButtonLookCase{"PointerElsewhere", {"move 100 100"}, {255, 0, 0}, {255, 0, 0}},
                      ButtonLookCase{"PointerOverUp", {"move 630 5"}, {0, 0, 255}, {255, 0, 0}},
                      ButtonLookCase{"PointerLeftUp", {"move 630 5", "move 100 100"}, {255, 0, 0}, {255, 0, 0}},
                      ButtonLookCase{"PointerOverDown", {"move 630 475"}, {255, 0, 0}, {0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lookback, EscapeLeaves) {
    TextRun run(game("", "textspeed 0\nあ\ntextclear\nい@"), {"wheel 1", "key Escape", "click"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_FALSE(run.stalledKind) << run.stalledKind.value_or("") << " at " << run.now();
}

}  // namespace
