// Composition of the scene: the layer order, the standing pictures and
// their order, the filters, the background's centring and placement, and
// the commands' errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/compose_scene.h"
#include "scene_test_support.h"

namespace {

using image_test::at;
using scene_test::SceneRun;

// Bgr lists its channels as blue, green, red, so the script colour #ff0000 is {0, 0, 255} here.
constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kGreen{0, 255, 0};
constexpr Bgr kBlue{255, 0, 0};

// A 200 x 400 picture centred on x = 320 starts at 320 - 100 = 220, and standing on the bottom
// edge it starts at 480 - 400 = 80. It therefore fills 220..419 by 80..479. The probes take two
// opposite corners and the first column outside on either side, so a shift of one pixel sideways
// fails.
TEST(Composition, StandingPicturesArePlacedOnTheCentreAndTheBaseLine) {
    SceneRun game("ld c,\":c;>200,400,#ff0000\",1");
    game.playOk();
    const StandingPicture& centre = game.s->scene.standing[kStandingCentre];
    EXPECT_EQ(centre.x, 220);
    EXPECT_EQ(centre.y, 80);
    EXPECT_EQ(at(game.display(), 220, 80), kRed);
    EXPECT_EQ(at(game.display(), 419, 479), kRed);
    EXPECT_EQ(at(game.display(), 219, 80), kBlack);
    EXPECT_EQ(at(game.display(), 420, 80), kBlack);
    EXPECT_EQ(at(game.shown(), 220, 80), kRed);
}

// The ld with effect 0 only marks its area dirty. A bare print 0 must keep that mark, because a
// later display step relies on it to know what to redraw.
TEST(Composition, PrintZeroLeavesTheChangeForTheNextDisplayStep) {
    SceneRun game("ld c,\":c;>200,400,#ff0000\",0\nprint 0");
    game.playOk();
    EXPECT_EQ(at(game.display(), 300, 300), kBlack);
    EXPECT_EQ(at(game.shown(), 300, 300), kBlack);
    EXPECT_FALSE(game.s->scene.dirty.isEmpty());

    // The same picture with print 1 is the counterpart: it reaches the display, and the dirty area
    // is emptied once it has been shown.
    SceneRun shown("ld c,\":c;>200,400,#ff0000\",0\nprint 1");
    shown.playOk();
    EXPECT_EQ(at(shown.display(), 300, 300), kRed);
    EXPECT_TRUE(shown.s->scene.dirty.isEmpty());
}

// With a duration given, type 0 does compose, so the scene surface turns red while the display
// stays black. The 500 ms are not waited for, and the dirty area survives for the next display
// step.
TEST(Composition, PrintTypeZeroWithADurationComposesButShowsNothing) {
    SceneRun game("ld c,\":c;>200,400,#ff0000\",0\nprint 0,500");
    game.playOk();
    EXPECT_EQ(at(game.scene(), 300, 300), kRed);
    EXPECT_EQ(at(game.display(), 300, 300), kBlack);
    EXPECT_FALSE(game.s->scene.dirty.isEmpty());
    EXPECT_EQ(game.now(), 0u);
}

// Three 400-wide pictures overlap at x = 280..359.
TEST(Composition, HumanorderPutsItsFirstLetterInFront) {
    // The pictures are centred on 160, 320 and 480, so they cover -40..359, 120..519 and 280..679.
    // Being 100 high, they stand in rows 380..479, which puts the probe at (300, 400) inside all
    // three and makes its colour that of the front one.
    const std::string pictures =
        "ld l,\":c;>400,100,#ff0000\",0\nld c,\":c;>400,100,#00ff00\",0\nld r,\":c;>400,100,#0000ff\",0\n";
    // The empty order checks the default, where the right picture is in front just as with "rcl".
    // "C" shows that the letters ignore case and that an order may name a single position.
    struct Case {
        const char* order;
        Bgr front;
    } cases[] = {{"", kBlue}, {"humanorder \"rcl\",1", kBlue}, {"humanorder \"lcr\",1", kRed},
                 {"humanorder \"C\",1", kGreen}};
    for (const Case& c : cases) {
        // The pictures load with effect 0, so the closing print is what displays them in the case
        // that has no humanorder line.
        SceneRun game(pictures + c.order + "\nprint 1");
        game.playOk();
        EXPECT_EQ(at(game.display(), 300, 400), c.front) << c.order;
    }
}

// Only the left picture is cleared in the first run, so the blue background returns at x = 160
// while the right picture stays green. In the second run cl a clears both, and with no background
// loaded the uncovered area is black.
TEST(Composition, ClearingStandingPicturesShowsTheBackgroundAgain) {
    SceneRun game(
        "bg \"#0000ff\",1\nld l,\":c;>100,100,#ff0000\",0\nld r,\":c;>100,100,#00ff00\",1\ncl l,1\n");
    game.playOk();
    EXPECT_EQ(at(game.display(), 160, 430), kBlue);
    EXPECT_EQ(at(game.display(), 480, 430), kGreen);
    SceneRun all("ld l,\":c;>100,100,#ff0000\",0\nld r,\":c;>100,100,#00ff00\",1\ncl a,1\n");
    all.playOk();
    EXPECT_EQ(at(all.display(), 160, 430), kBlack);
    EXPECT_EQ(at(all.display(), 480, 430), kBlack);
}

// A 320 x 240 background on a 640 x 480 screen starts at (640 - 320) / 2 = 160 and (480 - 240) / 2
// = 120, so it fills 160..479 by 120..359. The probe at (320, 360) lies just below it but inside
// the old standing picture's 220..419 by 80..479, so it would be green if bg had kept that
// picture.
TEST(Composition, BgCentresASmallerPictureOnBlackAndRemovesStandingPictures) {
    SceneRun game("ld c,\":c;>200,400,#00ff00\",1\nbg \":c;>320,240,#ff0000\",1");
    game.playOk();
    EXPECT_EQ(at(game.display(), 160, 120), kRed);
    EXPECT_EQ(at(game.display(), 479, 359), kRed);
    EXPECT_EQ(at(game.display(), 159, 120), kBlack);
    EXPECT_EQ(at(game.display(), 480, 359), kBlack);
    EXPECT_EQ(at(game.display(), 320, 360), kBlack);  // the standing picture is gone
    EXPECT_TRUE(game.s->scene.standing[kStandingCentre].tag.empty());
    EXPECT_EQ(game.s->surfaces.background.transMode, kTransCopy);
}

// The argument may be a bare word, a bare colour, a quoted string or a string variable. Colour
// words ignore case and are stored as upper-case hex, while a #rrggbb colour or a picture tag is
// stored as the script spelled it.
TEST(Composition, BgArgumentFormsAndTheStoredName) {
    struct Case {
        const char* argument;
        Bgr colour;
        const char* name;
    } cases[] = {
        {"black", kBlack, "#000000"},       {"WHITE", {255, 255, 255}, "#FFFFFF"}, {"#00ff00", kGreen, "#00ff00"},
        {"\"white\"", {255, 255, 255}, "#FFFFFF"}, {"\"#0000ff\"", kBlue, "#0000ff"},
        {"$1", kRed, ":c;>640,480,#ff0000"},
    };
    for (const Case& c : cases) {
        // $1 is filled in every case, though only the last one reads it, so that all the cases can
        // share one script.
        SceneRun game(std::string("mov $1,\":c;>640,480,#ff0000\"\nbg ") + c.argument + ",1");
        game.playOk();
        EXPECT_EQ(at(game.display(), 10, 10), c.colour) << c.argument;
        EXPECT_EQ(game.s->scene.backgroundName, c.name) << c.argument;
    }
}

// The bgalia arguments are left, top, width and height: 100,50,200,100 fills 100..299 by 50..149.
// The setting goes in the define part, ahead of the bg that uses it.
TEST(Composition, BgaliaPlacesTheBackgroundClippedOnEverySide) {
    SceneRun game("bg \"#00ff00\",1", "bgalia 100,50,200,100");
    game.playOk();
    EXPECT_EQ(at(game.display(), 100, 50), kGreen);
    EXPECT_EQ(at(game.display(), 299, 149), kGreen);
    EXPECT_EQ(at(game.display(), 99, 50), kBlack);
    EXPECT_EQ(at(game.display(), 300, 149), kBlack);
    EXPECT_EQ(at(game.display(), 100, 150), kBlack);

    // A negative origin cuts the left and top: -50 + 100 = 50 and -20 + 100 = 80, so columns 0..49
    // and rows 0..79 remain.
    SceneRun offScreen("bg \"#00ff00\",1", "bgalia -50,-20,100,100");
    offScreen.playOk();
    EXPECT_EQ(at(offScreen.display(), 0, 0), kGreen);
    EXPECT_EQ(at(offScreen.display(), 49, 79), kGreen);
    EXPECT_EQ(at(offScreen.display(), 50, 79), kBlack);
    EXPECT_EQ(at(offScreen.display(), 49, 80), kBlack);

    // A place wholly beyond the screen must draw nothing and still let the script finish without
    // an error.
    SceneRun farAway("bg \"#00ff00\",1", "bgalia 5000,5000,100,100");
    farAway.playOk();
    EXPECT_EQ(at(farAway.display(), 639, 479), kBlack);
}

// #406080: grey (128 + 96 + 64) / 3 = 96.
TEST(Composition, NegativeAndMonochromeFilters) {
    // The grey of 96 is scaled by each channel of the tint: #8080ff gives 96 in blue and 96 * 128
    // / 255 = 48 in green and red. The order matters when both filters are on. nega 1 inverts
    // first, so the grey becomes (127 + 159 + 191) / 3 = 159, while nega 2 inverts the tinted {0,
    // 0, 96} to {255, 255, 159}.
    struct Case {
        const char* filters;
        Bgr pixel;
    } cases[] = {
        {"nega 1", {127, 159, 191}},
        {"monocro #ff0000", {0, 0, 96}},
        {"monocro #ff0000\nnega 2", {255, 255, 159}},
        {"monocro #ff0000\nnega 1", {0, 0, 159}},
        {"monocro #8080ff", {96, 48, 48}},
        {"monocro #ff0000\nmonocro off", {128, 96, 64}},
    };
    for (const Case& c : cases) {
        SceneRun game(std::string("bg \"#406080\",0\n") + c.filters + "\nprint 1");
        game.playOk();
        EXPECT_EQ(at(game.display(), 5, 5), c.pixel) << c.filters;
    }
}

// Sprites stand-ins that log their drawing; the text window likewise.
struct LayerLog {
    std::vector<std::string> calls;
    // The hooks capture this, so the log must stay where it is for as long as the run can draw.
    // The sprite list is copied into its hook, and a call for a number outside the list leaves no
    // entry.
    void install(EngineState& s, std::vector<int> sprites) {
        s.scene.layers.drawSprite = [this, sprites](EngineState&, int n, Surface&, const ClipRect&) {
            for (int drawn : sprites)
                if (drawn == n) calls.push_back("sprite" + std::to_string(n));
        };
        s.scene.layers.drawTransformedSprites = [this](EngineState&, Surface&, const ClipRect&) {
            calls.push_back("lsp2");
        };
        s.scene.layers.drawBarsAndNumbers = [this](EngineState&, Surface&, const ClipRect&) { calls.push_back("bars"); };
        s.scene.layers.drawTextWindow = [this](EngineState&, Surface& scene, const ClipRect&) {
            // The filters ran before the text window iff the pixel is inverted.
            calls.push_back(at(scene, 0, 0) == Bgr{255, 255, 255} ? "window(filtered)" : "window");
        };
    }
};

// Sprites are drawn from high numbers to low, so lower numbers end up in front. windowback moves
// the text window from the very end to before sprite 499, behind the front sprites and the bars.
// No background is loaded, so the inverted black scene gives the white pixel that the window hook
// looks for.
TEST(Composition, LayerOrderWithAndWithoutWindowback) {
    const std::vector<int> sprites{700, 499, 3};
    SceneRun plain("nega 1\nprint 1");
    LayerLog log;
    // The hooks must be in place before playOk, since the script composes while it plays.
    log.install(*plain.s, sprites);
    plain.playOk();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"sprite700", "sprite499", "sprite3", "lsp2", "bars",
                                                   "window(filtered)"}));

    SceneRun back("nega 1\nprint 1", "windowback");
    LayerLog backLog;
    backLog.install(*back.s, sprites);
    back.playOk();
    EXPECT_EQ(backLog.calls, (std::vector<std::string>{"sprite700", "lsp2", "window(filtered)", "sprite499",
                                                       "sprite3", "bars"}));
}

