// The button waits run in-process on the headless platform: each return
// code from its setting and the input that makes it.
#include <gtest/gtest.h>

#include "sprite_test_support.h"

namespace {

using sprite_test::SpriteRun;

// Sprite 1: two cells of 50 x 40 (red, then green) at (100, 100); button 5.
constexpr const char* kOneButton = "lsp 1,\":c/2;>100,40,#ff0000#00ff00\",100,100\nspbtn 1,5\n";

// One wait to run: defines is handed to the run apart from the script, setting is a piece of
// script placed between the button and the wait, and expected is the value the wait leaves in %0.
// With no steps the setting has to bring a time limit.
struct Case {
    const char* name;
    const char* defines;
    const char* setting;
    std::vector<std::string> steps;
    int expected;
};

// The wait passed in has to store its result in %0, because that is the variable read back. Button
// 5 exists before the setting runs, so a setting can mask, move or drop it.
int runWait(const Case& c, const char* wait = "btnwait %0") {
    SpriteRun game(std::string(kOneButton) + c.setting + "\n" + wait, c.defines, c.steps);
    game.playOk();
    return game.number(0);
}

// A click gives the number of the button hit, or 0 when it hits none; the other ways out are
// negative. Code -2 has two meanings: it is the timeout, but with usewheel it is wheel up and the
// timeout becomes -5. Function keys count down from -21, so F12 is -21 - 11 = -32.
TEST(ButtonWait, EveryReturnCode) {
    // Where an input must have no effect, the setting adds a btntime and -2 is expected, which
    // shows that the wait ran on to its limit. Area lines work by sign: 50 reacts to a pointer
    // above y = 50, and -300 to one below y = 300. maskbtn 5 makes button 5 inert while maskbtn 4
    // leaves it active, so the limit includes its own number.
    const Case cases[] = {
        {"click on the button", "", "", {"click 120 110"}, 5},
        {"click outside", "", "", {"click 10 10"}, 0},
        {"right button", "", "", {"rclick 10 10"}, -1},
        {"wheel without usewheel does nothing", "", "btntime 500", {"wheel 1"}, -2},
        {"wheel up", "usewheel", "", {"wheel 1"}, -2},
        {"wheel down", "usewheel", "", {"wheel -1"}, -3},
        {"timeout", "", "btntime 0", {}, -2},
        {"timeout with usewheel", "usewheel", "btntime 100", {}, -5},
        {"btntimer is btntime", "", "btntimer 50", {}, -2},
        {"area line above", "", "btnarea 50", {"move 10 10"}, -4},
        {"area line below", "", "btnarea -300", {"move 10 400"}, -4},
        {"area line not crossed", "", "movemousecursor 10,60\nbtnarea 50\nbtntime 300", {"move 10 70"}, -2},
        {"Escape", "useescspc", "", {"key Escape"}, -10},
        {"Space", "useescspc", "", {"key Space"}, -11},
        {"Space with spclclk clicks", "useescspc", "spclclk", {"move 120 110", "key Space"}, 5},
        {"Space without useescspc clicks", "", "", {"key Space"}, 0},
        {"PageUp with getpageup", "", "getpageup", {"key PageUp"}, -12},
        {"PageUp with getpage", "", "getpage", {"key PageUp"}, -12},
        {"PageDown with getpage", "", "getpage", {"key PageDown"}, -13},
        {"PageDown with getpageup only", "", "getpageup\nbtntime 500", {"key PageDown"}, -2},
        {"Enter with getenter", "", "getenter", {"key Return"}, -19},
        {"Enter without getenter clicks", "", "", {"move 120 110", "key Return"}, 5},
        {"Tab", "", "gettab", {"key Tab"}, -20},
        {"F1", "", "getfunction", {"key F1"}, -21},
        {"F12", "", "getfunction", {"key F12"}, -32},
        {"Up with getcursor", "", "getcursor", {"key Up"}, -40},
        {"Right with getcursor", "", "getcursor", {"key Right"}, -41},
        {"Down with getcursor", "", "getcursor", {"key Down"}, -42},
        {"Left with getcursor", "", "getcursor", {"key Left"}, -43},
        {"Insert", "", "getinsert", {"key Insert"}, -50},
        {"Z", "", "getzxc", {"key z"}, -51},
        {"X", "", "getzxc", {"key x"}, -52},
        {"C", "", "getzxc", {"key c"}, -53},
        {"a held key returns after 125 ms", "", "getinsert", {"key Insert 1000"}, -50},
        {"maskbtn makes it inert", "", "maskbtn 5", {"click 120 110"}, 0},
        {"maskbtn below its number", "", "maskbtn 4", {"click 120 110"}, 5},
        {"btndown: the press counts", "", "btndown 1", {"move 120 110", "down L"}, 5},
        {"btn0down: a press outside counts", "", "btn0down", {"move 10 10", "down L"}, 0},
        {"btn0down: a press on a button waits for the release", "", "btn0down", {"move 120 110", "down L", "up L"}, 5},
        {"hover returns with getmouseover", "", "getmouseover 1,10", {"move 120 110"}, 5},
        {"hover outside the getmouseover range", "", "getmouseover 6,10\nbtntime 300", {"move 120 110"}, -2},
        {"Down moves to the button", "", "", {"key Down", "click"}, 5},
        {"Up wraps to the last button", "", "", {"key Up", "click"}, 5},
        {"Down with transbtn goes to the first opaque pixel", "",
         "lsp 2,\":l;>40,20,#000000#00ff00\",300,300\nspbtn 2,6\nbtncancel 0\ntransbtn\nmovemousecursor 120,110",
         {"key Down", "click"}, 6},
        {"skip mode switched on with getskipoff", "", "getskipoff", {"menu 40006"}, -60},
        {"auto mode switched on with getskipoff", "", "getskipoff", {"menu 40019"}, -61},
        {"btncancel drops the definition", "", "btncancel 1", {"click 120 110"}, 0},
        {"btncancel beyond the count", "", "btncancel 9", {"click 120 110"}, 0},
        {"delbtn moves it away", "", "delbtn 5", {"click 120 110"}, 0},
        {"btndef clear forgets the buttons", "", "btndef clear", {"click 120 110"}, 0},
        {"btndef keeps usewheel", "usewheel", "btndef clear", {"wheel 1"}, -2},
        {"btndef forgets getcursor", "", "getcursor\nbtndef clear\nbtntime 300", {"key Up"}, -2},
        {"a button numbered 0", "", "btn 0,0,0,50,50,0,0", {"click 10 10"}, 0},
        {"spbtn2 moves the button of that number", "", "lsp 2,\":c;>20,20,#0000ff\",300,300\nspbtn2 2,5",
         {"click 310 310"}, 5},
        {"spbtn2: not where it was", "", "lsp 2,\":c;>20,20,#0000ff\",300,300\nspbtn2 2,5", {"click 120 110"}, 0},
        {"spbtn2 without one of that number adds", "", "lsp 2,\":c;>20,20,#0000ff\",300,300\nspbtn2 2,6",
         {"click 310 310"}, 6},
        {"spbtn of a sprite not loaded", "", "spbtn 3,7\nbtn 8,0,0,1,1,0,0", {"click 0 0"}, 8},
        {"cellcheckspbtn with one cell", "", "lsp 2,\":c;>20,20,#0000ff\",300,300\ncellcheckspbtn 2,6",
         {"click 310 310"}, 0},
        {"cellcheckspbtn with two", "", "cellcheckspbtn 1,7", {"click 120 110"}, 7},
        {"cellcheckexbtn with one cell", "", "lsp 2,\":c;>20,20,#0000ff\",300,300\ncellcheckexbtn 2,6,\"\"",
         {"click 310 310"}, 0},
        {"cellcheckexbtn with two", "", "cellcheckexbtn 1,7,\"C2\"", {"click 120 110"}, 7},
        {"an image button", "", "btn 9,300,300,20,20,0,0", {"click 310 310"}, 9},
    };
    // The name is printed on a mismatch, and the remaining cases still run.
    for (const Case& c : cases) EXPECT_EQ(runWait(c), c.expected) << c.name;
}

// textbtnwait also ends with 0 for skip mode, for auto mode once its time is over, and for a held
// skip key. These give the same value as a click outside, so the result alone does not tell them
// apart.
TEST(ButtonWait, TextModeEndsForSkipAndAutoMode) {
    const Case cases[] = {
        {"a click as in the plain mode", "", "", {"click 120 110"}, 5},
        {"skip mode", "", "", {"menu 40006"}, 0},
        {"auto mode after its time", "", "automode_time 300", {"menu 40019"}, 0},
        {"the skip key held", "", "", {"keydown Ctrl"}, 0},
    };
    for (const Case& c : cases) {
        // The mov after the wait shows that the script carried on from there instead of stopping
        // with %0 still at zero.
        SpriteRun game(std::string(kOneButton) + c.setting + "\ntextbtnwait %0\nmov %1,1", c.defines, c.steps);
        game.playOk();
        EXPECT_EQ(game.number(0), c.expected) << c.name;
        EXPECT_EQ(game.number(1), 1) << c.name;
    }
    // The plain mode does not end for them.
    SpriteRun plain(std::string(kOneButton) + "btntime 2000\nbtnwait %0", "", {"menu 40019", "keydown Ctrl"});
    // Auto mode is on and Ctrl is held, yet btnwait stays until its 2000 ms are over and reports
    // the timeout.
    plain.playOk();
    EXPECT_EQ(plain.number(0), -2);
}

TEST(ButtonWait, SpriteButtonsOfAnySpriteAndNoButtonToStepTo) {
    // Sprite 999 is a sprite button of its own kind, not an extended button of sprite 0.
    SpriteRun last("lsp 999,\":c/2;>100,40,#ff0000#00ff00\",100,100\nspbtn 999,3\nbtnwait2 %0", "",
                   {"move 120 110", "click"});
    last.playOk();
    EXPECT_EQ(last.number(0), 3);
    // btnwait2 leaves the hovered sprite on its second cell after the click, so the state can be
    // read once the script has ended.
    EXPECT_EQ(last.s.sprites.sprites[999].surface.cell, 1);

    // Without buttons the arrow keys have nowhere to move the pointer, and they must not end the
    // wait either; the timeout does.
    SpriteRun none("btntime 300\nbtnwait %0", "", {"key Down", "key Up"});
    none.playOk();
    EXPECT_EQ(none.number(0), -2);
}

TEST(ButtonWait, EscoutcursorMovesThePointerAndWaitsOn) {
    // If Escape ended the wait, %0 would be -10 as in the table above. Here it moves the pointer
    // to (300, 300), outside the button, and the click made there gives 0.
    const Case c{"", "useescspc", "escoutcursor 300,300", {"move 120 110", "key Escape", "click"}, 0};
    SpriteRun game(std::string(kOneButton) + c.setting + "\nbtnwait %0\ngetmousepos %1,%2", c.defines, c.steps);
    game.playOk();
    EXPECT_EQ(game.number(0), 0);
    // The position read after the wait confirms that the pointer went to the place given to
    // escoutcursor.
    EXPECT_EQ(game.number(1), 300);
    EXPECT_EQ(game.number(2), 300);
}

TEST(ButtonWait, TimesAndForgetting) {
    SpriteRun timed(std::string(kOneButton) + "btntime 200\nbtnwait %0\ngetbtntimer %1", "", {});
    timed.playOk();
    EXPECT_EQ(timed.number(0), -2);
    // getbtntimer gives the length of the wait that just ended, which for a timeout is the limit
    // itself.
    EXPECT_EQ(timed.number(1), 200);

    // btnwait forgets the buttons after a pick, btnwait2 keeps them.
    for (const char* wait : {"btnwait", "btnwait2"}) {
        // The same spot is clicked twice, once for each wait. The time limit is set between them,
        // so it applies to the second wait only.
        SpriteRun game(std::string(kOneButton) + wait + " %0\nbtntime 100\n" + wait + " %1", "",
                       {"click 120 110", "click 120 110"});
        game.playOk();
        EXPECT_EQ(game.number(0), 5) << wait;
        // After btnwait the second click finds no button and gives 0; a timeout would have given
        // -2, so the click did arrive.
        EXPECT_EQ(game.number(1), std::string(wait) == "btnwait" ? 0 : 5) << wait;
    }
}

// Both commands report the same timeout and the same 100 ms, so the difference shows just in the
// clock at the end: btntime returns while the voice is playing, and btntime2 holds on until it
// stops at 1500 ms.
TEST(ButtonWait, Btntime2WaitsForTheVoiceToEnd) {
    for (const char* setting : {"btntime 100", "btntime2 100"}) {
        SpriteRun game(std::string(kOneButton) + setting + "\nbtnwait %0\ngetbtntimer %1");
        // The hook stands in for a voice that plays until the run's clock reaches 1500 ms. It has
        // to be set before playOk, and it holds a reference to game, which outlives the calls.
        game.s.hooks.voicePlaying = [&game](EngineState&) { return game.now() < 1500; };
        game.playOk();
        EXPECT_EQ(game.number(0), -2) << setting;
        EXPECT_EQ(game.number(1), 100) << setting;
        // Two conditions are compared here, so the check fails both when btntime2 ends too early
        // and when plain btntime waits for the voice.
        EXPECT_EQ(game.now() >= 1500, std::string(setting) == "btntime2 100") << setting << " ended at " << game.now();
    }
}

TEST(ButtonWait, TbtnwaitForgetsTheTextButtons) {
    // One click is enough for both waits. It falls on the place of text button 7, and the 0 in %1
    // shows that the button no longer counts for btnwait2.
    SpriteRun game("<7ボタン>\ntbtnwait %0\nbtnwait2 %1", "", {"click 30 20"});
    game.playOk();
    EXPECT_EQ(game.number(0), 0);
    EXPECT_EQ(game.number(1), 0);
}

TEST(ButtonWait, TextButtonsAndTheirModes) {
    // A text button on the page wins over the sprite button under it.
    SpriteRun game("<7ボタン>\nbtnwait2 %0\ntextbtnwait %1\nselectbtnwait %2", "",
                   {"click 30 20", "click 120 110", "click 10 300"});
    game.playOk();
    EXPECT_EQ(game.number(0), 7);
    EXPECT_EQ(game.number(1), 0);
    EXPECT_EQ(game.number(2), 0);
}

TEST(ButtonWait, ArgumentErrors) {
    // Each line is a whole script that passes a number, or a variable of the wrong kind, where the
    // command has to store its result. The messages are compared in full: btnwait2 reports itself
    // as btnwait, and selectbtnwait as textbtnwait.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"btnwait 1", "btnwaitの第一引数は数字変数です。"},
        {"btnwait2 $1", "btnwaitの第一引数は数字変数です。"},
        {"textbtnwait 1", "textbtnwaitの第一引数は数字変数です。"},
        {"selectbtnwait 1", "textbtnwaitの第一引数は数字変数です。"},
        {"tbtnwait 1", "tbtnwaitの第一引数は数字変数です。"},
        {"getbtntimer 1", "getbtntimerの第一引数は数字変数です。"},
        {"getcselstr %1,0", "getcselstrの第一引数は文字変数です。"},
        {"bexec 1", "bexecの引数は文字変数か数値変数です。"},
    };
    for (const auto& c : cases) {
        SpriteRun game(c.line);
        // The script is meant to stop with an error, so this calls play and not playOk.
        game.play();
        EXPECT_EQ(game.errorText(), c.message) << c.line;
    }
    // Both ends of the loop are included, so this defines 512 buttons, one more than fit. The run
    // below with 511 pins the limit from the other side.
    SpriteRun overflow("for %1 = 1 to 512\nbtn %1,0,0,1,1,0,0\nnext");
    overflow.play();
    EXPECT_EQ(overflow.errorText(), "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
    SpriteRun fits("for %1 = 1 to 511\nbtn %1,0,0,1,1,0,0\nnext");
    fits.playOk();
}

}  // namespace
