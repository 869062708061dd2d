// The sprite commands: the areas they add to DirtyRect, the alpha and
// rotation arithmetic, their errors and queries, `spstr`, and the pictures
// composition makes of both tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "graphics/compose_scene.h"
#include "image_test_support.h"
#include "sprite_test_support.h"

namespace {

using sprite_test::at;
using sprite_test::SpriteRun;

// Bgr lists blue first, so kRed is the scripts' #ff0000 and kYellow their #ffff00. kGrey is 0x96
// three times, the #969696 background of the drawing tests.
constexpr Bgr kGrey{150, 150, 150};
constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kYellow{0, 255, 255};

Bgr grey(int v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

// The closing `print 1` empties DirtyRect, so a case built on this prefix sees just the area its
// own command adds. The same holds for the two prefixes below.
const std::string kSprite = "lsp 5,\":c;>100,50,#ff0000\",10,20\nprint 1\n";
const std::string kHidden = "lsph 5,\":c;>100,50,#ff0000\",10,20\nprint 1\n";
// The position of an lsp2 sprite is its centre. Its area is a square that holds the picture at any
// angle: half the diagonal of 100 x 50 is 55.9, rounded up to 56, which gives 264 to 376 around x
// = 320.
const std::string kLsp2 = "lsp2 3,\":c;>100,50,#ffff00\",320,240,100,100,0\nprint 1\n";

// An lsp area reaches one past the sprite's far edge: 10 + 100 + 1 = 111 and 20 + 50 + 1 = 71. A
// move adds the old and the new place, so `msp 5,5,5` ends at 116, 76, and parts left of or above
// the screen are cut to 0. Hidden sprites add nothing, while the hide and resume commands add the
// whole screen whatever is loaded.
TEST(SpriteCommands, AreasAddedToDirtyRect) {
    struct Case {
        std::string lines;
        std::optional<ClipRect> dirty;  // none: nothing added
    } cases[] = {
        {"lsp 5,\":c;>100,50,#ff0000\",10,20", ClipRect{10, 20, 111, 71}},
        {"lsph 5,\":c;>100,50,#ff0000\",10,20", {}},
        {kSprite + "lsph 5,\":c;>100,50,#ff0000\",10,20", ClipRect{10, 20, 111, 71}},
        {kSprite + "msp 5,5,5", ClipRect{10, 20, 116, 76}},
        {kSprite + "amsp 5,-30,-30", ClipRect{0, 0, 111, 71}},
        {kHidden + "msp 5,5,5", {}},
        {kSprite + "vsp 5,0", ClipRect{10, 20, 111, 71}},
        {kSprite + "vsp 5,1", {}},
        {kSprite + "csp 5", ClipRect{10, 20, 111, 71}},
        {kSprite + "csp -1", ClipRect{10, 20, 111, 71}},
        {kHidden + "csp 5", {}},
        {kSprite + "cell 5,0", ClipRect{10, 20, 111, 71}},
        {kHidden + "cell 5,0", {}},
        {kSprite + "spreload 5", ClipRect{10, 20, 111, 71}},
        {"vsp 7,1\ncsp 7\ncell 7,1\nspreload 7", {}},
        {"strsph 7,\"A\",0,0,1,1,10,10,0,0,0,0\nprint 1\nspreload 7", {}},
        {"lsp 4,\"*3\"", ClipRect{0, 0, 639, 479}},
        {"allsphide", ClipRect{0, 0, 639, 479}},
        {"allspresume", ClipRect{0, 0, 639, 479}},
        {"sphide 1,5", ClipRect{0, 0, 639, 479}},
        {"spresume", ClipRect{0, 0, 639, 479}},
        {"allsp2hide", ClipRect{0, 0, 639, 479}},
        {"allsp2resume", ClipRect{0, 0, 639, 479}},
        {"lsp2 3,\":c;>100,50,#ffff00\",320,240,100,100,0", ClipRect{264, 184, 376, 296}},
        {"lsp2 3,\":c;>100,50,#ffff00\",0,0,100,100,0", ClipRect{0, 0, 56, 56}},
        {"lsph2 3,\":c;>100,50,#ffff00\",320,240,100,100,0", {}},
        {kLsp2 + "msp2 3,10,0,0,0,0", ClipRect{264, 184, 386, 296}},
        {kLsp2 + "amsp2 3,320,240,200,200,0", ClipRect{208, 128, 432, 352}},
        {kLsp2 + "vsp2 3,0", ClipRect{264, 184, 376, 296}},
        {kLsp2 + "csp2 3", ClipRect{264, 184, 376, 296}},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.lines);
        game.playOk();
        const DirtyRect& dirty = game.s.scene.dirty;
        // An empty rectangle is asked through isEmpty, so the test does not depend on which corner
        // values stand for empty.
        if (!c.dirty) {
            EXPECT_TRUE(dirty.isEmpty()) << c.lines;
            continue;
        }
        // Comparing the corners as one vector shows all four in a failure message.
        EXPECT_EQ((std::vector<int>{dirty.left, dirty.top, dirty.right, dirty.bottom}),
                  (std::vector<int>{c.dirty->left, c.dirty->top, c.dirty->right, c.dirty->bottom}))
            << c.lines;
    }
}

// An alpha of -1 means none was given. Relative changes then count from 255: -55 gives 200, and
// +50 stays at 255. Other values are clamped to 0 to 255, but a literal -1 passed to lsp stays -1.
TEST(SpriteCommands, AlphaAndRotationArithmetic) {
    const std::string tag = "\":c;>10,10,#ff0000\"";
    struct Case {
        std::string lines;
        int alpha;
        // Stays at 0 in the first table, whose loop does not look at it.
        int rotation = 0;
    } cases[] = {
        {"lsp 1," + tag + ",0,0", -1},
        {"lsp 1," + tag + ",0,0,300", 255},
        {"lsp 1," + tag + ",0,0,-5", 0},
        {"lsp 1," + tag + ",0,0,-1", -1},
        {"lsp 1," + tag + ",0,0,100\nlsp 1," + tag + ",5,5", 100},  // the same tag keeps its alpha
        {"lsp 1," + tag + ",0,0\nmsp 1,0,0,-300", 0},
        {"lsp 1," + tag + ",0,0\nmsp 1,0,0,-55", 200},
        {"lsp 1," + tag + ",0,0\nmsp 1,0,0,50", 255},
        {"lsp 1," + tag + ",0,0,10\nmsp 1,0,0,-20", 0},
        {"lsp 1," + tag + ",0,0\namsp 1,0,0,999", 255},
        {"lsp 1," + tag + ",0,0\namsp 1,0,0", -1},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.lines);
        game.playOk();
        EXPECT_EQ(game.s.sprites.sprites[1].surface.alpha, c.alpha) << c.lines;
    }
    // Here a missing alpha is stored as 255, not -1. The rotation rules differ by command: amsp2
    // keeps the sign of the remainder (-400 gives -40), whereas msp2 brings the sum into 0 to 359
    // (10 - 20 gives 350).
    const Case transformed[] = {
        {"lsp2 1," + tag + ",0,0,100,100,0", 255, 0},
        {"lsp2 1," + tag + ",0,0,100,100,0,77", 77, 0},
        {"lsp2 1," + tag + ",0,0,100,100,0,300", 255, 0},
        {"lsp2 1," + tag + ",0,0,100,100,0\namsp2 1,0,0,100,100,450", 255, 90},
        {"lsp2 1," + tag + ",0,0,100,100,0\namsp2 1,0,0,100,100,-400", 255, -40},
        {"lsp2 1," + tag + ",0,0,100,100,350\nmsp2 1,0,0,0,0,20", 255, 10},
        {"lsp2 1," + tag + ",0,0,100,100,10\nmsp2 1,0,0,0,0,-20", 255, 350},
        {"lsp2 1," + tag + ",0,0,100,100,0,40\nmsp2 1,0,0,0,0,0,-50", 0, 0},
        {"lsp2 1," + tag + ",0,0,100,100,700", 255, 700},  // lsp2 stores the rotation as given
    };
    for (const Case& c : transformed) {
        SpriteRun game(c.lines);
        game.playOk();
        EXPECT_EQ(game.s.sprites.transformed[1].surface.alpha, c.alpha) << c.lines;
        EXPECT_EQ(game.s.sprites.transformed[1].rotation, c.rotation) << c.lines;
    }
}

