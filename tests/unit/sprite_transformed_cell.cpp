// DrawTransformedCell: the inverse mapping in 16.16, placement, rotation,
// scaling and mirroring, and every row of the blend table for 24-bit and
// 8-bit sources with their per-cell keys.
#include <gtest/gtest.h>

#include <optional>

#include "graphics/transformed_cell.h"
#include "image_test_support.h"

namespace {

using image_test::at;
using image_test::solid24;
using image_test::surface24;

// Bgr lists blue, green, red, so the last value is the red one.
constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kBlue{255, 0, 0};
// Fills the targets before drawing: a pixel still grey was not written. It is also the destination
// value 150 behind the sums of the blend table.
constexpr Bgr kGrey{150, 150, 150};

// The mapping goes from a destination offset (dx, dy) back to a source offset: a11 * dx + a12 * dy
// across and a21 * dx + a22 * dy down, with 65536 as one. At 200 % wide one destination step is
// half a source pixel, 65536 * 100 / 200 = 32768; at 50 % high it is two, 131072. Fractions are
// cut towards zero: cos 30 gives 56755.8 and is stored as 56755, and the negative sine becomes
// -32767, not -32768. 390 degrees must equal 30.
TEST(TransformedCell, InverseMappingIsTruncatedTo16Point16) {
    struct Case {
        int scaleX, scaleY, rotation;
        InverseMapping expected;
    } cases[] = {
        {100, 100, 0, {65536, 0, 0, 65536}},
        {100, 100, 30, {56755, -32767, 32767, 56755}},  // sin 30 is just below a half
        {100, 100, 390, {56755, -32767, 32767, 56755}},
        {100, 100, 90, {0, -65536, 65536, 0}},
        {100, 100, -90, {0, 65536, -65536, 0}},
        {200, 50, 0, {32768, 0, 0, 131072}},
        {-100, 100, 0, {-65536, 0, 0, 65536}},
    };
    for (const Case& c : cases) {
        const auto m = inverseMappingFor(c.scaleX, c.scaleY, c.rotation);
        // ASSERT rather than EXPECT, because the lines below dereference m.
        ASSERT_TRUE(m) << c.rotation;
        EXPECT_EQ(m->a11, c.expected.a11) << c.scaleX << " " << c.scaleY << " " << c.rotation;
        EXPECT_EQ(m->a12, c.expected.a12) << c.scaleX << " " << c.scaleY << " " << c.rotation;
        EXPECT_EQ(m->a21, c.expected.a21) << c.scaleX << " " << c.scaleY << " " << c.rotation;
        EXPECT_EQ(m->a22, c.expected.a22) << c.scaleX << " " << c.scaleY << " " << c.rotation;
    }
    // A scale of zero has no inverse, so no mapping comes back.
    EXPECT_FALSE(inverseMappingFor(0, 100, 0));
    EXPECT_FALSE(inverseMappingFor(100, 0, 0));
    // Half the diagonal of a 100 x 50 cell: the root of 50 * 50 + 25 * 25 is 55.9, cut to 55.
    EXPECT_EQ(transformedRadius(100, 50, 100, 100), 55);
}

// Every source pixel of the test picture is different: blue = x, green = y.
Surface numbered(int width, int height) {
    // Coordinates are stored in eight bits, so pixels are unique only up to 256 in each direction.
    return surface24(width, height, [](int x, int y) {
        return Bgr{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
    });
}

// The colour numbered() gives the pixel at (u, v); the two must change together. Red is 7, so no
// source pixel can be mistaken for the grey target.
Bgr source(int u, int v) { return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v), 7}; }

struct PixelCase {
    int x, y;
    std::optional<Bgr> expected;  // none: left alone (grey)
};

// An empty expected value is compared with kGrey, so the target must have been filled with kGrey
// before drawing.
void expectPixels(const Surface& target, std::initializer_list<PixelCase> cases, const char* what) {
    for (const PixelCase& c : cases)
        EXPECT_EQ(at(target, c.x, c.y), c.expected.value_or(kGrey)) << what << " at " << c.x << "," << c.y;
}

