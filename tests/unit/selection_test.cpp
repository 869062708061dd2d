// The selection commands in-process on the headless platform.  The text
// window has its defaults: text from (21, 16), cells 26 x 28, 23 columns,
// so line n of the page spans y = 16 + 28n .. 43 + 28n.
#include <gtest/gtest.h>

#include "sprite_test_support.h"
#include "text/selection.h"

namespace {

using sprite_test::SpriteRun;

int lineY(int line) { return 16 + 28 * line + 5; }

// The tests use x = 30, inside the first column (21 to 46), so even a choice of one character is
// hit.
std::string at(int x, int line) { return "click " + std::to_string(x) + " " + std::to_string(lineY(line)); }

TEST(Selection, SelectJumpsToThePickedLabel) {
    const struct {
        const char* name;
        std::vector<std::string> steps;
        int expected;
    } cases[] = {
        {"the first", {at(30, 0)}, 1},
        {"the second", {at(30, 1)}, 2},
        {"a click outside does nothing", {at(300, 0), "click 30 400", at(30, 1)}, 2},
        // The right button hides the window until the next click.
        {"the right button alone does not pick", {"rclick 30 20", "click 300 400", at(30, 0)}, 1},
        {"Down from nothing goes to the first", {"key Down", "click"}, 1},
        {"Up on the first goes to the last", {"move 30 20", "key Up", "click"}, 3},
        {"Down on the last goes to the first", {"move 30 80", "key Down", "click"}, 1},
    };
    for (const auto& c : cases) {
        // The list goes on in the next line because the line ends in a comma.
        SpriteRun game("select \"あ\",*a,\"い\",*b,\n  \"う\",*c\n*a\nmov %0,1\nend\n*b\nmov %0,2\nend\n*c\nmov %0,3", "",
                       c.steps);
        game.playOk();
        EXPECT_EQ(game.number(0), c.expected) << c.name;
    }
}

TEST(Selection, TheRightClickActionEndsItOrLetsItGoOn) {
    // True ends the selection and the script goes on behind it, so %0 becomes 8 after one action.
    // False keeps it open: the right click and Escape each run the action, and the click then
    // jumps to *b, which stores 2.
    for (const bool ends : {true, false}) {
        SpriteRun game("mov %0,9\nselect \"あ\",*a,\"い\",*b\nmov %0,8\nend\n*a\nmov %0,1\nend\n*b\nmov %0,2", "",
                       {"rclick 30 20", "keydown Escape", "keyup Escape", at(30, 1)});
        int actions = 0;
        game.s.hooks.rightClickAction = [&](EngineState&, char kind) {
            EXPECT_EQ(kind, 's');
            ++actions;
            return ends;
        };
        game.playOk();
        EXPECT_EQ(game.number(0), ends ? 8 : 2) << "ended by the action: no jump";
        EXPECT_EQ(actions, ends ? 1 : 2);
    }
}

TEST(Selection, APickClearsThePageAndCommitsIt) {
    SpriteRun game("あいう\nselnum %0,\"え\",\"お\"\ngetcursorpos %1,%2", "", {"click", at(30, 1)});
    const int before = game.s.messageLog.committedCount();
    game.playOk();
    EXPECT_EQ(game.number(0), 0);
    EXPECT_EQ(game.s.messageLog.committedCount(), before + 1);
    EXPECT_EQ(game.s.textFlow.line, 0);
    EXPECT_EQ(game.s.textFlow.column, 0);
}

TEST(Selection, EmptyTextsAreLeftOutAndIndicesCountTheShownOnes) {
    SpriteRun game("selnum %0,\"あ\",\"\",\"い\"\nselect \"\",*x,\"え\",*y\n*x\nmov %1,1\nend\n*y\nmov %1,2", "",
                   {at(30, 1), at(30, 0)});
    game.playOk();
    EXPECT_EQ(game.number(0), 1);
    EXPECT_EQ(game.number(1), 2);
}

TEST(Selection, AChoiceThatWrapsTakesTwoLines) {
    // 25 characters: 23 on the first line, 2 on the next; the second choice on line 2.
    std::string kana;
    for (int i = 0; i < 25; ++i) kana += "あ";
    for (const auto& [line, expected] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 1}}) {
        SpriteRun game("selnum %0,\"" + kana + "\",\"い\"", "", {at(30, line)});
        game.playOk();
        EXPECT_EQ(game.number(0), expected) << "line " << line;
    }
}

