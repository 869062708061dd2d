// AddDirtyRect: union with the marked area, clipped to the screen; areas
// wholly off the screen or inverted add nothing.
#include <gtest/gtest.h>

#include "graphics/dirty_rect.h"

namespace {

// Both rectangle types list left, top, right, bottom with inclusive edges, so the last pixel of a
// 640 x 480 screen is (639, 479). A default DirtyRect is the empty area.
struct DirtyCase {
    const char* what;
    DirtyRect before;
    ClipRect added;
    DirtyRect after;
};

TEST(DirtyRect, GrowsToHoldEachAddedAreaInsideTheScreen) {
    const ScreenSize screen{640, 480};
    // The union takes the smaller left and top and the larger right and bottom: 10..30 by 20..40
    // with 100..120 by 5..25 gives 10..120 by 5..40, including the gap between them.
    const DirtyCase cases[] = {
        {"empty takes the area", {}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"union", {10, 20, 30, 40}, {100, 5, 120, 25}, {10, 5, 120, 40}},
        {"clipped left and top", {}, {-10, -5, 30, 40}, {0, 0, 30, 40}},
        {"clipped right and bottom", {}, {600, 400, 900, 700}, {600, 400, 639, 479}},
        {"wholly off the screen adds nothing", {10, 20, 30, 40}, {-1000, -1000, -900, -900}, {10, 20, 30, 40}},
        {"off to the right adds nothing", {}, {700, 10, 800, 20}, {}},
        {"inverted adds nothing", {10, 20, 30, 40}, {50, 50, 40, 40}, {10, 20, 30, 40}},
    };
    for (const DirtyCase& c : cases) {
        DirtyRect dirty = c.before;
        addDirtyRect(dirty, c.added.left, c.added.top, c.added.right, c.added.bottom, screen);
        EXPECT_EQ(dirty.left, c.after.left) << c.what;
        EXPECT_EQ(dirty.top, c.after.top) << c.what;
        EXPECT_EQ(dirty.right, c.after.right) << c.what;
        EXPECT_EQ(dirty.bottom, c.after.bottom) << c.what;
    }
}

// Left 640 is one past the last column, so nothing remains. No rectangle at all means the whole
// screen, and the ASSERT guards the dereferences below it.
TEST(DirtyRect, ClippingAnInvertedOrOffScreenRectangleGivesNothing) {
    EXPECT_FALSE(clipToScreen(ClipRect{5, 5, 4, 10}, {640, 480}));
    EXPECT_FALSE(clipToScreen(ClipRect{640, 0, 700, 10}, {640, 480}));
    auto whole = clipToScreen(std::nullopt, {320, 240});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->right, 319);
    EXPECT_EQ(whole->bottom, 239);
}

}  // namespace