// The limits sit just past the tables: lsp numbers end at 999 and lsp2 numbers at 255. -1 is an
// error for vsp, though csp takes it as "all sprites". Moving a sprite that was never loaded is an
// error, unlike vsp, csp or cell on one. In the lsp2 messages the full-width 2 belongs to the
// wording and the sprite number follows it.
TEST(SpriteCommands, Errors) {
    struct Case {
        const char* line;
        const char* caption;
        // Compared in full. An spstr message repeats the faulty piece of the string, and a
        // well-formed S piece whose file is absent gets the load error instead.
        const char* message;
    } cases[] = {
        {"lsp 1000,\"a.bmp\",0,0", "エラー", "定義されていないスプライト1000を使おうとしました。"},
        {"vsp -1,1", "エラー", "定義されていないスプライト-1を使おうとしました。"},
        {"csp -2", "エラー", "定義されていないスプライト-2を使おうとしました。"},
        {"msp 3,1,1", "エラー", "定義されていないスプライト3を使おうとしました。"},
        {"amsp 3,1,1", "エラー", "定義されていないスプライト3を使おうとしました。"},
        {"lsp2 256,\"a.bmp\",0,0,100,100,0", "エラー", "定義されていないスプライト２256を使おうとしました。"},
        {"msp2 3,0,0,0,0,0", "エラー", "定義されていないスプライト２3を使おうとしました。"},
        {"amsp2 3,0,0,0,0,0", "エラー", "定義されていないスプライト２3を使おうとしました。"},
        {"getspmode 1,1", "構文エラー", "getspmodeの第一引数は数字変数です。"},
        {"getspmode %4096,1", "エラー", "変数番号が範囲外をさしています。"},
        {"getspsize 1,1,%2", "構文エラー", "getspsizeの第ニ引数は数字変数です。"},
        {"getspsize 1,%1,2", "構文エラー", "getspsizeの第三引数は数字変数です。"},
        {"getspsize 1,%1,%2,3", "構文エラー", "getspsizeの第四引数は数字変数です。"},
        {"spfont big", "エラー", "spfontの引数は、文字列もしくはclearです。"},
        {"spstr \"X1\"", "エラー", "拡張ボタン指定が間違っています：X1"},
        {"spstr \"C1000\"", "エラー", "拡張ボタン指定が間違っています：C1000"},
        {"spstr \"M1,2\"", "エラー", "拡張ボタン指定が間違っています：M1,2"},
        {"spstr \"S200,(a.wav)\"", "エラー", "拡張ボタン指定が間違っています：S200,(a.wav)"},
        {"spstr \"S1a.wav\"", "エラー", "拡張ボタン指定が間違っています：S1a.wav"},
        {"spstr \"C1234567890123456789\"", "構文エラー", "数字が長すぎます。:C1234567890123456789"},
        {"spstr \"S1,(a.wav)\"", "ロードエラー", "ファイルa.wavを開けません。"},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.line);
        // play, not playOk, because each of these scripts has to stop with an error.
        game.play();
        // Ends the test here if the script ran through, since caption and text are read from the
        // error.
        ASSERT_TRUE(game.error) << c.line;
        EXPECT_EQ(game.errorCaption(), c.caption) << c.line;
        EXPECT_EQ(game.errorText(), c.message) << c.line;
    }
}

