// Direct drawing into the displayed picture, `draw` and the window copies,
// `blt`, and the bars and numbers composition lays over the scene: exact
// pixels read from DisplaySurface and from what the window shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/bars_and_numbers.h"
#include "graphics/blend.h"
#include "image_test_support.h"
#include "sprite_test_support.h"
#include "text/glyph_renderer.h"

namespace {

using sprite_test::at;
using sprite_test::SpriteRun;

constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kGreen{0, 255, 0};
constexpr Bgr kBlue{255, 0, 0};

Bgr grey(int v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

// Three 10 x 10 cells: red, green, blue.
void writeCells(SpriteRun& game) {
    const Surface cells = image_test::surface24(30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlue; });
    game.folder.write("cells.bmp", image_test::bmpFile(cells.image));
}

// A mode-1 picture: a red 10 x 10 half and a mask of MASK beside it.
void writeMasked(SpriteRun& game, int mask) {
    const Surface picture =
        image_test::surface24(20, 10, [mask](int x, int) { return x < 10 ? kRed : grey(mask); });
    game.folder.write("masked.bmp", image_test::bmpFile(picture.image));
}

struct Probe {
    int x, y;
    Bgr colour;
};

TEST(DirectDrawing, PixelsDrawnIntoTheDisplay) {
    const std::string cells = "lsph 5,\":c/3,0,3;cells.bmp\",0,0\n";
    const std::string masked = "lsph 6,\":a;masked.bmp\",0,0\n";
    const std::string copyMasked = "lsph 6,\":c;masked.bmp\",0,0\n";
    struct Case {
        std::string lines;
        int mask;  // of masked.bmp
        std::vector<Probe> probes;
    } cases[] = {
        {"drawfill 10,20,30", 0, {{0, 0, {30, 20, 10}}, {639, 479, {30, 20, 10}}}},
        {"drawfill 10,20,30\ndrawclear", 0, {{0, 0, kBlack}, {639, 479, kBlack}}},
        {"bg #00ff00,1\ndrawfill 255,0,0\ndrawbg", 0, {{320, 240, kGreen}}},
        // The cell beyond the last draws the last.
        {cells + "drawsp 5,7,255,100,100", 0, {{100, 100, kBlue}, {109, 109, kBlue}, {110, 100, kBlack}}},
        {cells + "drawsp 5,-3,255,100,100", 0, {{100, 100, kRed}}},
        {cells + "drawsp 5,1,128,100,100", 0, {{105, 105, {0, 128, 0}}}},
        // Sprites without a picture, or outside the table, draw nothing.
        {"drawsp 7,0,255,0,0\ndrawsp 1000,0,255,0,0\ndrawsp -1,0,255,0,0\ndrawsp2 1000,0,255,0,0,100,100,0", 0,
         {{0, 0, kBlack}}},
        {cells + "drawsp2 5,1,255,100,100,200,200,0", 0, {{91, 91, kGreen}, {108, 108, kGreen}, {89, 100, kBlack}}},
        // The cell centred on (x, y) at its size.
        {masked + "drawsp3 6,0,255,100,100,1000,0,0,1000", 0,
         {{95, 95, kRed}, {104, 104, kRed}, {94, 100, kBlack}, {105, 100, kBlack}, {100, 94, kBlack}}},
        {masked + "drawsp3 6,0,255,100,100,0,0,0,0", 0, {{100, 100, kBlack}}},
        {masked + "drawsp3 6,0,255,100,100,1,0,0,1", 0, {{100, 100, kBlack}}},
        // Twice the size: u = 5 + (px - 100) / 2.
        {masked + "drawsp3 6,0,255,100,100,2000,0,0,2000", 0,
         {{90, 100, kRed}, {109, 100, kRed}, {89, 100, kBlack}, {110, 100, kBlack}}},
        // A shear, mapped back as written: u = 5 + dx + dy / 2, v = 5 + dy.
        {masked + "drawsp3 6,0,255,100,100,1000,500,0,1000", 0,
         {{93, 104, kRed}, {92, 104, kBlack}, {102, 104, kRed}, {103, 104, kBlack}, {100, 105, kBlack}}},
        // Mask 128: d = T[128][0] + T[127][255]; with alpha 100 e = T[127][100] = 49.
        {masked + "drawsp3 6,0,255,100,100,1000,0,0,1000", 128, {{100, 100, {0, 0, 127}}}},
        {masked + "drawsp3 6,0,100,100,100,1000,0,0,1000", 128, {{100, 100, {0, 0, 49}}}},
        // A copy-mode picture is read as picture and mask all the same.
        {copyMasked + "drawsp3 6,0,255,100,100,1000,0,0,1000", 0, {{95, 100, kRed}, {105, 100, kBlack}}},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.lines);
        writeCells(game);
        writeMasked(game, c.mask);
        game.playOk();
        for (const Probe& p : c.probes) EXPECT_EQ(at(game.display(), p.x, p.y), p.colour) << c.lines << " at " << p.x << "," << p.y;
    }
}

