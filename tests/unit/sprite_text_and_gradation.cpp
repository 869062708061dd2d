// Text sprites (pinned font): their block size, cells, text and mask, and
// the sprite-font settings; `sp_rgb_gradation` on mask and copy sprites.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "image_test_support.h"
#include "sprite_test_support.h"

namespace {

using sprite_test::at;
using sprite_test::SpriteRun;

const bool kFontPinned = (setenv("QUILLORN_FONT", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 1), true);

struct Size {
    int width, height;
    bool operator==(const Size&) const = default;
};

TEST(TextSprites, BlockSizes) {
    struct Case {
        const char* lines;
        Size image;
        int cells;
    } cases[] = {
        {"strsp 1,\"ＡＢ\",10,10,2,1,20,20,0,0,0,0,#ff0000,#00ff00", {168, 22}, 2},
        {"strsp 1,\"ＡＢ\",10,10,2,2,20,20,0,4,0,0", {84, 50}, 1},
        {"strsp 1,\"ＡＢ\",10,10,2,1,20,20,-5,-5,0,0", {74, 22}, 1},  // glyph overhang: 2 * 15 + 5 + 2
        {"strsp 1,\"ＡＢ\",10,10,2,1,20,20,0,0,0,1", {86, 22}, 1},
        {"shadedistance 3,-4\nstrsp 1,\"ＡＢ\",10,10,2,1,20,20,0,0,0,1", {90, 26}, 1},
        {"logsp 1,\"ＡＢ\",10,10", {1202, 450}, 1},
        {"logsp2 1,\"ＡＢ\",10,10,10,12,2,3", {558, 242}, 1},
        {"strsph 1,\"ＡＢ\",10,10,2,1,20,20,0,0,0,0", {84, 22}, 1},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.lines);
        game.playOk();
        const SpriteSlot& slot = game.s.sprites.sprites[1];
        const Surface& surface = slot.surface;
        EXPECT_EQ((Size{surface.image.width, surface.image.height}), c.image) << c.lines;
        EXPECT_EQ(surface.cellCount, c.cells) << c.lines;
        EXPECT_EQ(slot.tag, "bklg");
        EXPECT_EQ(surface.transMode, kTransAlphaMask);
        EXPECT_EQ(surface.alpha, 255);
        EXPECT_EQ(surface.animMode, 3);
        EXPECT_EQ(surface.cellDelay, 16777215);
        EXPECT_EQ(slot.visible, std::string(c.lines).find("strsph") == std::string::npos ? 1 : 0) << c.lines;
    }
    // Sizes without pixels or beyond the picture limits give an empty sprite.
    for (const char* line : {"strsp 1,\"Ａ\",0,0,100000,100000,20,20,0,0,0,0",
                             "strsp 1,\"Ａ\",0,0,-3,1,20,20,0,0,0,0", "strsp 1,\"Ａ\",0,0,1,1,3000,20,0,0,0,0"}) {
        SpriteRun game(line);
        game.playOk();
        EXPECT_FALSE(game.s.sprites.sprites[1].surface.hasImage()) << line;
        EXPECT_EQ(game.s.sprites.sprites[1].tag, "bklg") << line;
    }
}

// Where the text has coverage a, its cell holds colour * a / 255 on black and
// its mask 255 - a on white.
TEST(TextSprites, EachColourCellIsTheTextBesideItsMask) {
    // One column, two rows: the second character goes on the second line.
    SpriteRun game("strsp 1,\"ＡＢ\",10,10,1,2,20,20,0,4,0,0,#ff0000,#00ff00");
    game.playOk();
    const Surface& surface = game.s.sprites.sprites[1].surface;
    ASSERT_EQ(surface.image.width, 88);
    const int block = 22;
    int inkTop = 0, inkBottom = 0;
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < surface.image.height; ++y)
            for (int x = 0; x < block; ++x) {
                const Bgr text = at(surface, 2 * k * block + x, y);
                const Bgr mask = at(surface, (2 * k + 1) * block + x, y);
                const int a = k == 0 ? text.red : text.green;
                EXPECT_EQ(mask.blue, 255 - a) << k << " " << x << "," << y;
                EXPECT_EQ(k == 0 ? text.green : text.red, 0);
                if (a > 0 && k == 0) (y < 24 ? inkTop : inkBottom) += 1;
            }
    EXPECT_GT(inkTop, 20) << "the first line holds the first character";
    EXPECT_GT(inkBottom, 20) << "the second starts a pitch lower";
    // On the screen the red text lies over the background.
    SpriteRun shown("bg \"#0000ff\",1\nstrsp 1,\"ＡＢ\",10,10,2,2,20,20,0,4,0,0,#ff0000\nprint 1");
    shown.playOk();
    int red = 0;
    for (int y = 10; y < 60; ++y)
        for (int x = 10; x < 54; ++x) red += at(shown.display(), x, y) == Bgr{0, 0, 255};
    EXPECT_GT(red, 10);
    EXPECT_EQ(at(shown.display(), 9, 9), (Bgr{255, 0, 0}));
}

