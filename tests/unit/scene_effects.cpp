// The effect engine on the virtual clock: every type's step timing, the
// speed, skip and cut settings, the pictures left on the screen, the mask
// and plug-in effects, the shakes, and the error texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "graphics/blend.h"
#include "graphics/effect_kernels.h"
#include "graphics/effects.h"
#include "platform/shared_library.h"
#include "scene_test_support.h"
#include "test_folder.h"

namespace {

using image_test::at;
using scene_test::samePixels;
using scene_test::SceneRun;

constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kWhite{255, 255, 255};
// The quotes belong to the script text, because the constant is pasted into print and effect lines
// as their mask argument.
const std::string kMask = "\":c;>16,1,#000000#404040#808080#ffffff\"";

// The window shows a pattern; the script composes a red scene and runs LINE.
struct EffectGame : SceneRun {
    // The bg uses effect 0, so the red scene is only pending when the line under test runs. The
    // pattern replaces the display image after the base has been built and before play, which
    // gives every effect a known old picture to start from.
    explicit EffectGame(const std::string& line, const std::string& defines = {}, const std::string& input = "shot f\n")
        : SceneRun("bg \"#ff0000\",0\n" + line, defines, input) {
        Surface old = image_test::surface24(640, 480, pattern);
        s->surfaces.display.image = old.image;
    }
    // Blue and green wrap at 256, but red moves by a third of x, so columns 256 apart still differ
    // by 85 in red. A picture that lands in the wrong place is therefore noticed.
    static Bgr pattern(int x, int y) {
        return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x / 3 + y)};
    }
};

// d = 480 on 640 x 480, effect blank 30.
TEST(Effects, EachTypeTakesItsOwnStepsOfTime) {
    // Most types take the duration plus the blank: 480 + 30 = 510. The blinds 2 to 5 get there in
    // 16 steps of 480 / 16 = 30 ms. Type 1 is instant and adds no blank either.
    struct Case {
        int type;
        std::uint32_t elapsed;
    } cases[] = {
        {1, 0},     {2, 510},   {3, 510},   {4, 510},  {5, 510},  {6, 520},  {7, 520},  {8, 521},  {9, 521},
        {10, 510},  {11, 510},  {12, 510},  {13, 510}, {14, 510}, {15, 510}, {16, 318}, {17, 318}, {18, 510},
        {90, 510},
    };
    for (const Case& c : cases) {
        // Types 15 and 18 fail without a mask picture as the third argument.
        const bool masked = c.type == 15 || c.type == 18;
        EffectGame game("print " + std::to_string(c.type) + ",480" + (masked ? "," + kMask : std::string()));
        game.playOk();
        EXPECT_EQ(game.now(), c.elapsed) << "type " << c.type;
        // These two do not end on the scene: 16 leaves mosaic blocks and 90 the old picture. Only
        // their time is checked here, and their pictures have tests of their own.
        if (c.type == 16 || c.type == 90) continue;
        EXPECT_TRUE(samePixels(game.display(), game.scene())) << "type " << c.type;
        EXPECT_TRUE(samePixels(game.shown(), game.scene())) << "type " << c.type;
        EXPECT_TRUE(game.s->scene.dirty.isEmpty()) << "type " << c.type;
    }
}

