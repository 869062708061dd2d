// Effects on the virtual clock as the text window and the skip key see
// them: `bg` erasing the window with the window effect first, and the skip
// key held shortening effects as skip mode does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/shared_library.h"
#include "test_folder.h"
#include "text_test_support.h"

namespace {

std::string game(const std::string& definitions, const std::string& body) {
    return "*define\n" + definitions + "game\n*start\n" + body + "\nend\n";
}

struct SkipKeyCase {
    const char* name;
    const char* definitions;
    const char* effect;
    std::vector<std::string> steps;
    std::uint32_t endsAt;
    int pluginCalls;
};

class SkipKeyEffects : public ::testing::TestWithParam<SkipKeyCase> {};

// The key goes down during a click wait (which it ends at once), and the
// effect runs while it is held.  Effects end with the 30 ms effect blank.
TEST_P(SkipKeyEffects, ShortenEffectsLikeSkipMode) {
    const auto& c = GetParam();
    TestFolder folder;
    std::filesystem::copy_file(QUILLORN_TEST_EFFECT_PLUGIN, folder.path() / "fx.so");
    TextRun run(game(c.definitions, std::string("bg \"#ff0000\",0\nclick\n") + c.effect),
                c.steps);
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.now(), c.endsAt);
    auto calls = reinterpret_cast<int (*)()>(platform::sharedLibrarySymbol(folder.path() / "fx.so", "CallCount"));
    EXPECT_EQ(calls ? calls() : 0, c.pluginCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkipKeyEffects,
    ::testing::Values(SkipKeyCase{"Plain", "", "print 2,480", {"click"}, 510, 0},
                      SkipKeyCase{"AnEighth", "", "print 2,480", {"keydown Ctrl"}, 90, 0},
                      SkipKeyCase{"CutToInstant", "effectcut\n", "print 2,480", {"keydown Ctrl"}, 0, 0},
                      SkipKeyCase{"PluginAnEighth", "", "print 99,320,\"fx.dll\"", {"keydown Ctrl"}, 70, 1},
                      SkipKeyCase{"PluginCutIsNotCalled", "effectcut\n", "print 99,320,\"fx.dll\"", {"keydown Ctrl"},
                                  0, 0},
                      // Ctrl alone is no skip key after `ctrlalt`.
                      SkipKeyCase{"CtrlaltWantsAlt", "ctrlalt\n", "print 2,480", {"keydown Ctrl", "click"}, 510, 0},
                      SkipKeyCase{"CtrlaltWithAlt", "ctrlalt\n", "print 2,480", {"keydown Ctrl", "keydown Alt"}, 90, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// `erasetextwindow 1`: `bg` takes the window away with the window effect
// before its own effect, and the next text brings it back with that effect.
TEST(EraseBeforeBg, RunsTheWindowEffectThenTheBackgroundsAndShowsTheWindowAgain) {
    TextRun run(game("", "erasetextwindow 1\nwindoweffect 10,300\ntextspeed 0\nあ@\nbg \"#ff0000\",2,160\n"
                         "getcursorpos2 %0,%1\nい@"),
                {"click"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_TRUE(run.stalledKind);
    // Shown (330), erased (330), the blinds (190), shown again (330).
    EXPECT_EQ(run.now(), 330u + 330u + 190u + 330u);
    EXPECT_TRUE(run.s.textWindow.windowDisplayed);
}

TEST(EraseBeforeBg, KeepsTheWindowUnderSettingZero) {
    TextRun run(game("", "windoweffect 10,300\ntextspeed 0\nあ@\nbg \"#ff0000\",2,160\nい@"), {"click"});
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.now(), 330u + 190u);
}

}  // namespace
