// What the button waits show: each kind of button's hover, in screenshots
// of the headless window, and the names of the second button set.
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "sprite_test_support.h"

namespace {

using sprite_test::at;
using sprite_test::SpriteRun;

// The fields run blue, green, red, so {0, 0, 255} is the colour that the scripts write as #ff0000.
constexpr Bgr kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0}, kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr Bgr kYellow{0, 255, 255};

// The steps around a hover: before, on (X, Y), away again, then a click outside.
std::vector<std::string> hoverSteps(int x, int y) {
    // The last click falls on no button and ends the wait; without it the script would stay in
    // btnwait.
    return {"shot a.png", "move " + std::to_string(x) + " " + std::to_string(y), "shot b.png", "move 5 5",
            "shot c.png", "click 5 5"};
}

TEST(ButtonHover, SpriteButtonShowsItsSecondCell) {
    // The 100 x 40 picture is split into two cells of 50 x 40, red and then green. At (100, 100)
    // the visible cell covers x 100 to 149 and y 100 to 139, so both the pointer and the probed
    // pixel at (110, 110) lie on it.
    SpriteRun game("bg black,1\nlsp 1,\":c/2;>100,40,#ff0000#00ff00\",100,100\nspbtn 1,5\nbtnwait %0", "",
                   hoverSteps(120, 110));
    game.playOk();
    // Stops the test here if a shot is missing, since the lines below index into the list.
    ASSERT_EQ(game.shots.size(), 3u);
    EXPECT_EQ(at(game.shots[0], 110, 110), kRed);
    EXPECT_EQ(at(game.shots[1], 110, 110), kGreen);
    EXPECT_EQ(at(game.shots[2], 110, 110), kRed);
}

// Sprite 2 lies away from the pointer, so its change to white can only come from the string "P2,1"
// of button 5. When the pointer leaves, the exbtn_d string "P2,0" brings back its blue cell. The
// button's own sprite switches cells as well, without being named in the string.
TEST(ButtonHover, ExtendedButtonRunsItsStringAndTheDefault) {
    SpriteRun game(
        "bg black,1\nlsp 1,\":c/2;>100,40,#ff0000#00ff00\",100,100\n"
        "lsp 2,\":c/2;>40,20,#0000ff#ffffff\",300,100\n"
        "exbtn 1,5,\"P2,1\"\nexbtn_d \"P2,0\"\nbtnwait %0",
        "", hoverSteps(120, 110));
    game.playOk();
    ASSERT_EQ(game.shots.size(), 3u);
    EXPECT_EQ(at(game.shots[0], 305, 105), kBlue);
    EXPECT_EQ(at(game.shots[1], 110, 110), kGreen);
    EXPECT_EQ(at(game.shots[1], 305, 105), kWhite);
    EXPECT_EQ(at(game.shots[2], 110, 110), kRed);
    EXPECT_EQ(at(game.shots[2], 305, 105), kBlue);
}

TEST(ButtonHover, ImageButtonCopiesFromTheButtonImageAndRestores) {
    SpriteRun game("bg black,1\nbtndef \"b.bmp\"\nbtn 9,200,200,20,20,10,0\nbtnwait %0", "", hoverSteps(205, 205));
    // The file has to be in the folder before playOk runs the script that loads it. It is white
    // left of x = 10 and yellow from there on, so a yellow button proves that the source offset 10
    // was used.
    game.folder.write("b.bmp", image_test::bmpFile(image_test::surface24(40, 20, [](int x, int) {
                                                       return x < 10 ? Bgr{255, 255, 255} : Bgr{0, 255, 255};
                                                   }).image));
    game.playOk();
    ASSERT_EQ(game.shots.size(), 3u);
    EXPECT_EQ(at(game.shots[0], 205, 205), kBlack);
    EXPECT_EQ(at(game.shots[1], 205, 205), kYellow);
    EXPECT_EQ(at(game.shots[1], 219, 219), kYellow);
    // The button is 20 wide from 200, so 219 is its last pixel and 220 the first one outside.
    EXPECT_EQ(at(game.shots[1], 220, 220), kBlack);
    EXPECT_EQ(at(game.shots[2], 205, 205), kBlack);
}