// A shot at 25 ms into a 160 ms effect shows the frame of step 2 (10 ms a
// step for blinds; 160 * 640 / 30720 = 3.33 ms a comb step).
TEST(Effects, StepEffectsShowTheirOwnPatternBetweenSteps) {
    // Each predicate tells whether a pixel already comes from the new scene at 25 ms. For the
    // comb, 25 / 3.33 gives step 7, hence k = 7 * 24 = 168. For the scroll, the steps at 0, 2,
    // ..., 24 ms make 13 moves of 8 columns, or 104.
    struct Case {
        int type;
        std::function<bool(int x, int y)> fromScene;
    } cases[] = {
        {2, [](int x, int) { return x % 16 <= 2; }},
        {3, [](int x, int) { return x % 16 >= 13; }},
        {4, [](int, int y) { return y % 16 <= 2; }},
        {5, [](int, int y) { return y % 16 >= 13; }},
        // Steps k = 0, 24, ..., 168 have copied the columns k - 23 j.
        {6, [](int x, int) {
             for (int k = 0; k <= 168; k += 24)
                 for (int j = 0; j < 24; ++j)
                     if (k - 23 * j == x) return true;
             return false;
         }},
        // Scrolls: 2 ms a step, 13 steps shown at 25 ms: the scene's right 104 columns at the left.
        {11, [](int x, int) { return x < 104; }},
    };
    for (const Case& c : cases) {
        EffectGame game("print " + std::to_string(c.type) + ",160", "", "after 25\nshot f\n");
        game.playOk();
        const Surface& frame = game.captured;
        // The captured frame means something only if the shot was really taken, so a missing one
        // stops the test here.
        ASSERT_EQ(game.shots, 1) << "type " << c.type;
        // The rows lie on both sides of the 16-pixel blind edges, with one further down the
        // screen.
        for (int y : {0, 1, 2, 3, 13, 14, 15, 16, 17, 200})
            for (int x = 0; x < 640; x += 1) {
                const bool scene = c.fromScene(x, y);
                // The scroll has moved the old picture 104 columns to the right.
                const Bgr expected = scene ? kRed : EffectGame::pattern(c.type == 11 ? x - 104 : x, y);
                // The break leaves only the column loop, so a wrong frame reports one pixel per
                // row instead of hundreds.
                if (at(frame, x, y) != expected) {
                    ADD_FAILURE() << "type " << c.type << " at " << x << "," << y;
                    break;
                }
            }
    }
}

// Blocks of 160 laid from the bottom-left corner take that corner's colour.
TEST(Effects, MosaicOutLeavesTheBlocksOfTheOldPictureOnScreen) {
    EffectGame game("print 16,100");
    game.playOk();
    for (int y : {0, 1, 159, 160, 319, 320, 479})
        for (int x : {0, 159, 160, 639}) {
            // Rows are counted from the bottom because the blocks are laid from there. For y = 0
            // the bottom-up row is 479, 479 / 160 * 160 = 320, and the corner row is 479 - 320 =
            // 159, the lowest row of the top block.
            const int bottomUpRow = 479 - y;
            const int cornerY = 479 - bottomUpRow / 160 * 160;
            EXPECT_EQ(at(game.display(), x, y), EffectGame::pattern(x / 160 * 160, cornerY)) << x << "," << y;
        }
    // The display no longer matches the scene, so the dirty area must reach the far corner for the
    // next display step to repair it.
    EXPECT_EQ(game.s->scene.dirty.right, 639);
    EXPECT_EQ(game.s->scene.dirty.bottom, 479);

    // Type 17 after type 16 must finish on the complete scene, with no blocks left over.
    EffectGame then("print 16,100\nprint 17,100");
    then.playOk();
    EXPECT_TRUE(samePixels(then.display(), then.scene()));
}

// Type 90 waits its 200 ms plus the blank of 30 and changes nothing on the display. The scene is
// still owed to the screen, so the dirty area must not be emptied.
TEST(Effects, HoldKeepsTheOldPictureAndMarksTheScreen) {
    EffectGame game("print 90,200");
    game.playOk();
    EXPECT_EQ(at(game.display(), 100, 50), EffectGame::pattern(100, 50));
    EXPECT_EQ(game.now(), 230u);
    EXPECT_FALSE(game.s->scene.dirty.isEmpty());
}

TEST(Effects, SpeedSkipAndCutSettings) {
    // Skip mode divides the duration by 8, 480 / 8 = 60, and speed 1 halves it to 240; the blank
    // of 30 is added unchanged. Speed 2 is instant and drops the blank as well. effectcut acts
    // only together with skip mode, and a negative blank counts as 0.
    struct Case {
        const char* define;
        bool skipMode;
        std::uint32_t elapsed;
    } cases[] = {
        {"", false, 510},
        {"", true, 60 + 30},
        {"seteffectspeed 1", false, 240 + 30},
        {"seteffectspeed 2", false, 0},
        {"effectcut", true, 0},
        {"effectcut", false, 510},
        {"effectblank 100", false, 580},
        {"effectblank -5", false, 480},
    };
    for (const Case& c : cases) {
        EffectGame game("print 10,480", c.define);
        // Skip mode is set directly in the state before play, so the effect sees it from its first
        // step.
        game.s->textFlow.skipMode = c.skipMode;
        game.playOk();
        EXPECT_EQ(game.now(), c.elapsed) << c.define << " skip " << c.skipMode;
        EXPECT_TRUE(samePixels(game.display(), game.scene())) << c.define;
    }
}