// Sprite 2 is loaded hidden and sprite 9 not at all, so the queries meet a shown, a hidden and an
// empty sprite. The final `csp -1` has to clear hidden sprites and the `*` tags too.
TEST(SpriteCommands, QueriesAndClearing) {
    SpriteRun game(
        "lsp 1,\":a/3,100,0;>300,40,#ff0000\",7,8\nlsph 2,\":c;>10,10,#ff0000\",1,1\n"
        "getspsize 1,%1,%2,%3\ngetspmode %4,1\ngetspmode %5,2\ngetspsize 9,%6,%7\n"
        "lsp 3,\"*\"\nlsp 4,\"*5\"\ncsp -1");
    game.playOk();
    // 300 pixels are shared by 3 cells, and mode `a` gives half of each cell to the mask: 300 / 3
    // / 2 = 50.
    EXPECT_EQ(game.number(1), 50);
    EXPECT_EQ(game.number(2), 40);
    EXPECT_EQ(game.number(3), 3);
    EXPECT_EQ(game.number(4), 1);
    EXPECT_EQ(game.number(5), 0);
    // Asking the size of an empty sprite gives 0 and is no error.
    EXPECT_EQ(game.number(6), 0);
    for (int n : {1, 2, 3, 4}) {
        EXPECT_TRUE(game.s.sprites.sprites[n].tag.empty()) << n;
        // Clearing a loaded sprite also moves it to x = -1000; sprite 9 below shows that this
        // depends on having a tag.
        EXPECT_EQ(game.s.sprites.sprites[n].x, -1000) << n;
    }
    EXPECT_EQ(game.s.sprites.sprites[9].x, 0) << "a sprite without a tag keeps its place";
}