TEST(ButtonHover, ImageButtonsOffTheImageOrTheScreenCopyOnlyWhatLies) {
    // No button image; then a button that hangs over the screen's corner and
    // takes its picture from beyond the image's edge.
    SpriteRun none("bg black,1\nbtndef \"\"\nbtn 9,200,200,20,20,0,0\nbtnwait %0", "", hoverSteps(205, 205));
    none.playOk();
    ASSERT_EQ(none.shots.size(), 3u);
    EXPECT_EQ(at(none.shots[1], 205, 205), kBlack);

    // From (30, 15) the 40 x 20 image has 10 columns and 5 rows left, though the button asks for
    // 40 x 40. The copy therefore covers x 630 to 639 and y 470 to 474.
    SpriteRun corner("bg black,1\nbtndef \"b.bmp\"\nbtn 9,630,470,40,40,30,15\nbtnwait %0", "", hoverSteps(635, 472));
    corner.folder.write("b.bmp", image_test::bmpFile(image_test::solid24(40, 20, Bgr{0, 255, 255}).image));
    corner.playOk();
    ASSERT_EQ(corner.shots.size(), 3u);
    EXPECT_EQ(at(corner.shots[1], 639, 474), kYellow);
    EXPECT_EQ(at(corner.shots[1], 639, 475), kBlack) << "the image ends 5 rows down";
}

// The brightest green value in a rectangle of a shot.
int brightest(const Surface& shot, int left, int top, int right, int bottom) {
    // All four edges are included. Green tells white or green text from red text and from a black
    // background, where it stays at zero.
    int best = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) best = std::max<int>(best, at(shot, x, y).green);
    return best;
}

// Counts in a rectangle of a grey scene: the pure red pixels, the black
// ones, and those where red was blended with the grey (smoothed edges; the
// window's shadow only darkens the grey).
struct RedCount {
    int red = 0, black = 0, blended = 0;
};
// The edges are included, and a pixel is counted once at most, with pure red tested first.
RedCount countReds(const Surface& shot, const ClipRect& r) {
    RedCount n;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            // A half blend of red over white, about (255, 127, 127) in red, green, blue, passes
            // the margin of 20. A darkened grey does not, because its channels stay equal.
            const Bgr p = at(shot, x, y);
            if (p == Bgr{0, 0, 255}) ++n.red;
            else if (p == kBlack) ++n.black;
            else if (p.red > p.green + 20) ++n.blended;
        }
    return n;
}

TEST(ButtonHover, MojitypeDrawsChoicesPlainOrOutlined) {
    for (int type : {0, 1, 2}) {
        // Both select colours are red, so the result does not depend on whether the pointer is on
        // a choice. The click on the first choice then ends selnum.
        SpriteRun game("bg white,1\nmojitype " + std::to_string(type) + "\nselnum %0,\"あい\",\"う\"",
                       "selectcolor #ff0000,#ff0000", {"shot a.png", "click 30 20"});
        game.playOk();
        ASSERT_EQ(game.shots.size(), 1u) << type;
        // The rectangle covers the area where the first choice is drawn, a little beyond its line
        // of 28 pixels.
        const RedCount n = countReds(game.shots[0], {21, 16, 80, 45});
        EXPECT_GT(n.red, 20) << type;
        EXPECT_EQ(n.blended > 0, type == 0) << type << ": only mojitype 0 smooths";
        if (type == 2) EXPECT_GT(n.black, 20) << "outlined";
    }
}