// A level comes from elapsed time over duration, so a duration of zero or less must end at once on
// the finished scene. The test writes no file named x, yet the masked lines must still run without
// an error.
TEST(Effects, ShortLevelEffectsNeverDivideByZero) {
    for (const char* line : {"print 10,0", "print 10,-5", "print 18,0,\"x\"", "print 15,-1,\"x\""}) {
        EffectGame game(line);
        game.s->textFlow.skipMode = true;
        game.playOk();
        EXPECT_TRUE(samePixels(game.display(), game.scene())) << line;
    }
    // Integer division turns a positive duration into zero as well, which leaves only the blank of
    // 30 ms.
    EffectGame skipped("print 10,7");  // 7 / 8 = 0 in skip mode
    skipped.s->textFlow.skipMode = true;
    skipped.playOk();
    EXPECT_EQ(skipped.now(), 30u);
}

// The click at 300 ms ends the 2000 ms effect, and the blank still follows: 300 + 30 = 330. The
// upper bound allows 15 ms for the step in which the click is noticed. The finished scene must be
// on the display even though the effect was cut short.
TEST(Effects, AClickEndsAnEffectWhenEffectSkipIsOn) {
    const std::string input = "after 300\nclick\n";
    EffectGame game("print 10,2000", "", input);
    game.playOk();
    EXPECT_GE(game.now(), 330u);
    EXPECT_LE(game.now(), 345u);
    EXPECT_TRUE(samePixels(game.display(), game.scene()));
    EXPECT_FALSE(game.s->input.click);  // the common end lowers it

    // With effectskip 0 the same click changes nothing, and the full 2000 + 30 ms pass.
    EffectGame kept("print 10,2000", "effectskip 0", input);
    kept.playOk();
    EXPECT_EQ(kept.now(), 2030u);
}

// A print with one number looks up the effect defined under it, whereas a print with a duration
// names the type itself. So print 5 runs type 10 for 480 ms here, not type 5.
TEST(Effects, EffectNumbersComeFromTheTable) {
    EffectGame game("print 5", "effect 5,10,480");
    game.playOk();
    EXPECT_EQ(game.now(), 510u);

    EffectGame masked("print 7", "effect 7,18,200," + kMask);
    masked.playOk();
    EXPECT_EQ(masked.now(), 230u);
    // The mask is stored without the script's quotes.
    EXPECT_EQ(masked.s->scene.effects[7].mask, ":c;>16,1,#000000#404040#808080#ffffff");

    EffectGame instant("print 8", "effect 8,1");
    instant.playOk();
    EXPECT_EQ(instant.now(), 0u);

    // windoweffect only stores its type and duration, so the script needs no print for this check.
    EffectGame window("", "windoweffect 10,300");
    window.playOk();
    EXPECT_EQ(window.s->scene.windowEffect.type, 10);
    EXPECT_EQ(window.s->scene.windowEffect.duration, 300);
}

// With load errors silenced, a mask that cannot be loaded makes the effect instant: the scene
// appears and neither the 300 ms nor the blank is spent.
TEST(Effects, MaskLoadedUnderNoloaderrorOrMissingIsNeverAnEndlessEffect) {
    EffectGame game("print 18,300,\"nothing.bmp\"", "noloaderror");
    game.playOk();
    EXPECT_TRUE(samePixels(game.display(), game.scene()));
    EXPECT_EQ(game.now(), 0u);
}

// One frame at parity 0 changes only the even bytes.
TEST(Effects, CrossfadeFramesAlternateOddAndEvenBytes) {
    Surface scene = image_test::solid24(4, 2, Bgr{200, 200, 200});
    Surface display = image_test::solid24(4, 2, Bgr{0, 0, 0});
    Surface out = image_test::solid24(4, 2, Bgr{0, 0, 0});
    // The rectangle is inclusive, so {0, 0, 3, 1} is the whole 4 x 2 picture, 12 bytes of pixels a
    // row. Both frames draw into the same output, which keeps what the other parity wrote.
    crossfadeFrame(out, scene, display, {0, 0, 3, 1}, 128, 0);
    for (size_t i = 0; i < out.image.bits.size(); ++i) {
        const int column = static_cast<int>(i % static_cast<size_t>(out.image.stride));
        if (column >= 12) continue;  // row padding
        EXPECT_EQ(out.image.bits[i], i % 2 == 0 ? blendOver(128, 200, 0) : 0) << i;
    }
    // The second frame writes the odd bytes at full level. The even ones must still hold the first
    // frame's blend, not the new level.
    crossfadeFrame(out, scene, display, {0, 0, 3, 1}, 255, 1);
    EXPECT_EQ(out.image.bits[1], 200);
    EXPECT_EQ(out.image.bits[0], blendOver(128, 200, 0));
}