TEST(Selection, ChoicesPastTheWindowAreDrawnClipped) {
    std::string list;
    for (int i = 0; i < 60; ++i) list += ",\"あ\"";
    SpriteRun game("selnum %0" + list, "", {at(30, 10)});
    game.playOk();
    EXPECT_EQ(game.number(0), 10);
}

TEST(Selection, VoicesOfEnteringMovingAndClicking) {
    SpriteRun game("selnum %0,\"あ\",\"い\"", "selectvoice \"in.wav\",\"move.wav\",\"pick.wav\"",
                   {"move 30 20", "move 30 50", "move 300 300", "click 30 50"});
    std::vector<std::string> played;
    // The hook notes the file name instead of playing it. It must be in place before the run, as
    // in.wav comes on entering the selection.
    game.s.hooks.playSystemVoice = [&](EngineState&, const std::string& file) { played.push_back(file); };
    game.playOk();
    EXPECT_EQ(played, (std::vector<std::string>{"in.wav", "move.wav", "move.wav", "move.wav", "pick.wav"}));
}

TEST(Selection, SelgosubCallsAndReturnsAfterIt) {
    SpriteRun game("selgosub \"あ\",*sub,\"い\",*other\nmov %1,%1+10\nend\n*sub\nmov %1,5\nreturn\n*other\nmov %1,7\nreturn",
                   "", {at(30, 0)});
    game.playOk();
    // *sub stores 5, and its return leads to the line after selgosub, which adds 10. The other
    // choice would give 17.
    EXPECT_EQ(game.number(1), 15);
}

TEST(Selection, ChoicesFollowTheTextOfThePage) {
    // Text on line 0 and a line break: the choices start on line 1.
    SpriteRun game("あいう\nselnum %0,\"え\",\"お\"", "", {"click", at(30, 2)});
    game.playOk();
    EXPECT_EQ(game.number(0), 1);
}

TEST(Selection, CselHandsTheChoicesToCustomsel) {
    // csel goes to *customsel, where the script places its own buttons, numbered 10 above the
    // choice. The click at 52 255 hits button 11, and cselgoto with 11 - 10 takes choice 1, *no,
    // which stores 2. Numbers 5 and 7 are outside the two choices: getcselstr gives an empty
    // string and cselbtn makes no button, both without an error.
    SpriteRun game(
        "csel \"はい\",*yes,\"いいえ\",*no\n"
        "*customsel\n"
        "getcselnum %0\ngetcselstr $0,1\ngetcselstr $1,5\n"
        "cselbtn 0,10,50,200\ncselbtn 1,11,50,250\ncselbtn 7,12,50,300\n"
        "btnwait %1\ncselgoto %1-10\n"
        "*yes\nmov %2,1\nend\n*no\nmov %2,2",
        "", {"click 52 255"});
    game.playOk();
    EXPECT_EQ(game.number(0), 2);
    // Script strings are held in Shift_JIS, so the expected text is converted before it is
    // compared.
    EXPECT_EQ(game.s.variables.strings[0], platform::utf8ToSjis("いいえ"));
    EXPECT_EQ(game.s.variables.strings[1], "");
    EXPECT_EQ(game.number(1), 11);
    EXPECT_EQ(game.number(2), 2);
    EXPECT_EQ(game.s.buttons.buttons.size(), 0u) << "btnwait forgot them; the choice outside defined none";
}

