// The pieces of the real window that need no display: where the screen goes
// in the window, the menu strip's navigation, the plain font.
#include <gtest/gtest.h>

#include "platform/menu_strip.h"
#include "platform/plain_font.h"
#include "platform/screen_layout.h"

namespace {

using platform::placeScreen;

// Tests window geometry, menu navigation and text drawing by calling the platform classes directly
// with numbers. The placement tests fit a 640 x 480 screen into various outputs and map points
// there and back. The menu tests drive a MenuStrip by pointer or keys and read the command it
// returns, and the font test counts the pixels that are drawn.
TEST(ScreenPlacement, FitsKeepingTheAspectRatio) {
    // The smaller of the two scales wins and the rest is split evenly. For 1920 x 1080 the scales
    // are 3 and 2.25, so the screen is 1440 x 1080 with (1920 - 1440) / 2 = 240 at the left. For
    // 100 x 100 the 25 spare rows give y = 12, rounded down. The margin is taken off the height
    // before fitting.
    struct Case {
        int outW, outH, margin, x, y, w, h;
        bool whole;
    } cases[] = {
        {640, 500, 20, 0, 20, 640, 480, true},      // the window's own size below the strip
        {1280, 980, 20, 0, 20, 1280, 960, true},    // twice, sharp
        {1920, 1080, 0, 240, 0, 1440, 1080, false}, // a wide desktop: bars left and right
        {1280, 1080, 0, 0, 60, 1280, 960, true},    // a tall one: bars above and below, still twice
        {800, 600, 0, 0, 0, 800, 600, false},       // 1.25 times
        {100, 100, 0, 0, 12, 100, 75, false},       // smaller than the screen
    };
    for (const auto& c : cases) {
        const auto p = placeScreen(c.outW, c.outH, c.margin, 640, 480);
        EXPECT_EQ(p.x, c.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.y, c.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.width, c.w) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.height, c.h) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.wholeMultiple, c.whole) << c.outW << "x" << c.outH;
    }
}

TEST(ScreenPlacement, PointerPositionsMapBackToScreenPixels) {
    for (auto [outW, outH] : {std::pair{1920, 1080}, {640, 480}, {1000, 700}, {333, 251}}) {
        const auto p = placeScreen(outW, outH, 0, 640, 480);
        for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {320, 240}, {1, 478}}) {
            const auto out = platform::screenToOutput(p, 640, 480, x, y);
            const auto back = platform::outputToScreen(p, 640, 480, out.x, out.y);
            // A screen shrunk below its own size puts several screen pixels on one output pixel,
            // so the exact way back is asked for only from 640 wide upwards.
            if (p.width >= 640) {
                EXPECT_EQ(back.x, x) << outW;
                EXPECT_EQ(back.y, y) << outW;
            }
        }
        // The bars lie outside the screen.
        const auto left = platform::outputToScreen(p, 640, 480, p.x - 1, p.y);
        // The mapping has to round down and not towards zero. At a scale of 2.25, one pixel left
        // of the screen is -0.44, which would otherwise become column 0.
        EXPECT_LT(left.x, 0) << outW;
        const auto right = platform::outputToScreen(p, 640, 480, p.x + p.width, p.y);
        EXPECT_GE(right.x, 640) << outW;
    }
}

// With no items given, the entry is a title that acts as a command itself, like Quit below.
platform::MenuEntry entry(const char* label, const char* plain, int id, std::vector<platform::MenuEntry> items = {}) {
    return platform::MenuEntry{label, plain, id, false, std::move(items)};
}

std::vector<platform::MenuEntry> sampleMenus() {
    return {
        entry("画面", "Screen", 0, {entry("フルスクリーン", "Full", 40002), entry("ウィンドウ", "Window", 40003)}),
        entry("終了", "Quit", 40001),
    };
}

TEST(MenuStrip, PointerOpensAMenuAndChoosesAnItem) {
    platform::MenuStrip strip;
    strip.setMenus(sampleMenus());
    strip.setMetrics(20, 2);
    const auto title = strip.titleRect(0);
    EXPECT_TRUE(strip.pointerPressed(title.x + 1, 5).taken);
    ASSERT_TRUE(strip.isOpen());
    const auto second = strip.itemRect(1);
    // The pointer is moved onto the second item before the release, as a real drag would do.
    strip.pointerMoved(second.x + 2, second.y + 2);
    const auto chosen = strip.pointerReleased(second.x + 2, second.y + 2);
    EXPECT_TRUE(chosen.chosen);
    EXPECT_EQ(chosen.command, 40003);
    EXPECT_FALSE(strip.isOpen());
}

TEST(MenuStrip, ACommandTitleActsOnReleaseAndOutsideClosesWithoutCommand) {
    platform::MenuStrip strip;
    strip.setMenus(sampleMenus());
    strip.setMetrics(20, 2);
    const auto quit = strip.titleRect(1);
    // The press alone chooses nothing. The command comes with the release on the same title.
    EXPECT_FALSE(strip.pointerPressed(quit.x + 1, 5).chosen);
    const auto released = strip.pointerReleased(quit.x + 1, 5);
    EXPECT_TRUE(released.chosen);
    EXPECT_EQ(released.command, 40001);
    // Below the strip with no menu open: the game's, not the strip's.
    EXPECT_FALSE(strip.pointerPressed(10, 300).taken);
    strip.openFirst();
    const auto outside = strip.pointerPressed(600, 300);
    // While a menu is open, a press outside it belongs to the strip, so the click that closes the
    // menu does not reach the game.
    EXPECT_TRUE(outside.taken);
    EXPECT_FALSE(outside.chosen);
    EXPECT_FALSE(strip.isOpen());
}

TEST(MenuStrip, KeyboardWalksTheMenus) {
    using platform::Key;
    platform::MenuStrip strip;
    strip.setMenus(sampleMenus());
    strip.openFirst();
    // An opened menu starts on its first item, so one step down reaches the second, 40003.
    strip.key(Key::Down);
    auto chosen = strip.key(Key::Return);
    EXPECT_EQ(chosen.command, 40003);
    strip.openFirst();
    // Right goes on to the Quit title, which has no items, and Return then gives its own command.
    strip.key(Key::Right);
    chosen = strip.key(Key::Return);
    EXPECT_TRUE(chosen.chosen);
    EXPECT_EQ(chosen.command, 40001);
    strip.openFirst();
    EXPECT_FALSE(strip.key(Key::Escape).chosen);
    EXPECT_FALSE(strip.isOpen());
}

TEST(PlainFont, CountsAUtf8CharacterAsOneAndShowsItAsABox) {
    EXPECT_EQ(platform::plainTextWidth("ab", 1), 2 * platform::kPlainAdvance);
    // Two characters at scale 2 count as two advances each, although they take six bytes in UTF-8.
    EXPECT_EQ(platform::plainTextWidth("終了", 2), 2 * 2 * platform::kPlainAdvance);
    int pixels = 0;
    platform::drawPlainText("終", 0, 0, 1, [&](int, int, int) { ++pixels; });
    // The top and bottom rows have 5 pixels each, and the 5 rows between them have one at either
    // side, 20 in all.
    EXPECT_EQ(pixels, 5 + 5 + 5 * 2);  // a hollow 5 x 7 box
}

}  // namespace
