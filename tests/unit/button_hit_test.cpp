// The hit test of the button waits, case by case.
#include <gtest/gtest.h>

#include "graphics/draw_cell.h"
#include "graphics/surface_blit.h"
#include "text/button_hit_test.h"
#include "text/selection.h"

namespace {

ButtonRecord button(int number, int x, int y, int w, int h, ButtonKind kind = ButtonKind::Image) {
    ButtonRecord b;
    b.kind = kind;
    b.number = number;
    b.x = x;
    b.y = y;
    b.width = w;
    b.height = h;
    return b;
}

TEST(ButtonHitTest, LastDefinedWinsEdgesIncludedMaskAndTransparency) {
    const std::vector<ButtonRecord> buttons = {
        button(1, 10, 10, 20, 20),                      // 10..29
        button(2, 20, 20, 20, 20),                      // 20..39, over the first
        button(3, 100, 10, 10, 10, ButtonKind::Sprite),  // 100..109
    };
    // A sprite pixel counts as opaque only left of x = 105.
    auto opaqueLeftHalf = [](const ButtonRecord&, int px, int) { return px < 105; };
    struct Case {
        int px, py, mask;
        bool pixelExact;
        int expected;
    } cases[] = {
        {10, 10, -1, false, 0},   // the top-left corner
        {29, 29, -1, false, 1},   // in both: the later one wins
        {19, 19, -1, false, 0},
        {30, 30, -1, false, 1},   // only the second
        {39, 39, -1, false, 1},   // its bottom-right corner
        {40, 39, -1, false, -1},  // one past it
        {9, 10, -1, false, -1},
        {25, 25, 1, false, 1},    // maskbtn 1: button 1 is inert, 2 still reacts
        {15, 15, 1, false, -1},
        {25, 25, 2, false, -1},
        {107, 15, -1, false, 2},  // without transbtn the whole rectangle counts
        {107, 15, -1, true, -1},  // with it the transparent half does not
        {102, 15, -1, true, 2},
    };
    for (const Case& c : cases) {
        const int hit = hitTestButtons(buttons, c.mask, c.px, c.py,
                                       c.pixelExact ? std::function<bool(const ButtonRecord&, int, int)>(opaqueLeftHalf)
                                                    : nullptr);
        EXPECT_EQ(hit, c.expected) << c.px << "," << c.py << " mask " << c.mask;
    }
}

TEST(ButtonHitTest, ImageButtonsIgnoreTransparency) {
    const std::vector<ButtonRecord> buttons = {button(7, 0, 0, 10, 10)};
    auto never = [](const ButtonRecord&, int, int) { return false; };
    EXPECT_EQ(hitTestButtons(buttons, -1, 5, 5, never), 0);
}

TextButton textButton(int number, int left, int top, int right, int endTop) {
    TextButton b;
    b.number = number;
    b.left = left;
    b.top = top;
    b.right = right;
    b.endTop = endTop;
    return b;
}

TEST(ButtonHitTest, TextButtonsStrictlyInsideOnOneOrBothLines) {
    const TextGrid grid{20, 26, 28, 10};  // lines end at x = 20 + 260 = 280
    const std::vector<TextButton> buttons = {
        textButton(1, 46, 16, 97, 16),    // one line, x 46..97
        textButton(2, 202, 44, 71, 72),   // wrapped: 202.. to the line end, then 20..71
        textButton(3, 150, 100, 250, 128),  // wrapped but ends right of its start
    };
    struct Case {
        int px, py, expected;
    } cases[] = {
        {47, 17, 0},  {96, 43, 0},  {46, 17, -1}, {97, 17, -1}, {47, 16, -1}, {47, 44, -1},
        {203, 45, 1}, {279, 71, 1}, {280, 45, -1},               // first line of the wrapped one
        {21, 73, 1},  {70, 99, 1},  {71, 73, -1}, {21, 72, -1},  // its second line
        {100, 129, 2}, {249, 155, 2}, {151, 101, 2}, {100, 101, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitTestTextButtons(buttons, -1, c.px, c.py, grid), c.expected) << c.px << "," << c.py;
    EXPECT_EQ(hitTestTextButtons(buttons, 1, 47, 17, grid), -1) << "masked";
}

TEST(ChoiceHitTest, ColumnsAndLinesOfEachChoice) {
    // Three choices from column 2: the second wraps onto two lines.
    const ChoiceLayout layout{20, 16, 26, 28, 2, 5, {3, 4, 6, 7}};
    struct Case {
        int x, y, expected;
    } cases[] = {
        {73, 100, 0},   // 20 + 2 * 26 = 72 is outside, 73 inside
        {72, 100, -1},  {202, 100, 0},  {203, 100, -1},  // right edge 20 + 7 * 26 = 202
        {100, 99, -1},  {100, 127, 0},  {100, 128, 1},   // lines 3 | 4..5 | 6
        {100, 183, 1},  {100, 184, 2},  {100, 211, 2},  {100, 212, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(choiceAt(layout, c.x, c.y), c.expected) << c.x << "," << c.y;
}

}  // namespace

namespace {

// A 2-cell picture, each cell 2 x 1: the pixel colours given left to right.
Surface picture(int transMode, std::vector<Bgr> pixels, int cells = 2) {
    Surface s;
    s.createBlank(static_cast<int>(pixels.size()), 1, 24);
    for (size_t x = 0; x < pixels.size(); ++x) writePixel(s.image, static_cast<int>(x), 0, pixels[x]);
    s.transMode = transMode;
    s.cellCount = cells;
    return s;
}

TEST(TransparentPixels, EachTransparencyMode) {
    const Bgr key{1, 2, 3}, other{9, 9, 9}, mask241{241, 241, 241}, mask240{240, 240, 240};
    struct Case {
        const char* name;
        Surface surface;
        int cell, x;
        bool transparent;
    } cases[] = {
        {"top-left key", picture(kTransTopLeft, {key, other, other, key}), 0, 0, true},
        {"top-left key, other pixel", picture(kTransTopLeft, {key, other, other, key}), 0, 1, false},
        {"top-left key in the second cell", picture(kTransTopLeft, {key, other, other, key}), 1, 1, true},
        {"top-right key", picture(kTransTopRight, {other, key, key, key}), 1, 0, true},
        {"copy never", picture(kTransCopy, {key, key, key, key}), 0, 0, false},
        // Mask mode: each cell is its picture then its mask.
        {"mask above 240", picture(kTransAlphaMask, {other, mask241}, 1), 0, 0, true},
        {"mask of 240", picture(kTransAlphaMask, {other, mask240}, 1), 0, 0, false},
        {"outside the cell", picture(kTransCopy, {other, other, other, other}), 0, 2, true},
    };
    for (Case& c : cases) {
        c.surface.cell = c.cell;
        EXPECT_EQ(isTransparentAt(c.surface, c.x, 0), c.transparent) << c.name;
    }
    Surface colourKey = picture(kTransKeyColor, {other, key, key, other});
    colourKey.keyRed = 3, colourKey.keyGreen = 2, colourKey.keyBlue = 1;
    EXPECT_TRUE(isTransparentAt(colourKey, 1, 0));
    EXPECT_FALSE(isTransparentAt(colourKey, 0, 0));
}

}  // namespace