TEST(Selection, CselbtnSizeIsBytesTimesHalfAPitch) {
    // There is no btnwait here, so the buttons are still defined when the run is over.
    SpriteRun game("csel \"はい\",*go,\"abc\",*go\n*customsel\n*go\ncselbtn 0,1,10,10\ncselbtn 1,2,10,50\nnextcsel %0");
    game.playOk();
    const auto& buttons = game.s.buttons.buttons;
    ASSERT_EQ(buttons.size(), 2u);
    // "はい" is four bytes in Shift_JIS, so its button is 52 pixels wide; "abc" has three bytes and
    // gives 39.
    EXPECT_EQ(buttons[0].width, 4 * 26 / 2);
    EXPECT_EQ(buttons[1].width, 3 * 26 / 2);
    EXPECT_EQ(buttons[1].height, 28);
    EXPECT_EQ(game.number(0), 0) << "nextcsel without a subroutine frame";
}

TEST(Selection, NextcselLooksAtTheReturnPosition) {
    // nextcsel looks at the script from the point the subroutine returns to, past empty lines,
    // blanks and comments. If csel comes next it gives 1, and a mov there gives 0. In the first
    // case that csel then runs, so *customsel has to exist.
    for (const auto& [after, expected] : {std::pair{"\n  ;a comment\n\ncsel \"x\",*end", 1},
                                          std::pair{"\nmov %5,1", 0}}) {
        SpriteRun game(std::string("gosub *probe") + after + "\nend\n*probe\nnextcsel %1\nreturn\n*customsel\n*end");
        game.playOk();
        EXPECT_EQ(game.number(1), expected) << after;
    }
}

TEST(Selection, Errors) {
    // The first three give a number where a variable to store into is needed. cselgoto runs with
    // no csel before it, so there are no choices and even 0 is out of range.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"selnum 1,\"a\"", "selnumの第一引数は数値変数です。"},
        {"getcselnum 1", "getcselnumの第一引数は数字変数です。"},
        {"nextcsel 1", "nextcsel命令の第一パラメータは数字変数です。"},
        {"cselgoto 0", "cselgotoの番号が選択肢の範囲外です：0"},
    };
    for (const auto& c : cases) {
        SpriteRun game(c.line);
        game.play();
        EXPECT_EQ(game.errorText(), c.message) << c.line;
    }
}

}  // namespace

namespace {

TEST(Selection, MenuModeEndsAtTheRightButtonWithItsVoiceAndKeepsTheWheel) {
    for (const auto& [steps, expected] : {std::pair{std::vector<std::string>{"wheel 1", "rclick 5 5"}, -1},
                                          std::pair{std::vector<std::string>{"click 30 50"}, 1}}) {
        // The empty script is not played; the run only supplies the state and the input steps.
        sprite_test::SpriteRun game("", "", steps);
        std::vector<std::string> played;
        game.s.hooks.playSystemVoice = [&](EngineState&, const std::string& file) { played.push_back(file); };
        bool actionRan = false;
        // The assignment is also the return value, so a call would both be noted and end the
        // selection.
        game.s.hooks.rightClickAction = [&](EngineState&, char) { return actionRan = true; };
        SelectionLook look;
        look.menuMode = true;
        look.cancelVoice = "cancel.wav";
        look.clickVoice = "click.wav";
        const std::vector<std::string> items = {platform::utf8ToSjis("あ"), platform::utf8ToSjis("い")};
        EXPECT_EQ(selectionLoop(game.s, 0, 0, items, look), expected);
        EXPECT_EQ(played, std::vector<std::string>{expected < 0 ? "cancel.wav" : "click.wav"});
        EXPECT_FALSE(actionRan) << "menu mode has no right-click action";
        EXPECT_FALSE(game.s.textWindow.lookbackOpen);
    }
}

}  // namespace