// Sprite 600 paints the screen green, sprite 10 a blue square at 300..309;
// the centre standing picture is red over 220..419 x 80..479.
TEST(Composition, HumanzSplitsRearAndFrontSprites) {
    // By default sprite 10 is in front of the standing picture and 600 behind it. humanz 5 lowers
    // the split below 10, so the blue square goes to the rear and the red picture covers it.
    struct Case {
        const char* define;
        Bgr atSquare;
    } cases[] = {{"", kBlue}, {"humanz 5", kRed}};
    for (const Case& c : cases) {
        SceneRun game("bg black,0\nld c,\":c;>200,400,#ff0000\",1", c.define);
        game.s->scene.layers.drawSprite = [](EngineState& s, int n, Surface& scene, const ClipRect& clip) {
            // The hook is asked about other numbers too, so only 600 and 10 paint. The square ends
            // at 309, which makes (310, 310) the first pixel past it, where the standing picture
            // must show in both cases.
            Surface paint = image_test::solid24(n == 600 ? 640 : 10, n == 600 ? 480 : 10, n == 600 ? kGreen : kBlue);
            if (n == 600 || n == 10) drawSurfaceCell(paint, scene, clip, n == 600 ? 0 : 300, n == 600 ? 0 : 300, {640, 480});
        };
        game.playOk();
        EXPECT_EQ(at(game.display(), 300, 300), c.atSquare) << c.define;
        EXPECT_EQ(at(game.display(), 310, 310), kRed) << c.define;
        EXPECT_EQ(at(game.display(), 100, 100), kGreen) << c.define;
    }
}

