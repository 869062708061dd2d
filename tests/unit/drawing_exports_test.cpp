// The drawing functions offered to plug-ins, called directly over a game's
// state: contexts, sprite data and images, and the drawing they do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/blend.h"
#include "graphics/drawing_exports.h"
#include "image_test_support.h"
#include "sprite_test_support.h"

namespace {

using sprite_test::at;
using sprite_test::SpriteRun;

// Runs a short script to fill an engine state, binds that state to the plug-in functions, then
// calls them as a plug-in would and checks return values, records and pixels. The functions take
// no state argument and work on whatever was bound last, so a state must be played before it is
// bound and unbound before it is destroyed. Within the drawing test the calls build on each other:
// later pixel checks rely on what earlier calls left in the display and the scene.
constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kGreen{0, 255, 0};
constexpr Bgr kBlue{255, 0, 0};

// Sprite 5: three 10 x 10 cells, red, green, blue; sprite 6: mode 1, one
// 10 x 10 cell; the background grey.
struct ExportGame {
    SpriteRun game{"lsph 5,\":c/3,0,3;cells.bmp\",0,0\nlsph 6,\":a;masked.bmp\",0,0\nbg #808080,1"};
    ExportGame() {
        const Surface cells =
            image_test::surface24(30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlue; });
        // The script loads these pictures by name, so both must be in the folder before playOk
        // runs it.
        game.folder.write("cells.bmp", image_test::bmpFile(cells.image));
        game.folder.write("masked.bmp", image_test::bmpFile(image_test::solid24(20, 10, kRed).image));
        game.playOk();
        bindDrawingExports(&game.s);
    }
    // The body runs before the member game is destroyed, so the functions never hold a pointer to
    // a dead state.
    ~ExportGame() { bindDrawingExports(nullptr); }
};

TEST(DrawingExports, SpriteDataAndImages) {
    ExportGame g;
    int width = -1, height = -1, cells = -1;
    // The return value is the transparency mode: 3 for the ":c" tag, 1 for ":a", and 0 when there
    // is no picture.
    EXPECT_EQ(GetSpriteData(5, &width, &height, &cells), 3);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    EXPECT_EQ(cells, 3);
    EXPECT_EQ(GetSpriteData(6, &width, &height, &cells), 1);
    EXPECT_EQ(width, 10);  // the picture half
    EXPECT_EQ(GetSpriteCellNum(5), 3);
    // 7 is a valid number with nothing loaded; -1 and 1000 lie outside the table. Width still
    // holds 10 from the call above, so reading 0 shows it was written.
    for (int n : {7, -1, 1000}) {
        EXPECT_EQ(GetSpriteData(n, &width, &height, &cells), 0) << n;
        EXPECT_EQ(width, 0) << n;
        EXPECT_EQ(GetSpriteCellNum(n), 0) << n;
    }

    QuilImageRecord record{11, 12, 13, nullptr};
    GetSpriteDIB(5, &record);
    // The record describes the whole strip, 3 cells of 10, not one cell.
    EXPECT_EQ(record.width, 30);
    EXPECT_EQ(record.height, 10);
    EXPECT_EQ(record.paletteCount, 0);
    // The record points into the sprite's own pixel storage, so the pointer is good only while
    // that storage stays in place.
    EXPECT_EQ(record.pixels, g.game.s.sprites.sprites[5].surface.image.bits.data());
    record = {11, 12, 13, nullptr};
    GetSpriteDIB(7, &record);
    EXPECT_EQ(record.width, 0);  // only the width is set
    EXPECT_EQ(record.height, 12);

    QuilImageRecord copy{};
    AllocDIB(&copy, ":c;cells.bmp");
    ASSERT_NE(copy.pixels, nullptr);
    EXPECT_EQ(copy.width, 30);
    // A row of 30 pixels takes 90 bytes, padded to 92 for 4-byte alignment; there are 10 rows.
    EXPECT_EQ(std::memcmp(copy.pixels, g.game.s.sprites.sprites[5].surface.image.bits.data(), 10 * 92), 0);
    FreeDIB(&copy);
    EXPECT_EQ(copy.pixels, nullptr);
    // A picture that is not there is the load error of every picture load;
    // with `noloaderror` the record is all zeros.
    QuilImageRecord missing{1, 2, 3, &copy};
    // The pixels field starts as a non-null marker, so the null below shows it is cleared even
    // when the load ends in an error.
    EXPECT_EQ(image_test::errorOf([&] { AllocDIB(&missing, "nothing.bmp"); }).caption, "ロードエラー");
    EXPECT_EQ(missing.pixels, nullptr);
    g.game.s.images.noLoadError = true;
    missing = {1, 2, 3, &copy};
    AllocDIB(&missing, "nothing.bmp");
    EXPECT_EQ(missing.width, 0);
    EXPECT_EQ(missing.height, 0);
    EXPECT_EQ(missing.paletteCount, 0);
    EXPECT_EQ(missing.pixels, nullptr);
}