// The given position receives the cell's pixel (width / 2, height / 2). A 100 x 50 cell drawn at
// 320,240 therefore puts source 50,25 there and covers columns 270 to 369 and rows 215 to 264. The
// grey cases probe the pixels just outside those edges.
TEST(TransformedCell, PlacesRotatesScalesAndMirrors) {
    Surface picture = numbered(100, 50);
    picture.transMode = kTransCopy;
    picture.alpha = 255;
    {
        Surface target = solid24(640, 480, kGrey);
        drawTransformedCell(picture, target, 320, 240, 100, 100, 0, 0);
        expectPixels(target, {{270, 215, source(0, 0)}, {369, 264, source(99, 49)}, {320, 240, source(50, 25)},
                              {269, 215, {}}, {270, 214, {}}, {370, 264, {}}, {369, 265, {}}},
                     "unrotated");
    }
    {
        // 90 degrees counter-clockwise: the top-left corner goes to the bottom left.
        Surface target = solid24(640, 480, kGrey);
        drawTransformedCell(picture, target, 320, 240, 100, 100, 90, 0);
        // Traced for 295,290: dx is -25 and dy is 50, so the source column is 50 - 50 = 0 and the
        // row 25 - 25 = 0.
        expectPixels(target, {{295, 290, source(0, 0)}, {295, 191, source(99, 0)}, {344, 191, source(99, 49)},
                              {320, 240, source(50, 25)}, {294, 290, {}}, {345, 240, {}}},
                     "90 degrees");
    }
    {
        // 30 degrees: the long axis rises to the right.
        Surface halves = surface24(100, 50, [](int x, int) { return x < 50 ? kRed : kBlue; });
        halves.transMode = kTransCopy;
        Surface target = solid24(640, 480, kGrey);
        drawTransformedCell(halves, target, 320, 240, 100, 100, 30, 0);
        // For 360,217 dx is 40 and dy is -23: the column is 50 + 34.6 + 11.5, about 96, in the
        // blue half. For 320,200 the row is 25 - 34.6, above the cell, so nothing is drawn.
        expectPixels(target, {{360, 217, kBlue}, {280, 263, kRed}, {320, 200, {}}, {380, 240, {}}}, "30 degrees");
    }
    {
        // 200 % wide, 50 % high: every source column twice, every second row.
        Surface small = numbered(10, 10);
        small.transMode = kTransCopy;
        Surface target = solid24(200, 200, kGrey);
        drawTransformedCell(small, target, 100, 100, 200, 50, 0, 0);
        // The centre is source 5,5. Destination row 98 is two above it, which is four source rows,
        // so it reads row 1; rows 98 to 102 read 1, 3, 5, 7 and 9. Row 97 would need row -1 and
        // row 103 row 11, so both stay grey.
        expectPixels(target, {{90, 98, source(0, 1)}, {91, 98, source(0, 1)}, {92, 98, source(1, 1)},
                              {109, 102, source(9, 9)}, {110, 102, {}}, {100, 97, {}}, {100, 103, {}}},
                     "scaled");
    }
    {
        Surface target = solid24(640, 480, kGrey);
        drawTransformedCell(picture, target, 320, 240, -100, 100, 0, 0);
        // Mirroring turns about the centre pixel, so the columns covered are 271 to 370, one
        // further right than unmirrored: at 271, dx is -49 and the source column 50 + 49 = 99.
        expectPixels(target, {{271, 215, source(99, 0)}, {370, 215, source(0, 0)}, {270, 215, {}}}, "mirrored");
    }
    {
        Surface target = solid24(64, 64, kGrey);
        const Surface before = target;
        drawTransformedCell(picture, target, 32, 32, 0, 100, 0, 0);
        drawTransformedCell(picture, target, 32, 32, 100, 100, 0, 3);
        EXPECT_EQ(target.image.bits, before.image.bits) << "a zero scale and blend 3 draw nothing";
    }
}