// The frame against the rule pixel by pixel: a done pixel keeps its value, a
// mask value at least 255 below the level finishes it with the scene, one
// below the level blends by the difference, the rest keep their value.
TEST(Effects, MaskCrossfadeFramesFollowThePixelRule) {
    // This gives repeatable noise, and the salt makes scene, old picture, mask and display differ,
    // so reading from the wrong one shows up. The width of 13 gives 39 bytes of pixels a row,
    // which is not a multiple of four.
    auto channel = [](int x, int y, int c) { return static_cast<std::uint8_t>((x * 37 + y * 11 + c * 89) ^ (x * y)); };
    auto image = [&](int salt) {
        return image_test::surface24(13, 5, [&](int x, int y) {
            return Bgr{channel(x + salt, y, 0), channel(x, y + salt, 1), channel(x + salt, y + salt, 2)};
        });
    };
    const Surface scene = image(1), old = image(2), mask = image(3);
    // The levels sit around the limits. At 254 no pixel can finish, since a black mask gives only
    // 254; at 255 exactly the black ones do. At 300 masks up to 45 finish, and at 511 even a mask
    // of 255 is 256 below, so all of them do.
    for (int level : {1, 100, 254, 255, 300, 511}) {
        for (ClipRect clip : {ClipRect{0, 0, 12, 4}, ClipRect{3, 1, 9, 3}, ClipRect{5, 2, 5, 2}}) {
            Surface display = image(4);
            std::vector<std::uint8_t> done(13 * 5);
            // Every seventh pixel starts as done, so the frame must leave its value alone whatever
            // the level.
            for (size_t i = 0; i < done.size(); ++i) done[i] = i % 7 == 0;
            Surface expected = display;
            std::vector<std::uint8_t> expectedDone = done;
            for (int y = clip.top; y <= clip.bottom; ++y) {
                for (int x = clip.left; x <= clip.right; ++x) {
                    std::uint8_t& flag = expectedDone[static_cast<size_t>(y) * 13 + x];
                    // The mask's blue channel alone decides, so the noisy green and red must have
                    // no influence.
                    const int e = level - at(mask, x, y).blue;
                    if (flag || e <= 0) continue;
                    const Bgr s = at(scene, x, y), o = at(old, x, y);
                    Bgr out = s;
                    if (e <= 254) {
                        out = {blendOver(e, s.blue, o.blue), blendOver(e, s.green, o.green), blendOver(e, s.red, o.red)};
                    } else {
                        flag = 1;
                    }
                    writePixel(expected.image, x, y, out);
                }
            }
            maskCrossfadeFrame(display, scene, old, mask, done, clip, level);
            // Whole buffers are compared, which also proves that nothing outside the clip
            // rectangle was touched.
            EXPECT_EQ(display.image.bits, expected.image.bits) << level << " " << clip.left;
            EXPECT_EQ(done, expectedDone) << level << " " << clip.left;
        }
    }
}