TEST(Composition, HiddenAndLeftOutSpritesAreNotDrawnAndDoNotHideTheBackground) {
    SceneRun game("bg \"#00ff00\",0\nprint 1");
    LayerLog log;
    log.install(*game.s, {5, 12});
    // Empty hooks are skipped, which leaves only sprite calls in the log.
    game.s->scene.layers.drawTransformedSprites = nullptr;
    game.s->scene.layers.drawBarsAndNumbers = nullptr;
    game.s->scene.layers.drawTextWindow = nullptr;
    // Sprite 5 claims to cover the screen but lies in the hidden range 0..9. If the claim were
    // honoured for a hidden sprite, the background would be left out with nothing drawn in its
    // place.
    game.s->scene.layers.spriteCoversScreen = [](EngineState&, int n) { return n == 5; };
    game.s->scene.hiddenLow = 0;
    game.s->scene.hiddenHigh = 9;
    game.playOk();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"sprite12"}));
    EXPECT_EQ(at(game.display(), 5, 5), kGreen);

    // The same sprite drawn: the background is left out.
    SceneRun covered("bg \"#00ff00\",0\nprint 1");
    // This run sets no hidden range and no drawing hook of its own. The claim alone removes the
    // green background, so the pixel stays black.
    covered.s->scene.layers.spriteCoversScreen = [](EngineState&, int n) { return n == 5; };
    covered.playOk();
    EXPECT_EQ(at(covered.display(), 5, 5), kBlack);
}