TEST(TextSprites, SpfontSettings) {
    struct Case {
        const char* line;
        bool set;
        int width, height, pitchX, pitchY;
        bool bold, shadow;
    } cases[] = {
        {"spfont \"face\"", true, 26, 26, 26, 28, true, true},
        {"spfont \"face\",10,12,2,3,0,1", true, 10, 12, 12, 15, false, true},
        {"spfont \"face\",10,12,2,3,0,1\nspfont clear", false, -1, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.line);
        game.playOk();
        const SpriteFontSettings& font = game.s.sprites.font;
        EXPECT_EQ(font.set, c.set) << c.line;
        EXPECT_EQ((std::vector<int>{font.width, font.height, font.pitchX, font.pitchY, font.bold, font.shadow}),
                  (std::vector<int>{c.width, c.height, c.pitchX, c.pitchY, c.bold, c.shadow}))
            << c.line;
    }
}

// A 10-wide picture with its mask beside it: key green at column 3 of rows
// 10..20 and at column 5 of row 12, grey elsewhere, the mask black.
std::string gradationPicture(int firstKeyRow, int lastKeyRow) {
    Surface picture = image_test::surface24(20, 30, [&](int x, int y) {
        if (x >= 10) return Bgr{0, 0, 0};
        if ((x == 3 && y >= firstKeyRow && y <= lastKeyRow) || (x == 5 && y == 12 && lastKeyRow > 12))
            return Bgr{0, 255, 0};
        return Bgr{90, 90, 90};
    });
    return image_test::bmpFile(picture.image);
}

TEST(SpriteGradation, KeyPixelsTakeTheirRowsColour) {
    const std::string command = "sp_rgb_gradation 1,0,0,0,200,100,50,0,255,0,77";
    SpriteRun mask("lsp 1,\":a;grad.bmp\",0,0\nprint 1\n" + command);
    mask.folder.write("grad.bmp", gradationPicture(10, 20));
    mask.playOk();
    const Surface& m = mask.s.sprites.sprites[1].surface;
    EXPECT_EQ(at(m, 3, 10), (Bgr{0, 0, 0}));
    EXPECT_EQ(at(m, 3, 15), (Bgr{25, 50, 100}));
    EXPECT_EQ(at(m, 3, 20), (Bgr{50, 100, 200}));
    EXPECT_EQ(at(m, 5, 12), (Bgr{10, 20, 40}));
    EXPECT_EQ(at(m, 4, 15), (Bgr{90, 90, 90}));
    EXPECT_EQ(at(m, 13, 15), (Bgr{77, 77, 77}));
    EXPECT_EQ(at(m, 14, 15), (Bgr{0, 0, 0}));
    EXPECT_EQ(at(m, 13, 9), (Bgr{0, 0, 0}));
    EXPECT_EQ(mask.s.scene.dirty.right, 11);

    // Not in mode 1: no mask half is written.  One key row: the start colour.
    SpriteRun copy("lsp 1,\":c;grad.bmp\",0,0\n" + command);
    copy.folder.write("grad.bmp", gradationPicture(7, 7));
    copy.playOk();
    const Surface& c = copy.s.sprites.sprites[1].surface;
    EXPECT_EQ(at(c, 3, 7), (Bgr{0, 0, 0}));
    EXPECT_EQ(at(c, 13, 7), (Bgr{0, 0, 0}));

    // No window picture: nothing; an 8-bit picture: the filter error.
    SpriteRun window(command.substr(0, 17) + "-1" + command.substr(18));
    window.playOk();
    SpriteRun eight("lsp 1,\":c;eight.bmp\",0,0\n" + command);
    Surface picture;
    picture.createBlank(4, 4, 8);
    eight.folder.write("eight.bmp", image_test::bmpFile(picture.image));
    eight.play();
    EXPECT_EQ(eight.errorText(), "フルカラー画像以外ではフィルタはかけられません");
}

}  // namespace