// Sprite 3 starts hidden, 10 and 12 shown. C hides a sprite or a range, P shows one at a given
// cell, and M moves and shows one. The pieces act from left to right, so `p3C3` leaves sprite 3
// hidden. A range written backwards, as in `C12-10`, does nothing. Letter case, blanks, tabs and
// missing separators make no difference.
TEST(SpriteCommands, SpriteStrings) {
    const std::string setup =
        "lsp 3,\":c/3;>30,10,#ff0000\",0,0\nlsp 10,\":c;>10,10,#ff0000\",0,0\n"
        "lsp 12,\":c;>10,10,#ff0000\",0,0\nlsph 13,\":c;>10,10,#ff0000\",0,0\nvsp 3,0\nprint 1\n";
    struct Case {
        const char* string;
        int visible3, x3, y3, cell3;
        int visible10, visible12;
    } cases[] = {
        {"C10-12 M3,100,200", 1, 100, 200, 0, 0, 0},
        {"c10m3, 100 ,\t200", 1, 100, 200, 0, 0, 1},
        {"C12-10", 0, 0, 0, 0, 1, 1},
        {"P3,2", 1, 0, 0, 2, 1, 1},
        {"p3C3", 0, 0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SpriteRun game(setup + "spstr \"" + c.string + "\"");
        game.playOk();
        const auto& sprites = game.s.sprites.sprites;
        EXPECT_EQ(sprites[3].visible, c.visible3) << c.string;
        EXPECT_EQ(sprites[3].x, c.x3) << c.string;
        EXPECT_EQ(sprites[3].y, c.y3) << c.string;
        EXPECT_EQ(sprites[3].surface.cell, c.cell3) << c.string;
        EXPECT_EQ(sprites[10].visible, c.visible10) << c.string;
        EXPECT_EQ(sprites[12].visible, c.visible12) << c.string;
    }
    // P on a shown sprite whose cell stays adds nothing; a sound goes to the hook.
    SpriteRun same(setup + "vsp 3,1\nprint 1\nspstr \"P3,0 S7,() s8,(ok.wav)\"");
    std::vector<std::string> sounds;
    // Set before the script runs and records calls instead of playing, so ok.wav need not exist in
    // the folder.
    same.s.hooks.playSpriteStringSound = [&](EngineState&, int channel, const std::string& file) {
        sounds.push_back(std::to_string(channel) + ":" + file);
    };
    same.playOk();
    // `vsp 3,1` adds an area of its own, but the `print 1` after it has emptied DirtyRect before
    // spstr runs.
    EXPECT_TRUE(same.s.scene.dirty.isEmpty());
    // Empty brackets still reach the hook, with an empty file name.
    EXPECT_EQ(sounds, (std::vector<std::string>{"7:", "8:ok.wav"}));
}

// Each picture has one colour in its left ten columns and another in its right ten. `l` takes the
// transparent colour from the left corner, `r` from the right one, `#ff0000` names it, `c` has
// none, and `a` uses the right half as a mask.
TEST(SpriteCommands, LspDrawsEveryModeWithAndWithoutAlpha) {
    struct Case {
        std::string tag;
        int x;
        // Alpha 128 over the background gives (200 * 128 + 150 * 127) / 256 = 174. In a mask
        // darker is more opaque: 0x40 is 64, so the picture weighs 255 - 64 = 191 and (200 * 191 +
        // 150 * 64) / 256 = 186.
        Bgr expected;
    } cases[] = {
        {":c;>10,10,#c8c8c8", 5, grey(200)},
        {":c;>10,10,#c8c8c8\",0,0,128", 5, grey(174)},
        {":l;>20,10,#ff0000#c8c8c8", 5, kGrey},
        {":l;>20,10,#ff0000#c8c8c8", 15, grey(200)},
        {":l;>20,10,#ff0000#c8c8c8\",0,0,128", 15, grey(174)},
        {":r;>20,10,#c8c8c8#ff0000", 15, kGrey},
        {":r;>20,10,#c8c8c8#ff0000", 5, grey(200)},
        {":#ff0000;>20,10,#ff0000#c8c8c8", 5, kGrey},
        {":#ff0000;>20,10,#ff0000#c8c8c8\",0,0,128", 15, grey(174)},
        {":a;>20,10,#c8c8c8#404040", 5, grey(186)},
        {":a;>20,10,#c8c8c8#404040\",0,0,128", 5, grey(168)},
        {":l;eight.bmp", 5, kGrey},
        {":l;eight.bmp", 15, grey(200)},
        {":c;eight.bmp\",0,0,128", 15, grey(174)},
    };
    for (const Case& c : cases) {
        // A tag may carry its alpha argument after its closing quote.
        const bool withAlpha = c.tag.find("\",0,0,") != std::string::npos;
        const std::string arguments = withAlpha ? "\"" + c.tag : "\"" + c.tag + "\",0,0";
        SpriteRun game("bg \"#969696\",1\nlsp 1," + arguments + "\nprint 1");
        // A palette picture with the same layout as the generated ones, so that 8-bit sources go
        // through the `l` and `c` modes as well. Index 1 is red, index 2 the grey of 200.
        Surface eight;
        eight.createBlank(20, 10, 8);
        eight.image.palette[1] = {0, 0, 255, 0};
        eight.image.palette[2] = {200, 200, 200, 0};
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) eight.image.row(y)[x] = x < 10 ? 1 : 2;
        // Has to be in the folder before playOk, when the script loads it.
        game.folder.write("eight.bmp", image_test::bmpFile(eight.image));
        game.playOk();
        EXPECT_EQ(at(game.display(), c.x, 5), c.expected) << c.tag << " at " << c.x;
    }
}