TEST(DirectDrawing, StoredCellAndAlpha) {
    struct Case {
        std::string lines;
        int cell, alpha, mode;
    } cases[] = {
        {"drawsp 5,7,300,0,0", 2, 255, 3},
        {"drawsp 5,1,-4,0,0", 1, 0, 3},
        {"drawsp2 5,9,100,50,50,100,100,45", 2, -1, 3},  // the alpha is restored
        {"drawsp3 5,1,100,50,50,1000,0,0,1000", 1, -1, 1},
    };
    for (const Case& c : cases) {
        SpriteRun game("lsph 5,\":c/3,0,3;cells.bmp\",0,0\n" + c.lines);
        writeCells(game);
        game.playOk();
        const Surface& sprite = game.s.sprites.sprites[5].surface;
        EXPECT_EQ(sprite.cell, c.cell) << c.lines;
        EXPECT_EQ(sprite.alpha, c.alpha) << c.lines;
        EXPECT_EQ(sprite.transMode, c.mode) << c.lines;
    }
}

TEST(DirectDrawing, DrawShowsTheDisplayAndTheWindowCopiesReadIt) {
    SpriteRun shown("drawfill 255,0,0\ndraw\nclick", "", {"shot a", "click"});
    shown.playOk();
    ASSERT_EQ(shown.shots.size(), 1u);
    EXPECT_EQ(at(shown.shots[0], 10, 10), kRed);

    // What was never shown is not in the window.
    SpriteRun hidden("drawfill 255,0,0\ndrawclear\nofscpy");
    hidden.playOk();
    EXPECT_EQ(at(hidden.display(), 10, 10), kBlack);

    SpriteRun copied("drawfill 255,0,0\ndraw\ndrawclear\nofscpy");
    copied.playOk();
    EXPECT_EQ(at(copied.display(), 10, 10), kRed);

    SpriteRun background("bg #0000ff,1\ndrawfill 255,0,0\ndraw\ndrawclear\nbgcpy");
    background.playOk();
    EXPECT_EQ(at(background.s.surfaces.background, 5, 5), kRed);
    EXPECT_EQ(background.s.scene.backgroundName, "*bgcpy");
    EXPECT_TRUE(background.s.surfaces.background.name.empty());
}

TEST(DirectDrawing, DrawtextLaysTheTextWindowOverTheDisplay) {
    // The window covers the whole screen (its right and bottom edges lie
    // past it) and multiplies by #999999.
    SpriteRun game("あ@\ndrawfill 255,255,255\ndrawtext", "", {"click"});
    game.playOk();
    EXPECT_EQ(at(game.display(), 600, 400), grey(0x99));
    EXPECT_EQ(at(game.display(), 639, 479), grey(0x99));

    SpriteRun hidden("drawfill 255,255,255\ndrawtext");  // no window shown
    hidden.playOk();
    EXPECT_EQ(at(hidden.display(), 600, 400), grey(255));
}

TEST(DirectDrawing, BltStretchesTheButtonPictureOntoTheWindow) {
    const Surface picture = image_test::surface24(4, 4, [](int x, int) { return x < 2 ? kRed : kGreen; });
    SpriteRun game("btndef \"buttons.bmp\"\nblt 100,100,8,8,0,0,4,4\nblt 0,0,2,2,2,0");
    game.folder.write("buttons.bmp", image_test::bmpFile(picture.image));
    game.playOk();
    Surface window;
    window.image = game.s.drawing.windowPicture;
    EXPECT_EQ(at(window, 103, 100), kRed);
    EXPECT_EQ(at(window, 104, 107), kGreen);
    EXPECT_EQ(at(window, 108, 100), kBlack);
    EXPECT_EQ(at(window, 0, 0), kGreen);  // sw, sh default to dw, dh
    EXPECT_EQ(at(window, 2, 0), kBlack);
    EXPECT_EQ(at(game.display(), 0, 0), kBlack);  // no Surface changes

    SpriteRun none("blt 0,0,8,8,0,0");
    none.playOk();
}

TEST(BarsAndNumbers, AreasAddedToDirtyRect) {
    struct Case {
        std::string lines;
        std::vector<int> dirty;  // empty: nothing added
    } cases[] = {
        {"bar 0,50,10,10,100,5,100,#ff0000", {10, 10, 110, 15}},
        {"bar 0,50,10,10,100,5,100,#ff0000\nprint 1\nbar 0,50,20,20,10,5,100,#ff0000", {10, 10, 110, 25}},
        {"bar 0,50,10,10,100,5,100,#ff0000\nprint 1\nbarclear", {}},
        {"prnum 0,7,10,10,8,16,#ffffff", {10, 10, 34, 26}},
        {"prnum 0,7,10,10,8,16,#ffffff\nprint 1\nprnum 0,7,100,100,8,16,#ffffff", {10, 10, 124, 116}},
        {"bar 0,1,2147483600,0,2147483600,2147483600,1,#ff0000", {}},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.lines);
        game.playOk();
        const DirtyRect& d = game.s.scene.dirty;
        if (c.dirty.empty()) {
            EXPECT_TRUE(d.isEmpty()) << c.lines;
            continue;
        }
        EXPECT_EQ((std::vector<int>{d.left, d.top, d.right, d.bottom}), c.dirty) << c.lines;
    }
}