TEST(Effects, ErrorTexts) {
    // Each row gives the define part, the script part, the error's title and its message. An empty
    // mask name counts as a missing one, and 1 and 256 are the first numbers outside the range
    // that effect accepts.
    expectSceneErrors<EffectGame>({
        {"", "print 50,100", "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
        {"", "print 15,100", "エラー", "エフェクトの三番目の画像指定がありません。"},
        {"", "print 18,100,\"\"", "エラー", "エフェクトの三番目の画像指定がありません。"},
        {"", "print 99,100,\"nofx.dll\"", "エラー", "エフェクトに指定したDLLが不正です"},
        {"effect 1,10,100", "", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"effect 256,10,100", "", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"", "geteffectspeed $1", "構文エラー", "geteffectspeedの第一引数は数字変数です。"},
        {"", "geteffectspeed %5000", "エラー", "変数番号が範囲外をさしています。"},
    });
    EffectGame speed("seteffectspeed 2\ngeteffectspeed %3\nprint 99,100,\"nofx.dll\"");
    speed.playOk();  // instant: the plug-in is not even looked for
    EXPECT_EQ(speed.s->variables.numbers[3], 2);
    EXPECT_TRUE(samePixels(speed.display(), speed.scene()));
}

TEST(Effects, PluginEffectsRunNativeLibrariesFromTheGameFolder) {
    // The part after the slash is handed to the plug-in as its parameters. The name FX.DLL must
    // find fx.so, so neither letter case nor extension has to match.
    EffectGame game("print 99,300,\"FX.DLL/wipe,3\"");
    // The library must be in the game folder before playOk, because the script looks for it while
    // playing.
    std::filesystem::copy_file(QUILLORN_TEST_EFFECT_PLUGIN, game.folder.path() / "fx.so");
    game.playOk();
    EXPECT_EQ(game.now(), 330u);
    EXPECT_TRUE(samePixels(game.display(), game.scene()));
    // The plug-in remembers its last parameters, and opening the same path reaches them through
    // its exported function.
    auto parameters = reinterpret_cast<const char* (*)()>(platform::sharedLibrarySymbol(game.folder.path() / "fx.so", "LastParameters"));
    ASSERT_TRUE(parameters);
    EXPECT_STREQ(parameters(), "wipe,3");
}

TEST(Effects, AWindowsOnlyPluginBecomesACrossfadeWithAWarning) {
    EffectGame game("print 99,400,\"win.dll\"");
    // The length is passed explicitly because the header bytes contain zeros, at which a plain C
    // string would end.
    game.folder.write("win.dll", std::string("MZ\x90\0\3\0\0\0", 8));
    // The capture surrounds only the play call, so the text searched comes from that run.
    testing::internal::CaptureStderr();
    game.playOk();
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("win.dll"), std::string::npos);
    EXPECT_EQ(game.now(), 430u);
    EXPECT_TRUE(samePixels(game.display(), game.scene()));

    // A library outside the game folder is not loaded.
    EffectGame outside(std::string("print 99,400,\"") + QUILLORN_TEST_EFFECT_PLUGIN + "\"");
    auto error = outside.play();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "エフェクトに指定したDLLが不正です");
}

TEST(Effects, ShakesTakeTheirTimeAndEndWithThePictureInPlace) {
    // An amplitude of zero or less, or a duration too short for the amplitude as in quake 3,50,
    // takes no time. The others take exactly their duration, without the blank that print effects
    // add.
    struct Case {
        const char* line;
        std::uint32_t elapsed;
    } cases[] = {
        {"quake 3,50", 0},      {"quake 2,300", 300},  {"quakex 0,500", 0}, {"quakex -2,500", 0},
        {"quakex 2,320", 320}, {"quakey 1,160", 160}, {"quakex 40,160", 160},
    };
    for (const Case& c : cases) {
        EffectGame game(c.line);
        game.playOk();
        EXPECT_EQ(game.now(), c.elapsed) << c.line;
        // A shake moves only what is shown. It must end with the display unshifted, and the
        // display still holds the old pattern because nothing has printed the red scene.
        EXPECT_TRUE(samePixels(game.shown(), game.display())) << c.line;
        EXPECT_EQ(at(game.display(), 7, 9), EffectGame::pattern(7, 9)) << c.line;
    }
}

TEST(Effects, FlushoutEndsOnWhite) {
    for (const char* line : {"flushout 270", "yugami 270"}) {
        EffectGame game(line);
        game.playOk();
        EXPECT_EQ(game.now(), 280u) << line;
        // Background and scene must be white along with the display. Otherwise the next
        // composition would bring back the red background that the script loaded.
        for (Surface* surface : {&game.display(), &game.scene(), &game.s->surfaces.background})
            EXPECT_EQ(at(*surface, 320, 240), kWhite) << line;
        EXPECT_EQ(at(game.shown(), 0, 479), kWhite) << line;
        EXPECT_TRUE(game.s->scene.backgroundName.empty());
    }
}

}  // namespace
