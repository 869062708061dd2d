// DrawSurfaceCell: every transparency mode with and without alpha against
// the blend formulas, keys of 24-bit and 8-bit pictures, masks and text
// images, cells, and clipping.
#include <gtest/gtest.h>

#include <array>

#include "graphics/blend.h"
#include "graphics/draw_cell.h"
#include "image_test_support.h"

namespace {

using image_test::at;

// Draws tiny pictures built in memory with drawSurfaceCell and compares the target's pixels with
// values worked out here. A test sets the picture's mode, key, alpha and cells, draws it over a
// flat background and reads pixels back with at. Expected blends go through blendTable(), so they
// carry the same truncation that the drawing must show. An alpha of -1 means no blending, while 0
// to 255 are weights. The later tests leave blending aside and check which cell, column and row
// each drawn pixel came from.
constexpr ScreenSize kScreen{640, 480};
// The three channels differ, so a mix-up of blue, green and red shows in the comparisons.
constexpr Bgr kBackground{40, 80, 120};

Surface background(int width = 4, int height = 1) { return image_test::solid24(width, height, kBackground); }

// The weights add up to 255, but each share is truncated before the sum, so the result can fall
// below the exact value.
std::uint8_t over(int alpha, int src, int dst) { return blendTable().at(alpha, src) + blendTable().at(255 - alpha, dst); }

// Needs an alpha from 0 to 255; callers sort out -1 first, as it is no valid weight.
Bgr blended(int alpha, Bgr src, Bgr dst) {
    return {over(alpha, src.blue, dst.blue), over(alpha, src.green, dst.green), over(alpha, src.red, dst.red)};
}

// A 4 x 1 picture: key-coloured pixels at 0 and 3 (top-left and top-right),
// others plain.
struct KeyCase {
    int mode;
    Bgr keyedColour;  // the pixels that must be skipped
};

TEST(DrawCellModes, KeyModesSkipTheirKeyAndCopyOrBlendTheRest) {
    const Bgr a{200, 10, 10}, b{10, 200, 10}, c{10, 10, 200};
    const KeyCase cases[] = {{kTransTopLeft, a}, {kTransTopRight, c}, {kTransKeyColor, b}};
    for (const KeyCase& k : cases)
        for (int alpha : {-1, 0, 77, 255}) {
            // Pixels a b c c: each mode keys a different colour.
            const std::array<Bgr, 4> pixels{a, b, c, c};
            Surface picture = image_test::surface24(4, 1, [&](int x, int) { return pixels[static_cast<size_t>(x)]; });
            picture.transMode = k.mode;
            // The key colour is set in all three modes, so the corner modes also prove that they
            // ignore it: b must still be drawn there.
            picture.keyRed = b.red, picture.keyGreen = b.green, picture.keyBlue = b.blue;
            picture.alpha = alpha;
            Surface target = background();
            drawSurfaceCell(picture, target, std::nullopt, 0, 0, kScreen);
            for (int x = 0; x < 4; ++x) {
                const Bgr src = at(picture, x, 0);
                // The key is tested before alpha, so a keyed pixel leaves the background as it
                // was, even at alpha 255.
                const Bgr expected = src == k.keyedColour ? kBackground : alpha < 0 ? src : blended(alpha, src, kBackground);
                EXPECT_EQ(at(target, x, 0), expected) << "mode " << k.mode << " alpha " << alpha << " x " << x;
            }
        }
}

TEST(DrawCellModes, CopyModeCopiesOrBlends) {
    for (int alpha : {-1, 0, 128, 255}) {
        // Source and target share one grey, so a copy must give 200 and a difference can come only
        // from the blend's truncation.
        Surface picture = image_test::solid24(2, 1, {200, 200, 200});
        picture.transMode = kTransCopy;
        picture.alpha = alpha;
        Surface target = image_test::solid24(2, 1, {200, 200, 200});
        drawSurfaceCell(picture, target, std::nullopt, 0, 0, kScreen);
        EXPECT_EQ(at(target, 1, 0).red, alpha < 0 ? 200 : over(alpha, 200, 200)) << alpha;
    }
    // The table's truncation: 200 over 200 at 128 is 199.
    EXPECT_EQ(over(128, 200, 200), 199);
}

// A mode-1 picture of one cell: picture pixel p, mask value m beside it.
Surface maskedPixel(Bgr colour, int mask, int alpha, bool text) {
    Surface s = image_test::surface24(2, 1, [&](int x, int) {
        // Green holds the complement of the mask and red a constant, so a mask read from the wrong
        // channel gives other results.
        return x == 0 ? colour : Bgr{std::uint8_t(mask), std::uint8_t(255 - mask), 7};  // only the first byte counts
    });
    s.transMode = kTransAlphaMask;
    s.alpha = alpha;
    s.isTextImage = text ? 1 : 0;
    return s;
}

TEST(DrawCellModes, MaskModeFollowsItsFormulas) {
    const BlendTable& t = blendTable();
    const Bgr colour{250, 100, 3};
    for (int mask : {0, 1, 128, 254, 255})
        for (int alpha : {-1, 0, 100, 255})
            for (bool text : {false, true}) {
                Surface picture = maskedPixel(colour, mask, alpha, text);
                Surface target = background(1, 1);
                drawSurfaceCell(picture, target, std::nullopt, 0, 0, kScreen);
                // The mask is inverted: 0 shows the picture and 255 the background. Text is added
                // at full strength to a background dimmed by the mask, so its weights can exceed
                // 255 in sum and need the clamp: at mask 255, blue 250 plus the background's 40
                // would pass 255.
                auto expect = [&](int src, int dst) -> int {
                    if (text) {
                        const int s = alpha < 0 ? src : t.at(alpha, src);
                        return std::min(255, s + t.at(mask, dst));
                    }
                    if (alpha < 0) return t.at(255 - mask, src) + t.at(mask, dst);
                    // Alpha is first scaled by the mask's opacity. Mask 128 with alpha 100 gives
                    // 49, so the picture weighs 49 and the background 206.
                    const int e = t.at(255 - mask, alpha);
                    return t.at(e, src) + t.at(255 - e, dst);
                };
                const Bgr got = at(target, 0, 0);
                EXPECT_EQ(got, (Bgr{std::uint8_t(expect(colour.blue, kBackground.blue)),
                                    std::uint8_t(expect(colour.green, kBackground.green)),
                                    std::uint8_t(expect(colour.red, kBackground.red))}))
                    << "mask " << mask << " alpha " << alpha << " text " << text;
            }
}

TEST(DrawCellModes, EightBitPicturesUseThePaletteAndIndexKeys) {
    Surface picture;
    picture.createBlank(3, 1, 8);
    picture.image.palette[1] = {1, 1, 1, 0};
    picture.image.palette[2] = {2, 2, 2, 0};
    picture.image.palette[5] = {1, 1, 1, 0};  // same colour as 1, another index
    picture.image.row(0)[0] = 1;
    picture.image.row(0)[1] = 5;
    picture.image.row(0)[2] = 2;
    struct Case {
        int mode, keyIndex;
        Bgr expected[3];
    };
    const Bgr bg = kBackground;
    // Indexes 1 and 5 share a colour, so comparing colours instead of indexes would lose a pixel
    // in the first and third cases. Where keyIndex is 0, no pixel uses that index.
    const Case cases[] = {
        {kTransTopLeft, 0, {bg, {1, 1, 1}, {2, 2, 2}}},   // index 1 is the key, index 5 is not
        {kTransTopRight, 0, {{1, 1, 1}, {1, 1, 1}, bg}},
        {kTransKeyColor, 5, {{1, 1, 1}, bg, {2, 2, 2}}},  // the given index, for this picture
        {kTransCopy, 0, {{1, 1, 1}, {1, 1, 1}, {2, 2, 2}}},
        {kTransAlphaMask, 0, {bg, bg, bg}},               // mode 1 needs a 24-bit picture
    };
    for (const Case& c : cases) {
        picture.transMode = c.mode;
        picture.keyIndex = c.keyIndex;
        Surface target = background(3, 1);
        drawSurfaceCell(picture, target, std::nullopt, 0, 0, kScreen);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(at(target, x, 0), c.expected[x]) << "mode " << c.mode << " x " << x;
    }
}

TEST(DrawCellModes, OtherDepthsAreNotDrawn) {
    Surface picture;
    picture.createBlank(2, 1, 32);
    // Filled so that a copied pixel would be white and differ from the background.
    std::fill(picture.image.bits.begin(), picture.image.bits.end(), 0xFF);
    Surface target = background(2, 1);
    drawSurfaceCell(picture, target, std::nullopt, 0, 0, kScreen);
    EXPECT_EQ(at(target, 0, 0), kBackground);
}

// Three cells of two columns each, each cell one colour.
Surface threeCells() {
    // Blue runs 1, 1, 2, 2, 3, 3, so a drawn pixel tells its cell: blue minus one.
    Surface s = image_test::surface24(6, 1, [](int x, int) { return Bgr{std::uint8_t(x / 2 + 1), 0, 0}; });
    s.cellCount = 3;
    s.transMode = kTransCopy;
    return s;
}

TEST(DrawCellModes, TheCellIsClampedIntoRangeAndStoredBack) {
    struct Case {
        int cell, drawn;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {-3, 0}};
    for (const Case& c : cases) {
        Surface picture = threeCells();
        picture.cell = c.cell;
        Surface target = background(4, 1);
        drawSurfaceCell(picture, target, std::nullopt, 0, 0, kScreen);
        // The draw changes the picture itself: a request for cell 5 of three leaves 2 behind.
        EXPECT_EQ(picture.cell, c.drawn);
        EXPECT_EQ(at(target, 0, 0).blue, c.drawn + 1);
        EXPECT_EQ(at(target, 1, 0).blue, c.drawn + 1);
        EXPECT_EQ(at(target, 2, 0), kBackground);  // one cell wide only
    }
}

TEST(DrawCellModes, MaskedCellsReadTheMaskOfTheirOwnSlot) {
    // Two mode-1 cells, slot width 2: cell 1's picture at column 2, mask at 3.
    Surface picture = image_test::surface24(4, 1, [](int x, int) {
        // Cell 1 must show 100 because its own mask is 0. Cell 0's mask of 255 would leave the
        // background instead, and cell 0's picture would give 9.
        const Bgr columns[] = {{9, 9, 9}, {255, 255, 255}, {100, 100, 100}, {0, 0, 0}};
        return columns[x];
    });
    picture.cellCount = 2;
    picture.cell = 1;
    picture.transMode = kTransAlphaMask;
    Surface target = background(1, 1);
    drawSurfaceCell(picture, target, std::nullopt, 0, 0, kScreen);
    EXPECT_EQ(at(target, 0, 0), (Bgr{100, 100, 100}));
}

TEST(DrawCellModes, ClippingSkipsSourceColumnsAndRows) {
    struct Case {
        int x, y;
        std::optional<ClipRect> clip;
        ScreenSize screen;
        int firstX, firstY, sourceX, sourceY, lastX, lastY;  // drawn area and where it came from
    };
    // Clip edges are inclusive: {3, 4, 6, 8} draws columns 3 to 6 and rows 4 to 8. With x at -10,
    // source columns 10 to 19 land on 0 to 9.
    const Case cases[] = {
        {-10, 0, std::nullopt, kScreen, 0, 0, 10, 0, 9, 19},     // off the left: ten columns skipped
        {5, -3, std::nullopt, kScreen, 5, 0, 0, 3, 24, 16},
        {25, 25, std::nullopt, kScreen, 25, 25, 0, 0, 29, 29},   // the destination's edge
        {0, 0, ClipRect{3, 4, 6, 8}, kScreen, 3, 4, 3, 4, 6, 8},
        {0, 0, ClipRect{-5, -5, 100, 100}, kScreen, 0, 0, 0, 0, 19, 19},
        {0, 0, std::nullopt, ScreenSize{12, 7}, 0, 0, 0, 0, 11, 6},  // the screen limits the clip
    };
    for (const Case& c : cases) {
        // Blue and green record the source column and row, and red 1 tells a drawn pixel from the
        // target's zeros.
        Surface picture = image_test::surface24(20, 20, [](int x, int y) { return Bgr{std::uint8_t(x), std::uint8_t(y), 1}; });
        Surface target = image_test::solid24(30, 30, {0, 0, 0});
        drawSurfaceCell(picture, target, c.clip, c.x, c.y, c.screen);
        EXPECT_EQ(at(target, c.firstX, c.firstY), (Bgr{std::uint8_t(c.sourceX), std::uint8_t(c.sourceY), 1}));
        EXPECT_EQ(at(target, c.lastX, c.lastY).red, 1);
        // The pixel just outside must be untouched. An area ending at column 29 has no such
        // neighbour in the 30-pixel target.
        if (c.lastX + 1 < 30) {
            EXPECT_EQ(at(target, c.lastX + 1, c.lastY).red, 0) << c.x;
        }
        if (c.lastY + 1 < 30) {
            EXPECT_EQ(at(target, c.lastX, c.lastY + 1).red, 0) << c.y;
        }
        if (c.firstX > 0) {
            EXPECT_EQ(at(target, c.firstX - 1, c.firstY).red, 0);
        }
    }
}

TEST(DrawCellModes, NothingIsDrawnOutsideOrWithEmptyCells) {
    Surface picture = image_test::solid24(4, 4, {1, 2, 3});
    Surface target = background(4, 4);
    const std::vector<std::uint8_t> before = target.image.bits;
    drawSurfaceCell(picture, target, std::nullopt, 4, 0, kScreen);
    drawSurfaceCell(picture, target, std::nullopt, -4, 0, kScreen);
    // This offset is only 47 below the largest int, so it also tries the bounds arithmetic near
    // its limit.
    drawSurfaceCell(picture, target, std::nullopt, 0, 2147483600, kScreen);
    drawSurfaceCell(picture, target, ClipRect{3, 3, 1, 1}, 0, 0, kScreen);
    picture.cellCount = 9;  // more cells than columns: no cell width
    drawSurfaceCell(picture, target, std::nullopt, 0, 0, kScreen);
    EXPECT_EQ(target.image.bits, before);
}

}  // namespace