// Both pictures are red at (5, 5), since the 479-high one starts at y = 1. The pixel cannot tell
// the cases apart, so backgroundCovered is asked directly: one missing row is enough to need the
// background.
TEST(Composition, OnlyAnOpaqueFullScreenStandingPictureHidesTheBackground) {
    struct Case {
        const char* tag;
        Bgr pixel;
    } cases[] = {{":c;>640,480,#ff0000", kRed}, {":c;>640,479,#ff0000", kRed}};
    for (const Case& c : cases) {
        SceneRun game(std::string("bg \"#00ff00\",1\nld c,\"") + c.tag + "\",1");
        game.playOk();
        EXPECT_EQ(at(game.display(), 5, 5), c.pixel) << c.tag;
        EXPECT_EQ(backgroundCovered(*game.s), std::string(c.tag).find("480") != std::string::npos) << c.tag;
    }
}

TEST(Composition, CommandErrors) {
    // Each row holds the define part, the script part, the error's title and its message.
    expectSceneErrors<SceneRun>({
        {"humanz 1000", "", "エラー", "humanz指定が範囲外です。"},
        {"humanz -1", "", "エラー", "humanz指定が範囲外です。"},
        {"", "monocro red", "構文エラー", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。"},
        {"getbgname %1", "", "構文エラー", "getbgnameの第一引数は文字変数です。"},
        {"getbgname $5000", "", "エラー", "文字列変数番号が範囲外です。"},
        {"", "print 5", "エラー", "未定義のエフェクトを使いました"},
        {"", "print 300", "エラー", "未定義のエフェクトを使いました"},
        {"", "print -1", "エラー", "未定義のエフェクトを使いました"},
    });
}

// With the left centre at 100 and the base line at 400, a 50 x 60 picture goes to 100 - 25 = 75
// and 400 - 60 = 340. A repeated windowchip number is kept once. $3 is given "x" first to prove
// that getbgname overwrites it with an empty string when no background has been set.
TEST(Composition, SettingsCommands) {
    SceneRun game("humanpos 100,200,300\nunderline 400\nld l,\":c;>50,60,#ff0000\",0",
                  "windowchip 7\nwindowchip 7\nwindowchip 8\nmov $3,\"x\"\ngetbgname $3");
    game.playOk();
    EXPECT_EQ(game.s->variables.strings[3], "");
    EXPECT_EQ(game.s->scene.standing[kStandingLeft].x, 75);
    EXPECT_EQ(game.s->scene.standing[kStandingLeft].y, 340);
    EXPECT_EQ(game.s->scene.windowChips, (std::vector<int>{7, 8}));
}

}  // namespace

namespace {

TEST(Composition, TalBlendsAStandingPictureOverTheBackground) {
    // Red at alpha 128 over black: ⌊255·128/255⌋ = 128 in the red channel.
    SceneRun game("ld c,\":c;>200,400,#ff0000\",1\ntal c,128,1");
    game.playOk();
    EXPECT_EQ(game.s->scene.standing[kStandingCentre].surface.alpha, 128);
    EXPECT_EQ(at(game.display(), 300, 300), (Bgr{0, 0, 128}));
    // An alpha above the range is limited to full opacity, so 999 shows pure red, and the position
    // letter may be upper case.
    SceneRun clamped("ld c,\":c;>200,400,#ff0000\",1\ntal C,999,1");
    clamped.playOk();
    EXPECT_EQ(at(clamped.display(), 300, 300), kRed);
}

}  // namespace