// A 100 x 50 picture centred on 320, 240 starts at 270, 215, so x = 269 is still background.
// Turned by 90 degrees it is 50 wide and 100 high, which covers 300, 280 and leaves 270, 230.
// Adding gives 150 + 64 = 214, or 150 + 32 = 182 at alpha 128; subtracting gives 86. A width scale
// of 0 draws nothing.
TEST(SpriteCommands, Lsp2SpritesOverTheScene) {
    struct Case {
        std::string line;
        int x, y;
        Bgr expected;
    } cases[] = {
        {"lsp2 3,\":c;>100,50,#ffff00\",320,240,100,100,0", 270, 215, kYellow},
        {"lsp2 3,\":c;>100,50,#ffff00\",320,240,100,100,0", 269, 215, kGrey},
        {"lsp2 3,\":c;>100,50,#ffff00\",320,240,100,100,90", 300, 280, kYellow},
        {"lsp2 3,\":c;>100,50,#ffff00\",320,240,100,100,90", 270, 230, kGrey},
        {"lsp2add 3,\":c;>100,50,#404040\",320,240,100,100,0", 320, 240, grey(214)},
        {"lsp2add 3,\":c;>100,50,#404040\",320,240,100,100,0,128", 320, 240, grey(182)},
        {"lsp2sub 3,\":c;>100,50,#404040\",320,240,100,100,0", 320, 240, grey(86)},
        {"lsp2 3,\":c;>100,50,#404040\",320,240,100,100,0,128", 320, 240, grey(106)},
        {"lsp2 3,\":c;>100,50,#404040\",320,240,0,100,0", 320, 240, kGrey},
        {"lsph2 3,\":c;>100,50,#404040\",320,240,100,100,0", 320, 240, kGrey},
        {"lsp2 3,\":c;>100,50,#404040\",320,240,100,100,0\nallsp2hide", 320, 240, kGrey},
        // lsp2 sprites lie over the front lsp sprites.
        {"lsp 0,\":c;>640,480,#ff0000\",0,0\nlsp2 3,\":c;>100,50,#ffff00\",320,240,100,100,0", 320, 240, kYellow},
    };
    for (const Case& c : cases) {
        SpriteRun game("bg \"#969696\",1\n" + c.line + "\nprint 1");
        game.playOk();
        EXPECT_EQ(at(game.display(), c.x, c.y), c.expected) << c.line;
    }
    // Rebuilding part of an additive sprite's square adds it only once.
    SpriteRun partial("bg \"#969696\",1\nlsp2add 3,\":c;>100,50,#404040\",320,240,100,100,0\nprint 1\n"
                      "lsp 1,\":c;>10,10,#ff0000\",300,230\nprint 1");
    partial.playOk();
    // Inside the rebuilt area the lsp sprite is drawn first and the additive one over it: red plus
    // 64 in each channel, with red held at 255.
    EXPECT_EQ(at(partial.display(), 305, 235), (Bgr{64, 64, 255}));
    // Just outside the rebuilt area, which ends at 311, 241. A second adding would have raised 214
    // to 255 here and at the farther point below.
    EXPECT_EQ(at(partial.display(), 312, 242), grey(214));
    EXPECT_EQ(at(partial.display(), 330, 250), grey(214));
}