TEST(BarsAndNumbers, BarsDrawnInComposition) {
    struct Case {
        std::string lines;
        std::vector<Probe> probes;
    } cases[] = {
        {"bar 0,50,10,10,100,5,100,#ff0000", {{10, 10, kRed}, {59, 14, kRed}, {60, 10, kBlack}, {10, 15, kBlack}}},
        {"bar 0,0,10,10,100,5,100,#ff0000", {{10, 10, kBlack}}},
        {"bar 0,200,10,10,100,5,100,#ff0000\nbg black,1", {{209, 10, kRed}, {210, 10, kBlack}}},  // past its width
        {"bar 0,50,10,10,100,5,0,#ff0000\nbar 1,50,10,20,100,5,-3,#ff0000", {{10, 10, kBlack}, {10, 20, kBlack}}},
        // width * value does not overflow; the bar is clipped to the scene.
        {"bar 0,100000,-50,470,100000,100,100000,#ff0000", {{0, 479, kRed}, {639, 470, kRed}}},
        {"bar 3,50,10,10,100,5,100,#ff0000\nbar 99,50,10,10,20,5,100,#00ff00", {{10, 10, kGreen}, {30, 10, kRed}}},
        // barclear leaves what is shown until the area is composed again.
        {"bar 0,50,10,10,100,5,100,#ff0000\nprint 1\nbarclear\nprint 1", {{10, 10, kRed}}},
        {"bar 0,50,10,10,100,5,100,#ff0000\nprint 1\nbarclear\nbg black,1", {{10, 10, kBlack}}},
    };
    for (const Case& c : cases) {
        SpriteRun game(c.lines + "\nprint 1");
        game.playOk();
        for (const Probe& p : c.probes) EXPECT_EQ(at(game.display(), p.x, p.y), p.colour) << c.lines << " at " << p.x << "," << p.y;
    }
}

TEST(BarsAndNumbers, IndexOutsideTheTableIsAnError) {
    for (const char* line : {"bar 100,1,0,0,1,1,1,#ff0000", "bar -1,1,0,0,1,1,1,#ff0000", "prnum 100,1,0,0,8,8,#ffffff"}) {
        SpriteRun game(line);
        game.play();
        EXPECT_EQ(game.errorCaption(), "エラー") << line;
        EXPECT_NE(game.errorText().find("0から99"), std::string::npos) << line;
    }
}

// "ＭＳ ゴシック" maps to the installed gothic face: the digits are that
// face's coverage of a cell twice the glyph width, its left half.
TEST(BarsAndNumbers, NumbersBlendTheirGlyphsOverTheScene) {
    const std::string face = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
    const GlyphCoverage& seven = glyphCoverage(face, 20, 20, GlyphStyle{}, "7");
    ASSERT_EQ(seven.width, 20);
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) inked += seven.at(x, y) > 0;
    ASSERT_GT(inked, 10) << "no gothic face installed";

    SpriteRun game("bg #404040,1\nprnum 4,7,100,100,10,20,#ff8000\nprint 1");
    game.playOk();
    const BlendTable& t = blendTable();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            const int v = x < 20 ? 0 : seven.at(x - 20, y);
            auto channel = [&](int c) { return std::min(255, t.at(0x40, 255 - v) + t.at(c, v)); };
            const Bgr want{static_cast<std::uint8_t>(channel(0x00)), static_cast<std::uint8_t>(channel(0x80)),
                           static_cast<std::uint8_t>(channel(0xff))};
            ASSERT_EQ(at(game.display(), 100 + x, 100 + y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(at(game.display(), 130, 100), grey(0x40));

    SpriteRun cleared("prnum 4,7,100,100,10,20,#ffffff\nprint 1\nprnumclear\nbg black,1");
    cleared.playOk();
    for (int x = 100; x < 130; ++x)
        for (int y = 100; y < 120; ++y) ASSERT_EQ(at(cleared.display(), x, y), kBlack);
}

TEST(BarsAndNumbers, DrawnOnlyInsideTheComposedRectangle) {
    DrawingState drawing;
    drawing.bars[0] = BarEntry{0, 0, 10, 10, 1, 1, 0x0000FF};
    Surface scene = image_test::solid24(20, 20, kBlack);
    drawBarsAndNumbers(drawing, scene, ClipRect{0, 0, 4, 4});
    EXPECT_EQ(at(scene, 4, 4), kRed);
    EXPECT_EQ(at(scene, 5, 5), kBlack);  // only inside the rectangle composed
}

}  // namespace