TEST(ButtonHover, ChoicesAndTextButtonsChangeColour) {
    // The hovered choice is white and the other dark red without any green, so the green channel
    // alone shows which one is lit.
    SpriteRun choices("bg black,1\nselnum %0,\"あ\",\"い\"", "selectcolor #ffffff,#400000",
                      {"shot a.png", "move 30 20", "shot b.png", "move 30 50", "shot c.png", "click"});
    choices.playOk();
    ASSERT_EQ(choices.shots.size(), 3u);
    // Lines are 28 pixels high: the first choice covers y 16 to 43, and the second y 44 to 71.
    // Moving from y 20 to y 50 crosses from one to the other.
    EXPECT_EQ(brightest(choices.shots[0], 21, 16, 47, 43), 0) << "off colour: no green";
    EXPECT_GT(brightest(choices.shots[1], 21, 16, 47, 43), 200);
    EXPECT_EQ(brightest(choices.shots[2], 21, 16, 47, 43), 0);
    EXPECT_GT(brightest(choices.shots[2], 21, 44, 47, 71), 200);
    // Choices count from 0, and the final click lands where the pointer was last moved, on the
    // second one.
    EXPECT_EQ(choices.number(0), 1);

    // The text button is red and turns green under the pointer, so the same measure of green works
    // here. The last click, outside it, ends the wait.
    SpriteRun text("bg black,1\nlinkcolor #ff0000,#00ff00\n<5ボタン>\nbtnwait2 %0", "",
                   {"shot a.png", "move 40 30", "shot b.png", "click 5 5"});
    text.playOk();
    ASSERT_EQ(text.shots.size(), 2u);
    EXPECT_LT(brightest(text.shots[0], 21, 16, 100, 43), 60);
    EXPECT_GT(brightest(text.shots[1], 21, 16, 100, 43), 200);
}

TEST(SecondButtonSet, BexecNames) {
    // Both sprites are put in the second set with bsp, so a click on them is reported as S plus
    // the sprite number.
    const std::string setup =
        "lsp 1,\":c/3;>150,40,#ff0000#00ff00#0000ff\",100,100\nlsp 2,\":c/2;>100,40,#ff0000#00ff00\",300,100\n"
        "bsp 1\nbsp 2\n";
    // The string names what ended the wait, while the number is the sprite for a click on a button
    // and -1 for the rest. A case without steps needs a time limit in its setting, or bexec would
    // never return.
    const struct {
        const char* name;
        const char* setting;
        std::vector<std::string> steps;
        const char* expected;
        int number;
    } cases[] = {
        {"a click on the first", "", {"click 110 110"}, "S1", 1},
        {"a click on the second", "", {"click 310 110"}, "S2", 2},
        {"a click outside", "", {"click 5 5"}, "LCLICK", -1},
        {"the right button", "", {"rclick 5 5"}, "RCLICK", -1},
        {"wheel up", "", {"wheel 1"}, "WHEELUP", -1},
        {"wheel down", "", {"wheel -1"}, "WHEELDOWN", -1},
        {"timeout", "btime 100", {}, "TIMEOUT", -1},
        {"a letter", "", {"key q"}, "Q", -1},
        {"a digit", "", {"key 7"}, "7", -1},
        {"Escape", "", {"key Escape"}, "ESC", -1},
        {"F3", "", {"key F3"}, "F3", -1},
        {"PageDown", "", {"key PageDown"}, "PAGEDOWN", -1},
        {"skip mode", "", {"menu 40006"}, "SKIP", -1},
        {"auto mode", "", {"menu 40019"}, "AUTO", -1},
    };
    for (const auto& c : cases) {
        SpriteRun game(setup + c.setting + "\nbexec $0,%0\nisskip %1", "", c.steps);
        game.playOk();
        EXPECT_EQ(game.s.variables.strings[0], c.expected) << c.name;
        EXPECT_EQ(game.number(0), c.number) << c.name;
        // The menu commands switch skip or auto mode on, which ends bexec; the mode must not stay
        // on after that, in these cases or in the others.
        EXPECT_FALSE(game.s.textFlow.skipMode || game.s.textFlow.autoMode) << c.name;
    }
}