// All conditions must hold together: shown, copy mode, no alpha or 255, and the whole 640 x 480
// covered. At 1,0 the first column stays open. The 700 x 500 sprite at -10,-10 reaches 690, 490
// and so covers the screen. Mode `l` does not count, even for a picture of a single colour.
TEST(SpriteCommands, OnlyAnOpaqueFullScreenCopySpriteHidesTheBackground) {
    struct Case {
        const char* line;
        bool covered;
    } cases[] = {
        {"lsp 600,\":c;>640,480,#ff0000\",0,0", true},
        {"lsp 600,\":c;>640,480,#ff0000\",0,0,255", true},
        {"lsp 600,\":c;>640,480,#ff0000\",0,0,254", false},
        {"lsp 600,\":c;>640,480,#ff0000\",1,0", false},
        {"lsp 600,\":l;>640,480,#ff0000\",0,0", false},
        {"lsph 600,\":c;>640,480,#ff0000\",0,0", false},
        {"lsp 600,\":c;>700,500,#ff0000\",-10,-10", true},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.line);
        game.playOk();
        EXPECT_EQ(backgroundCovered(game.s), c.covered) << c.line;
    }
}

// csp and vsp erase the window even though sprite 1 was never loaded, so the effect belongs to the
// command and not to a visible change.
TEST(SpriteCommands, ChangingCommandsEraseTheTextWindow) {
    struct Case {
        const char* line;
        bool erased;
    } cases[] = {
        {"lsp 1,\":c;>10,10,#ff0000\",0,0", true},
        {"lsp2 1,\":c;>10,10,#ff0000\",0,0,100,100,0", true},
        {"csp 1", true},
        {"vsp 1,0", true},
        {"cell 1,0", false},
        {"spstr \"C1\"", false},
        {"allsphide", false},
    };
    for (const Case& c : cases) {
        // The text puts the window up and `@` waits for the click given as input; without that
        // step the command under test would not be reached.
        SpriteRun game(std::string("erasetextwindow 1\nあ@\n") + c.line, "", {"click"});
        game.playOk();
        EXPECT_EQ(!game.s.textWindow.windowDisplayed, c.erased) << c.line;
    }
}

// textoff hides the chip and leaves sprite 6, which is not registered as one, alone.
TEST(SpriteCommands, WindowChipsDisappearWithTheTextWindow) {
    SpriteRun off("lsp 4,\":c;>10,10,#ff0000\",0,0\nlsp 6,\":c;>10,10,#ff0000\",0,0\ntextoff", "windowchip 4");
    off.playOk();
    EXPECT_EQ(off.s.sprites.sprites[4].visible, 0);
    EXPECT_EQ(off.s.sprites.sprites[6].visible, 1);
    // texton shows the chip even though lsph loaded it hidden.
    SpriteRun on("lsph 4,\":c;>10,10,#ff0000\",0,0\ntexton", "windowchip 4");
    on.playOk();
    EXPECT_EQ(on.s.sprites.sprites[4].visible, 1);
}

}  // namespace
