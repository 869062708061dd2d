// The window menu's commands as a player gives them, through the headless
// `menu` step of the real executable: when each click wait of a short
// script starts on the virtual clock, what `isskip` says at the end, and the
// check marks the menu strip shows afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "test_folder.h"
#include "text/window_menu.h"
#include "text_test_support.h"

namespace {

// Three texts of 10, 5 and 5 characters ending in '@', '@' and '\'.  At the
// window's own speed of 20 ms a character, with the game starting at 505,
// their waits start at 705, 805 and 905 when each is clicked at once.
constexpr const char* kThreeTexts = "あいうえおかきくけこ@\nさしすせそ@\nたちつてと\\\n";

// The menu as the window starts: window mode, default face, line at a time,
// normal speed, sound and CD on.
constexpr const char* kDefaultChecks = "40003 40004 40008 40015 40017 40021";

struct MenuRunCase {
    const char* name;
    const char* definitions;
    const char* body;  // before the three texts
    std::vector<std::string> steps;
    std::vector<int> clickWaits;  // the times the click waits start
    int isskip;
    const char* checks;  // the strip's check marks at the end
    const char* texts = kThreeTexts;
};

struct RunOutput {
    int status = -1;
    std::string stdoutText;
    std::vector<std::string> events;
};

RunOutput runGame(const MenuRunCase& c) {
    TestFolder folder;
    const std::string script = std::string("*define\n") + c.definitions + "game\n*start\n" + c.body + c.texts +
                               "isskip %1\nitoa $1,%1\nmesbox $1,\"isskip\"\nend\n";
    folder.write("0.txt", platform::utf8ToSjis(script));
    std::string steps;
    for (const auto& step : c.steps) steps += step + "\n";
    folder.write("input.txt", steps);
    const std::string command = std::string(QUILLORN_BINARY) +
                                " --headless --input input.txt --events events.jsonl . 2>/dev/null";
    RunOutput out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.stdoutText.append(buffer, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream events(folder.path() / "events.jsonl");
    for (std::string line; std::getline(events, line);) out.events.push_back(line);
    return out;
}

int timeOf(const std::string& event) { return std::stoi(event.substr(event.find("\"t\":") + 4)); }

std::vector<int> clickWaitTimes(const RunOutput& out) {
    std::vector<int> times;
    for (const auto& e : out.events)
        if (e.find("\"event\":\"wait\",\"kind\":\"click\"") != std::string::npos) times.push_back(timeOf(e));
    return times;
}

std::string lastChecks(const RunOutput& out) {
    const std::string key = "\"event\":\"menuchecks\",\"checked\":\"";
    std::string checks;
    for (const auto& e : out.events)
        if (auto at = e.find(key); at != std::string::npos) {
            const size_t from = at + key.size();
            checks = e.substr(from, e.find('"', from) - from);
        }
    return checks;
}

class MenuCommandRuns : public ::testing::TestWithParam<MenuRunCase> {};

TEST_P(MenuCommandRuns, WaitsModesAndCheckMarks) {
    const MenuRunCase& c = GetParam();
    const RunOutput out = runGame(c);
    ASSERT_EQ(out.status, 0) << out.stdoutText;
    EXPECT_EQ(clickWaitTimes(out), c.clickWaits);
    const std::string isskip = "[isskip] " + std::to_string(c.isskip) + "\n";
    EXPECT_TRUE(out.stdoutText.ends_with(isskip)) << out.stdoutText;
    EXPECT_EQ(lastChecks(out), c.checks);
}

// "click" as the body is a wait at 505 in which the menu step arrives, so
// that the command holds from the first text on.
const std::vector<std::string> kThreeClicks = {"click", "click", "click"};

std::vector<std::string> then(std::vector<std::string> steps, const std::vector<std::string>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MenuCommandRuns,
    ::testing::Values(
        MenuRunCase{"NoCommand", "", "", kThreeClicks, {705, 805, 905}, 0, kDefaultChecks},
        // The menu speeds (40, 10, 0 ms) hold where the text speed is the menu's.
        MenuRunCase{"SlowText", "", "textspeeddefault\nclick\n", then({"menu 40014", "click"}, kThreeClicks),
                    {505, 905, 1105, 1305}, 0, "40003 40004 40008 40014 40017 40021"},
        MenuRunCase{"FastText", "", "textspeeddefault\nclick\n", then({"menu 40016", "click"}, kThreeClicks),
                    {505, 505, 505, 505}, 0, "40003 40004 40008 40016 40017 40021"},
        MenuRunCase{"NormalTextAgain", "", "textspeeddefault\nclick\n",
                    then({"menu 40016", "menu 40015", "click"}, kThreeClicks), {505, 605, 655, 705}, 0,
                    kDefaultChecks},
        MenuRunCase{"OwnTextSpeedIgnoresTheMenu", "", "click\n", then({"menu 40014", "click"}, kThreeClicks),
                    {505, 705, 805, 905}, 0, "40003 40004 40008 40014 40017 40021"},
        // Page at a time: the '@' waits are passed, the '\' waits.
        MenuRunCase{"PageAtATime", "", "click\n", {"menu 40007", "click", "click"}, {505, 905}, 0,
                    "40003 40004 40007 40015 40017 40021"},
        MenuRunCase{"LineAtATimeAgain", "", "click\n", then({"menu 40007", "menu 40008", "click"}, kThreeClicks),
                    {505, 705, 805, 905}, 0, kDefaultChecks},
        // `autoclick` ends every wait after 100 ms; the page mode is refused meanwhile.
        MenuRunCase{"PageAtATimeRefusedUnderAutoclick", "", "autoclick 100\nclick\n", {"menu 40007"},
                    {505, 805, 1005, 1205}, 0, kDefaultChecks},
        // Auto mode ends each wait 1000 ms after it began.
        MenuRunCase{"AutoMode", "", "click\n", {"menu 40019"}, {505, 1705, 2805, 3905}, 2, kDefaultChecks},
        // 30 ms a character of the last text: none before the first.
        MenuRunCase{"AutoModePerCharacter", "automode_time -30\n", "click\n", {"menu 40019"},
                    {505, 705, 1105, 1355}, 2, kDefaultChecks},
        // Switched on while a wait runs, past that wait's time: it ends at once.
        MenuRunCase{"AutoModeDuringAWait", "", "", {"after 2000", "menu 40019"}, {705, 2100, 3200}, 2,
                    kDefaultChecks},
        // A click in auto mode only ends the mode; the next click ends the wait.
        MenuRunCase{"ClickEndsAutoMode", "", "", then({"after 0", "menu 40019", "after 300", "click"}, kThreeClicks),
                    {705, 905, 1005}, 0, kDefaultChecks},
        // Skip mode passes every wait after the one it began in.
        MenuRunCase{"Skip", "", "", {"menu 40006"}, {705}, 1, kDefaultChecks},
        // With a read-text record, skipping does not start before unread text ...
        MenuRunCase{"SkipRefusedBeforeUnreadText", "kidokuskip\n", "", then({"menu 40006"}, kThreeClicks),
                    {705, 805, 905}, 0, kDefaultChecks},
        // ... unless read-text mode is off (the window's own menu has no
        // items for it, so no check mark moves).
        MenuRunCase{"SkipThroughUnreadTextWithReadMarksOff", "kidokuskip\n", "", {"menu 40026", "menu 40006"},
                    {705}, 1, kDefaultChecks},
        MenuRunCase{"ReadMarksOnAgain", "kidokuskip\n", "", then({"menu 40026", "menu 40025", "menu 40006"}, kThreeClicks),
                    {705, 805, 905}, 0, kDefaultChecks},
        // Read text is skipped, and skipping stops at the unread text after it.
        MenuRunCase{"SkipOverReadTextOnly", "kidokuskip\n", "", {"click", "menu 40006", "click"}, {565, 625, 665}, 0,
                    kDefaultChecks, "*again\nあいう@\ninc %2\nif %2 < 2 goto *again\nかき@\n"},
        // Sound, CD and the dialogs: only their check marks, for now.
        MenuRunCase{"SoundCdAndDialogsMarkOnly", "", "",
                    then({"menu 40018", "menu 40022", "menu 40024", "menu 40020", "menu 40030", "menu 40031"},
                         kThreeClicks),
                    {705, 805, 905}, 0, "40003 40004 40008 40015 40018 40022"},
        // A game reset (at 705) brings the speed back to normal, and its check mark.
        MenuRunCase{"ResetRestoresTheSpeed", "", "", then({"menu 40016", "menu 40028", "answer yes"}, kThreeClicks),
                    {705, 905, 1005, 1105}, 0, kDefaultChecks}),
    [](const auto& info) { return std::string(info.param.name); });

// The font menu's faces: デフォルト goes back to the default face, and an
// item beyond the list is refused.
TEST(FontMenu, DefaultItemAndMissingItems) {
    TextRun run("*define\ngame\n*start\ntextspeed 0\nあ\\\nい\\\nう\\\nend\n",
                {"menu 1", "click", "menu 40004", "click", "menu 7", "click"});
    run.afterReset = [](EngineState& s) {
        s.window.menus = defaultWindowMenu();
        fillFontMenu(s, {{"IPAゴシック", "IPAGothic"}, {"IPA明朝", "IPAMincho"}, {"@IPA明朝", "@IPAMincho"}});
    };
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_FALSE(run.stalledKind);
    ASSERT_EQ(run.s.window.fontFaces.size(), 2u) << "a vertical '@' face is no item";
    EXPECT_EQ(platform::sjisToUtf8(run.s.window.fontFaces[1]), "IPA明朝");
    // "menu 7" named no face: the default stays chosen.
    EXPECT_EQ(run.s.textWindow.nextFace, run.s.textWindow.defaultFace);
    EXPECT_TRUE(menuItemChecked(run.s, menu_id::kDefaultFont));
    EXPECT_FALSE(fontItemChecked(run.s, 1));
}

TEST(FontMenu, AnItemChecksItselfAndTheFaceTakesOverAtTheClear) {
    TextRun run("*define\ngame\n*start\ntextspeed 0\nあ\\\nい\\\nend\n", {"menu 1", "click", "click"});
    run.afterReset = [](EngineState& s) {
        s.window.menus = defaultWindowMenu();
        fillFontMenu(s, {{"IPAゴシック", "IPAGothic"}, {"IPA明朝", "IPAMincho"}});
    };
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(platform::sjisToUtf8(run.s.textWindow.nextFace), "IPA明朝");
    EXPECT_EQ(platform::sjisToUtf8(run.s.textWindow.currentFace), "IPA明朝");
    EXPECT_TRUE(fontItemChecked(run.s, 1));
    EXPECT_FALSE(fontItemChecked(run.s, 0));
    EXPECT_FALSE(menuItemChecked(run.s, menu_id::kDefaultFont));
}

}  // namespace

namespace {

// A menu that has the read-text items (as a customised menu may): they
// check each other off and switch the mode.
TEST(ReadTextItems, CheckEachOtherAndSwitchTheMode) {
    TextRun run("*define\ngame\n*start\nclick\nclick\nend\n", {"menu 40026", "click", "menu 40025", "menu 40026", "click"});
    run.afterReset = [](EngineState& s) {
        s.window.menus = defaultWindowMenu();
        s.window.menus.push_back({"既読", "Read", 0, false,
                                  {{"オン", "On", menu_id::kReadMarkOn, true, {}},
                                   {"オフ", "Off", menu_id::kReadMarkOff, false, {}}}});
    };
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_FALSE(run.s.dispatch.readMarkMode);
    EXPECT_TRUE(menuItemChecked(run.s, menu_id::kReadMarkOff));
    EXPECT_FALSE(menuItemChecked(run.s, menu_id::kReadMarkOn));
}

}  // namespace