TEST(SecondButtonSet, TheTimeoutCountsFromTheFirstBexecAfterBtime) {
    // The first bexec takes a key at once; after 300 ms the second has the
    // 200 ms of the 500 left; after bclear the clock still runs.
    SpriteRun game(
        "lsp 1,\":c/2;>100,40,#ff0000#00ff00\",100,100\nbsp 1\nbtime 500\nresettimer\nbexec $0\nwait 300\n"
        "bexec $1\ngettimer %1\nbclear\nbexec $2\ngettimer %2",
        "", {"key q"});
    // resettimer runs right before the first bexec, so gettimer measures from the same moment as
    // the limit of 500 ms.
    game.playOk();
    EXPECT_EQ(game.s.variables.strings[0], "Q");
    EXPECT_EQ(game.s.variables.strings[1], "TIMEOUT");
    EXPECT_NEAR(game.number(1), 501, 20);
    EXPECT_EQ(game.s.variables.strings[2], "TIMEOUT");
    // The limit has already passed when the third bexec starts, so it returns almost at once and
    // the timer barely moves from the value read after the second.
    EXPECT_NEAR(game.number(2), 501, 20);
}

TEST(SecondButtonSet, TheDefaultStringRunsWhenNothingIsHovered) {
    // Sprite 2 is no button here, since bsp names just sprite 1. With the pointer at (5, 5)
    // nothing is hovered, and the bdef string "P2,1" turns it white.
    SpriteRun game("bg black,1\nlsp 1,\":c/2;>100,40,#ff0000#00ff00\",100,100\n"
                   "lsp 2,\":c/2;>40,20,#0000ff#ffffff\",300,100\nbsp 1\nbdef \"P2,1\"\nbexec $0\nclick",
                   "", {"move 5 5", "shot a.png", "click 5 5", "click"});
    game.playOk();
    ASSERT_EQ(game.shots.size(), 1u);
    EXPECT_EQ(at(game.shots[0], 305, 105), kWhite);
    EXPECT_EQ(game.s.variables.strings[0], "LCLICK");
}

TEST(SecondButtonSet, HoverAndPressedStringsAndDefaults) {
    // The click command after bexec keeps the scene up, so shot b can be taken after the button is
    // released and still shows the pressed cell.
    SpriteRun game(
        "bg black,1\nlsp 1,\":c/3;>150,40,#ff0000#00ff00#0000ff\",100,100\nbsp 1\nbexec $0\nclick",
        "", {"move 110 110", "shot a.png", "down L", "up L", "shot b.png", "click"});
    game.playOk();
    ASSERT_EQ(game.shots.size(), 2u);
    EXPECT_EQ(at(game.shots[0], 110, 110), kGreen) << "hover: cell 1";
    EXPECT_EQ(at(game.shots[1], 110, 110), kBlue) << "pressed: cell 2, the third only with three cells";
    EXPECT_EQ(game.s.buttons.second.entries[0].strings[2], "P1,2");

    SpriteRun two("lsp 2,\":c/2;>100,40,#ff0000#00ff00\",300,100\nbsp 2\nbsp 3\nbsp 2,\"C2\"");
    two.playOk();
    // Naming sprite 2 twice makes two entries, so equal sprites are not merged, while a sprite
    // that isn't loaded adds none.
    ASSERT_EQ(two.s.buttons.second.entries.size(), 2u) << "sprite 3 is not loaded";
    // With two cells there is no third one to show, so the pressed string stays empty. In the
    // second entry "C2" fills the first string and the hover default is kept.
    EXPECT_EQ(two.s.buttons.second.entries[0].strings[2], "");
    EXPECT_EQ(two.s.buttons.second.entries[1].strings[0], "C2");
    EXPECT_EQ(two.s.buttons.second.entries[1].strings[1], "P2,1");

    SpriteRun many("lsp 2,\":c;>10,10,#ff0000\",0,0\nfor %1 = 1 to 257\nbsp 2\nnext");
    // An error is expected here, so play is used and its message is read afterwards, in place of
    // playOk.
    many.play();
    EXPECT_EQ(many.errorText(), "ボタンが多すぎます。");
}

}  // namespace