TEST(TransformedCell, ClipAndDestinationEdgesLimitTheWrite) {
    Surface picture = solid24(100, 100, kRed);
    picture.transMode = kTransCopy;
    Surface target = solid24(100, 100, kGrey);
    // The clip's right and bottom are inclusive: 19,19 is written and 20,20 is not, though the
    // rotated cell covers both. The cell also reaches past the target's left and top edges, where
    // the write has to stop at 0,0.
    drawTransformedCell(picture, target, 10, 10, 100, 100, 45, 0, ClipRect{0, 0, 19, 19});
    EXPECT_EQ(at(target, 19, 19), kRed);
    EXPECT_EQ(at(target, 20, 20), kGrey);
    EXPECT_EQ(at(target, 0, 0), kRed);
    // Far outside the destination and with huge scales nothing is read out of the source.
    drawTransformedCell(picture, target, -2000000000, 2000000000, 100, 100, 0, 0);
    // No expectation follows these calls; they must simply return. Here 65536 * 100 / 2000000000
    // is below one, so the mapping's entries truncate to 0.
    drawTransformedCell(picture, target, 50, 50, 2000000000, -2000000000, 77, 1);
    // The opposite extreme: at 1 % one destination step crosses 100 source pixels, so the source
    // position leaves the cell almost at once.
    drawTransformedCell(picture, target, 50, 50, 1, -1, 300, 2);
}

// One blended pixel: a uniform 3 x 3 cell (s = 200; in mask mode, mask
// 64 beside it) centred on a destination of 150.
struct BlendCase {
    const char* what;
    int transMode, bitCount, alpha, blend;
    int expected;
};

// Builds the uniform cell for one case. In mask mode the picture is six wide, three columns of 200
// and three of mask 64, so the cell is still three wide. The 8-bit form stores indices 1 and 2,
// whose palette entries hold the same values.
Surface blendSource(int transMode, int bitCount) {
    Surface picture;
    const int width = transMode == kTransAlphaMask ? 6 : 3;
    picture.createBlank(width, 3, bitCount);
    picture.transMode = transMode;
    if (bitCount == 8) {
        picture.image.palette[1] = {200, 200, 200, 0};
        picture.image.palette[2] = {64, 64, 64, 0};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) picture.image.row(y)[x] = x < 3 ? 1 : 2;
        picture.keyIndex = 9;  // no pixel has it
    } else {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) writePixel(picture.image, x, y, x < 3 ? Bgr{200, 200, 200} : Bgr{64, 64, 64});
    }
    picture.keyRed = picture.keyGreen = picture.keyBlue = 1;  // mode 2's key, which no pixel has
    return picture;
}

// Each product is cut to a whole number before the sum. Mask 64 means coverage 255 - 64 = 191, so
// "mask, full" is 200 * 191 / 255 + 150 * 64 / 255 = 149 + 37 = 186. Alpha 128 lowers the coverage
// to 191 * 128 / 255 = 95, giving 74 + 94 = 168. Blend 1 adds the source part to 150 and stops at
// 255, blend 2 subtracts it and stops at 0. In the "no destination" rows the source is only
// dimmed, 200 * 128 / 255 = 100.
TEST(TransformedCell, EveryRowOfTheBlendTable) {
    constexpr int kMask = kTransAlphaMask, kCopy = kTransCopy, kKey = kTransKeyColor;
    const BlendCase cases[] = {
        {"mask, full", kMask, 24, 255, 0, 186},        {"mask, alpha", kMask, 24, 128, 0, 168},
        {"mask, add, full", kMask, 24, 255, 1, 255},   {"mask, add, alpha", kMask, 24, 128, 1, 224},
        {"mask, sub, full", kMask, 24, 255, 2, 1},     {"mask, sub, alpha", kMask, 24, 128, 2, 76},
        {"mask 8-bit, full", kMask, 8, 255, 0, 186},   {"copy, full", kCopy, 24, 255, 0, 200},
        {"copy, opaque -1", kCopy, 24, -1, 0, 200},    {"copy, alpha", kCopy, 24, 128, 0, 174},
        {"copy, add, full", kCopy, 24, 255, 1, 255},   {"copy, add, alpha", kCopy, 24, 128, 1, 250},
        {"copy, sub, full", kCopy, 24, 255, 2, 0},     {"copy, sub, alpha", kCopy, 24, 128, 2, 50},
        {"copy 8-bit, full", kCopy, 8, 255, 0, 200},   {"copy 8-bit, alpha: no destination", kCopy, 8, 128, 0, 100},
        {"copy 8-bit, add", kCopy, 8, 128, 1, 250},    {"copy 8-bit, sub", kCopy, 8, 128, 2, 50},
        {"key, full", kKey, 24, 255, 0, 200},          {"key, alpha: no destination", kKey, 24, 128, 0, 100},
        {"key, add", kKey, 24, 128, 1, 250},           {"key, sub", kKey, 24, 128, 2, 50},
        {"key 8-bit, alpha", kKey, 8, 128, 0, 100},    {"key 8-bit, add", kKey, 8, 255, 1, 255},
    };
    for (const BlendCase& c : cases) {
        Surface picture = blendSource(c.transMode, c.bitCount);
        picture.alpha = c.alpha;
        Surface target = solid24(9, 9, kGrey);
        // The 3 x 3 cell covers 3 to 5 both ways, so 4,4 is its middle.
        drawTransformedCell(picture, target, 4, 4, 100, 100, 0, c.blend);
        const auto v = static_cast<std::uint8_t>(c.expected);
        EXPECT_EQ(at(target, 4, 4), (Bgr{v, v, v})) << c.what;
    }
}