TEST(DrawingExports, DrawingIntoTheContexts) {
    ExportGame g;
    EngineState& s = g.game.s;
    DrawFill(0, 255, 0);
    EXPECT_EQ(at(s.surfaces.display, 0, 0), kGreen);
    DrawClear();
    EXPECT_EQ(at(s.surfaces.display, 0, 0), kBlack);
    DrawBG();
    EXPECT_EQ(at(s.surfaces.display, 300, 300), (Bgr{128, 128, 128}));

    // Cell 9 of 3 is limited to the last, 2, and the limited number is what the sprite keeps.
    DrawSP(5, 9, 255, 50, 50);
    EXPECT_EQ(at(s.surfaces.display, 55, 55), kBlue);
    EXPECT_EQ(s.sprites.sprites[5].surface.cell, 2);
    DrawSP2(5, 0, 200, 100, 100, 100, 100, 0);
    EXPECT_EQ(s.sprites.sprites[5].surface.alpha, 200);  // stays
    // Alpha 200 leaves 255 - 200 = 55 parts of the grey 128 below. Red adds 200 to that share;
    // blue and green have only the share.
    EXPECT_EQ(at(s.surfaces.display, 100, 100), (Bgr{multiplyDiv255(55, 128), multiplyDiv255(55, 128), static_cast<std::uint8_t>(multiplyDiv255(200, 255) + multiplyDiv255(55, 128))}));
    DrawSP(7, 0, 255, 0, 0);  // no picture: nothing
    DrawSP(2000, 0, 255, 0, 0);

    // Here the position comes before the alpha, the reverse of DrawSP, and the target is the
    // scene: the display keeps its grey.
    RenderSprite(5, 1, 200, 200, 255);
    EXPECT_EQ(at(s.surfaces.scene, 205, 205), kGreen);
    EXPECT_EQ(at(s.surfaces.display, 205, 205), (Bgr{128, 128, 128}));

    QuilDrawingContext* display = QuilGetDestDC();
    QuilDrawingContext* scene = QuilGetSrcDC();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display, scene);
    BltSpriteTo(display, 5);
    EXPECT_EQ(at(s.surfaces.display, 25, 5), kBlue);  // all cells
    BltBGTo(scene);
    EXPECT_EQ(at(s.surfaces.scene, 205, 205), (Bgr{128, 128, 128}));
    BltSpriteTo(display, 7);
    BltSpriteTo(nullptr, 5);

    DrawBG2(320, 240, 50, 50, 0);
    EXPECT_EQ(s.surfaces.background.alpha, 255);
    EXPECT_EQ(s.surfaces.background.transMode, kTransCopy);

    // The arguments run red, green, blue, while Bgr stores blue first.
    DrawFill(255, 0, 0);
    QuilRefreshWindow();
    EXPECT_EQ(readPixel(s.drawing.windowPicture, 3, 3), kRed);
    QuilUpdateSrcDC();
    EXPECT_EQ(at(s.surfaces.scene, 205, 205), (Bgr{128, 128, 128}));
    EXPECT_NE(QuilGetWindow(), nullptr);
}

TEST(DrawingExports, UnboundDoNothing) {
    // Unbinding here keeps the test independent of whichever test ran before it.
    bindDrawingExports(nullptr);
    EXPECT_EQ(QuilGetDestDC(), nullptr);
    EXPECT_EQ(GetSpriteCellNum(0), 0);
    DrawClear();
    QuilImageRecord record{1, 1, 1, nullptr};
    AllocDIB(&record, "x.bmp");
    EXPECT_EQ(record.width, 0);
}

}  // namespace
