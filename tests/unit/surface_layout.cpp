// Surfaces: the DIB memory layout, the reset rules, cell geometry, the
// raster operations with clipping and depth conversion, and the blend rule.
#include <gtest/gtest.h>

#include "graphics/blend.h"
#include "graphics/surface.h"
#include "graphics/surface_blit.h"
#include "graphics/surface_set.h"
#include "image_test_support.h"

namespace {

using image_test::at;

// Rows are rounded up twice, first to whole bytes and then to a multiple of four. 33 pixels of 1
// bit need 5 bytes and take 8; 5 pixels of 24 bits need 15 and take 16.
TEST(SurfaceLayout, StrideIsRowBytesRoundedUpToFour) {
    struct Case {
        int width, bits, stride;
    };
    const Case cases[] = {{1, 24, 4}, {2, 24, 8}, {3, 24, 12}, {5, 24, 16}, {1, 8, 4}, {5, 8, 8},
                          {1, 1, 4}, {33, 1, 8}, {9, 4, 8}, {3, 16, 8}, {3, 32, 12}, {640, 24, 1920}};
    for (const Case& c : cases) {
        EXPECT_EQ(dibStride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
        // The row walker's form of the same number.
        EXPECT_EQ(((c.bits * c.width + 7) / 8 + 3) / 4 * 4, c.stride);
    }
}

TEST(SurfaceLayout, RowsAreStoredBottomUpInBlueGreenRedOrder) {
    Surface s;
    ASSERT_TRUE(s.createBlank(3, 2, 24));
    EXPECT_EQ(s.image.imageSize, 24);
    EXPECT_EQ(s.image.bits, std::vector<std::uint8_t>(24, 0));  // zero-filled, padding included
    writePixel(s.image, 0, 0, {1, 2, 3});  // top-left
    writePixel(s.image, 2, 1, {7, 8, 9});  // bottom-right
    // Three pixels take 9 bytes plus 3 of padding, a stride of 12. The bottom row comes first, so
    // pixel 2,1 lies at byte 6 and pixel 0,0 at byte 12.
    const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 0, 0, 7, 8, 9, 0, 0, 0,
                                                1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(s.image.bits, expected);
}

// Depths up to 8 get one entry for each possible index, two to the power of the bits; deeper
// pixels hold their colour themselves and get none.
TEST(SurfaceLayout, PalettedImagesGetTheirPaletteSize) {
    const int counts[][2] = {{1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
    for (auto [bits, entries] : counts) {
        DibImage image;
        ASSERT_TRUE(image.create(4, 4, bits));
        EXPECT_EQ(image.paletteCount, entries);
        EXPECT_EQ(image.palette.size(), static_cast<size_t>(entries));
        EXPECT_EQ(image.infoHeader.sizeImage, static_cast<std::uint32_t>(image.imageSize));
    }
}

TEST(SurfaceLayout, ImpossibleSizesAndDepthsMakeNoBitmap) {
    DibImage image;
    EXPECT_FALSE(image.create(0, 5, 24));
    EXPECT_FALSE(image.create(5, -1, 24));
    // 20000 x 1 would need only 60000 bytes, so it is the width that is refused here; the next
    // size would need 300000000.
    EXPECT_FALSE(image.create(20000, 1, 24));
    EXPECT_FALSE(image.create(10000, 10000, 24));
    EXPECT_FALSE(image.create(4, 4, 7));
    // A refused create() leaves the image empty, not half set up.
    EXPECT_FALSE(image.hasImage());
}

// The key colour and key index outlive reset(), so code that reuses a surface must set them again
// if the old key is not wanted. The other fields checked go back to their defaults, where alpha -1
// stands for opaque.
TEST(SurfaceLayout, ResetRestoresDefaultsButKeepsTheKeyColour) {
    Surface s;
    s.createBlank(4, 4, 24);
    s.name = "x.bmp";
    s.transMode = 1;
    s.alpha = 10;
    s.cell = 2;
    s.cellCount = 3;
    s.cellDelays = {1, 2, 3};
    s.keyRed = 1, s.keyGreen = 2, s.keyBlue = 3, s.keyIndex = 4;
    s.reset();
    EXPECT_FALSE(s.hasImage());
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(s.transMode, kTransCopy);
    EXPECT_EQ(s.alpha, -1);
    EXPECT_EQ(s.cell, 0);
    EXPECT_EQ(s.cellCount, 1);
    EXPECT_TRUE(s.cellDelays.empty());
    EXPECT_EQ(std::vector<int>({s.keyRed, s.keyGreen, s.keyBlue, s.keyIndex}), std::vector<int>({1, 2, 3, 4}));
}

// With a mask each slot holds the cell and its mask side by side: 300 / 3 = 100 per slot, half of
// it picture. cellSlotStart steps by the whole slot, so cell 2 starts at 200, not 100. A count of
// 0 is taken as 1, giving 300 / 2 = 150.
TEST(SurfaceLayout, CellWidthHalvesForMaskedPictures) {
    Surface s;
    s.createBlank(300, 2, 24);
    s.cellCount = 3;
    EXPECT_EQ(s.cellWidth(), 100);
    s.transMode = kTransAlphaMask;
    EXPECT_EQ(s.cellWidth(), 50);
    EXPECT_EQ(s.cellSlotStart(2), 200);
    s.cellCount = 0;  // never a division by zero
    EXPECT_EQ(s.cellWidth(), 150);
}

TEST(SurfaceSet, ScreenSurfacesAreBlackAtScreenSize) {
    SurfaceSet set;
    set.createAtScreenSize(400, 300);
    for (const Surface* s : {&set.display, &set.scene, &set.background, &set.effect, &set.textLayer}) {
        EXPECT_EQ(s->image.width, 400);
        EXPECT_EQ(s->image.height, 300);
        EXPECT_EQ(s->image.bitCount, 24);
    }
    // The glyph surface has its own width, which does not follow the screen size.
    EXPECT_EQ(set.glyph.image.width, 128);
}

TEST(SurfaceBlit, CopyIsClippedAgainstBothBitmaps) {
    Surface source = image_test::surface24(4, 4, [](int x, int y) { return Bgr{std::uint8_t(x), std::uint8_t(y), 9}; });
    Surface target = image_test::solid24(5, 5, {50, 50, 50});
    // Starts left of and above the target and runs past the source's edge.
    bitBlt(target.image, -1, -2, 10, 10, source.image, 0, 0);
    // Clipping the start also moves the source origin: at destination -1,-2 target pixel x,y takes
    // source x + 1,y + 2.
    EXPECT_EQ(at(target, 0, 0), (Bgr{1, 2, 9}));
    EXPECT_EQ(at(target, 2, 1), (Bgr{3, 3, 9}));
    EXPECT_EQ(at(target, 3, 0), (Bgr{50, 50, 50}));  // beyond the source's last column
    EXPECT_EQ(at(target, 0, 2), (Bgr{50, 50, 50}));  // beyond the source's last row
}

// Row bytes of an 8-bit image are palette indices, so a copy to 24 bits looks each one up, and a
// write has to search for an entry. 68,79,95 is 2, 1 and 5 away from entry 7 but about 60 in each
// channel from entry 0.
TEST(SurfaceBlit, EightBitSourcesAreReadThroughThePalette) {
    DibImage paletted;
    paletted.create(2, 1, 8);
    paletted.palette[0] = {10, 20, 30, 0};
    paletted.palette[7] = {70, 80, 90, 0};
    paletted.row(0)[1] = 7;
    DibImage target;
    target.create(2, 1, 24);
    bitBlt(target, 0, 0, 2, 1, paletted, 0, 0);
    EXPECT_EQ(readPixel(target, 0, 0), (Bgr{10, 20, 30}));
    EXPECT_EQ(readPixel(target, 1, 0), (Bgr{70, 80, 90}));
    // And back: a 24-bit colour written into a paletted image takes the nearest entry.
    writePixel(paletted, 0, 0, {68, 79, 95});
    EXPECT_EQ(paletted.row(0)[0], 7);
}

TEST(SurfaceBlit, LowDepthPixelsPackAsTheLayoutSays) {
    DibImage mono;
    mono.create(10, 1, 1);
    mono.palette[1] = {255, 255, 255, 0};
    writePixel(mono, 0, 0, {255, 255, 255});
    // The leftmost pixel is the highest bit of its byte, so pixel 9 is the second bit of byte 1,
    // 0x40. Grey 250 is not in the palette; white is the nearest entry.
    writePixel(mono, 9, 0, {250, 250, 250});
    EXPECT_EQ(mono.row(0)[0], 0x80);
    EXPECT_EQ(mono.row(0)[1], 0x40);
    DibImage high;
    high.create(1, 1, 16);
    writePixel(high, 0, 0, {0xF8, 0, 0x08});
    // 16-bit pixels keep five bits per channel, blue lowest and red from bit 10: 0xF8 >> 3 is 0x1F
    // and 8 >> 3 is 1. Reading widens them again, so 31 comes back as 255 and not as 0xF8.
    EXPECT_EQ(high.row(0)[0] | (high.row(0)[1] << 8), 0x1F | (1 << 10));
    EXPECT_EQ(readPixel(high, 0, 0), (Bgr{0xFF, 0, 0x08}));
}

TEST(SurfaceBlit, FillSurfaceRectIsExclusiveAndForgetsTheTag) {
    Surface s = image_test::solid24(4, 3, {0, 0, 0});
    s.name = "pic.bmp";
    // Right and bottom are one past the last pixel, so column 3 stays black; bottom 9 is beyond
    // the height of 3 and is cut off.
    fillSurfaceRect(s, 1, 1, 3, 9, 0x00336699);  // 0x00BBGGRR
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(at(s, 1, 1), (Bgr{0x33, 0x66, 0x99}));
    EXPECT_EQ(at(s, 2, 2), (Bgr{0x33, 0x66, 0x99}));
    EXPECT_EQ(at(s, 3, 1), (Bgr{0, 0, 0}));
    EXPECT_EQ(at(s, 1, 0), (Bgr{0, 0, 0}));
}

// Each source pixel has its own blue, 10 * x + y, so the value tells which one was read. Doubled,
// target 3,3 reads source 1,1, which is 11.
TEST(SurfaceBlit, StretchScalesMirrorsAndCopiesAtOneToOne) {
    Surface source = image_test::surface24(2, 2, [](int x, int y) { return Bgr{std::uint8_t(10 * x + y), 0, 0}; });
    Surface doubled = image_test::solid24(4, 4, {});
    stretchBlt(doubled.image, 0, 0, 4, 4, source.image, 0, 0, 2, 2);
    EXPECT_EQ(at(doubled, 1, 1).blue, 0);
    EXPECT_EQ(at(doubled, 2, 1).blue, 10);
    EXPECT_EQ(at(doubled, 3, 3).blue, 11);
    Surface mirrored = image_test::solid24(2, 2, {});
    // A negative width draws leftwards from the start column, which is included: start 1 and width
    // -2 cover columns 1 and 0.
    stretchBlt(mirrored.image, 1, 0, -2, 2, source.image, 0, 0, 2, 2);
    EXPECT_EQ(at(mirrored, 0, 0).blue, 10);
    EXPECT_EQ(at(mirrored, 1, 1).blue, 1);
    Surface same = image_test::solid24(2, 2, {});
    stretchBlt(same.image, 0, 0, 2, 2, source.image, 0, 0, 2, 2);
    EXPECT_EQ(same.image.bits, source.image.bits);
}

// All 65536 pairs are tried, so the table and the arithmetic can replace each other. ASSERT stops
// at the first mismatch instead of reporting thousands.
TEST(BlendRule, ArithmeticEqualsTheTableEverywhere) {
    const BlendTable& table = blendTable();
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            ASSERT_EQ(table.at(a, b), a * b / 255);
            ASSERT_EQ(multiplyDiv255(a, b), table.at(a, b)) << a << "," << b;
        }
    // Alpha comes first here: 200 * 128 / 255 = 100 and 200 * 127 / 255 = 99, so blending a colour
    // over itself can lose one.
    EXPECT_EQ(blendOver(128, 200, 200), 199);  // the table's truncation, twice
    // In blendAdd alpha is the second argument and scales the third: 200 + 100 stops at 255, and
    // below 100 * 128 / 255 gives 50.
    EXPECT_EQ(blendAdd(200, 255, 100), 255);
    EXPECT_EQ(blendAdd(20, 128, 100), 20 + 50);
}

}  // namespace