// Mode 0 keys on the current cell's top-left pixel and mode 4 on its
// top-right one, not on the whole picture's corners.
TEST(TransformedCell, KeysComeFromTheCurrentCell) {
    constexpr Bgr kGreen{0, 255, 0}, kYellow{0, 255, 255};
    // Two 3 x 3 cells: cell 0 blue with a red top-left and a yellow top-right,
    // cell 1 green with a blue top-left and a red top-right.
    Surface picture = surface24(6, 3, [&](int x, int y) {
        if (y == 0 && x == 0) return kRed;
        if (y == 0 && x == 2) return kYellow;
        if (y == 0 && x == 3) return kBlue;
        if (y == 0 && x == 5) return kRed;
        return x < 3 ? kBlue : kGreen;
    });
    // Two cells make each one three pixels wide, so cell 1 starts at source column 3.
    picture.cellCount = 2;
    picture.alpha = 255;
    struct Case {
        int mode, cell;
        std::optional<Bgr> topLeft, topRight, centre;
    } cases[] = {
        {kTransTopLeft, 0, {}, kYellow, kBlue},
        {kTransTopRight, 0, kRed, {}, kBlue},
        {kTransTopLeft, 1, {}, kRed, kGreen},
        {kTransTopRight, 1, kBlue, {}, kGreen},
    };
    // With the top-left key on cell 1 the key is blue, from source 3,0: that corner stays grey
    // while the red top-right is drawn. Keying on the whole picture's red corner would do the
    // reverse.
    for (const Case& c : cases) {
        picture.transMode = c.mode;
        picture.cell = c.cell;
        Surface target = solid24(9, 9, kGrey);
        drawTransformedCell(picture, target, 4, 4, 100, 100, 0, 0);
        expectPixels(target, {{3, 3, c.topLeft}, {5, 3, c.topRight}, {4, 4, c.centre}}, c.mode ? "mode 4" : "mode 0");
    }
}

// The surface has no picture: the text depends on transMode and blend alone. Only the alpha
// operation reports the blend; copy with blend 1 does not show it.
TEST(TransformedCell, TraceNamesTheOperation) {
    Surface picture;
    const struct {
        int mode, blend;
        const char* line;
    } cases[] = {{kTransAlphaMask, 0, "op=alpha add=0\n"}, {kTransAlphaMask, 2, "op=alpha add=2\n"},
                 {kTransCopy, 1, "op=COPY\n"},           {kTransKeyColor, 0, "op=SELECT\n"},
                 {kTransTopRight, 0, "op=RIGHTUP\n"},    {kTransTopLeft, 0, "op=LEFTUP\n"}};
    for (const auto& c : cases) {
        picture.transMode = c.mode;
        EXPECT_STREQ(transformedCellTrace(picture, c.blend), c.line);
    }
}

}  // namespace
