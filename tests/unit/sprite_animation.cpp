// Cell animation: the step rule of every animation mode and of delay lists,
// what the screen shows on the virtual clock, and `spwait`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/animation.h"
#include "sprite_test_support.h"

namespace {

using sprite_test::at;
using sprite_test::SpriteRun;

Surface animated(int cells, int mode, std::int32_t delay) {
    Surface surface;
    surface.createBlank(cells * 2, 2, 24);
    surface.cellCount = cells;
    surface.animMode = mode;
    surface.cellDelay = delay;
    return surface;
}

// The cells after each of STEPS calls, 101 ms apart (each one due).
std::vector<int> cellsOver(Surface& surface, int steps) {
    std::vector<int> cells;
    std::uint32_t now = 0;
    for (int i = 0; i < steps; ++i) {
        now += 101;
        stepCell(surface, now);
        cells.push_back(surface.cell);
    }
    return cells;
}

TEST(Animation, StepsOfEveryMode) {
    struct Case {
        int cells, mode;
        std::vector<int> expected;
    } cases[] = {
        {3, 0, {1, 2, 0, 1, 2, 0}},
        {3, 1, {1, 2, 2, 2}},
        {3, 2, {1, 2, 1, 0, 1, 2, 1}},
        {2, 2, {1, 0, 1, 0}},
        {3, 3, {0, 0, 0}},
        {3, 7, {1, 2, 3, 4}},  // other modes run off the end; drawing clamps
        {1, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        Surface surface = animated(c.cells, c.mode, 100);
        EXPECT_EQ(cellsOver(surface, static_cast<int>(c.expected.size())), c.expected)
            << c.cells << " cells, mode " << c.mode;
    }
}

TEST(Animation, DueTimesAndRedraws) {
    Surface surface = animated(3, 1, 100);
    EXPECT_FALSE(stepCell(surface, 100)) << "due only when the delay is exceeded";
    EXPECT_TRUE(stepCell(surface, 101));
    EXPECT_EQ(surface.stepTime, 101u);
    EXPECT_TRUE(stepCell(surface, 202));
    // A finished one-shot neither redraws nor moves its step time.
    EXPECT_FALSE(stepCell(surface, 400));
    EXPECT_EQ(surface.stepTime, 202u);
    EXPECT_EQ(surface.cell, 2);

    // Step times compare as unsigned 32-bit differences across the wrap.
    Surface wrapped = animated(2, 0, 100);
    wrapped.stepTime = 0xFFFFFFF0u;
    EXPECT_FALSE(stepCell(wrapped, 0x50u));
    EXPECT_TRUE(stepCell(wrapped, 0x60u));

    // A delay list: each cell its own time, read at the clamped cell.
    Surface list = animated(3, 0, kPerCellDelays);
    list.cellDelays = {50, 200, 50};
    EXPECT_TRUE(stepCell(list, 51));
    EXPECT_FALSE(stepCell(list, 251));
    EXPECT_TRUE(stepCell(list, 252));
    list.cell = 9;
    list.animMode = 7;
    EXPECT_FALSE(stepCell(list, 300));
    EXPECT_TRUE(stepCell(list, 303));
}

// Three 100 ms cells, red, green, blue: the colours the window showed, each
// run of equal shots once, and how many shots each run lasted.
struct Runs {
    std::vector<Bgr> colours;
    std::vector<int> lengths;
};

Runs runsOf(const std::vector<Surface>& shots) {
    Runs runs;
    for (const Surface& shot : shots) {
        const Bgr colour = at(shot, 5, 5);
        if (!runs.colours.empty() && runs.colours.back() == colour) {
            ++runs.lengths.back();
            continue;
        }
        runs.colours.push_back(colour);
        runs.lengths.push_back(1);
    }
    return runs;
}

std::vector<std::string> shotsEvery(int ms, int count) {
    std::vector<std::string> steps;
    for (int i = 0; i < count; ++i) {
        steps.push_back("after " + std::to_string(ms));
        steps.push_back("shot f" + std::to_string(i));
    }
    return steps;
}

constexpr Bgr kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0};

TEST(Animation, TheScreenFollowsTheCellsWhileWaiting) {
    struct Case {
        const char* cells;
        std::vector<Bgr> expected;
    } cases[] = {
        {"/3,100,2", {kRed, kGreen, kBlue, kGreen, kRed, kGreen, kBlue}},
        {"/3,100,0", {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed}},
        {"/3,100,1", {kRed, kGreen, kBlue}},
    };
    for (const Case& c : cases) {
        SpriteRun game(std::string("lsp 1,\":c") + c.cells + ";>30,10,#ff0000#00ff00#0000ff\",0,0\nprint 1\nwait 800",
                       "", shotsEvery(20, 38));
        game.playOk();
        ASSERT_EQ(game.shots.size(), 38u);
        const Runs runs = runsOf(game.shots);
        EXPECT_EQ(runs.colours, c.expected) << c.cells;
    }
    // Delay lists: the green cell stays three times as long.
    SpriteRun list("lsp 1,\":c/3,<100,300,100>,0;>30,10,#ff0000#00ff00#0000ff\",0,0\nprint 1\nwait 1000", "",
                   shotsEvery(20, 48));
    list.playOk();
    const Runs runs = runsOf(list.shots);
    ASSERT_GE(runs.colours.size(), 4u);
    EXPECT_EQ(runs.colours[1], kGreen);
    EXPECT_GE(runs.lengths[1], 14);
    EXPECT_LE(runs.lengths[2], 7);
    // Standing pictures step too; lsp2 sprites never do.
    SpriteRun standing("ld c,\":c/3,100,0;>30,10,#ff0000#00ff00#0000ff\",1\n"
                       "lsp2 1,\":c/3,100,0;>30,10,#ff0000#00ff00#0000ff\",50,50,100,100,0\nprint 1\nwait 500");
    standing.playOk();
    EXPECT_NE(standing.s.scene.standing[kStandingCentre].surface.cell, 0);
    EXPECT_EQ(standing.s.sprites.transformed[1].surface.cell, 0);
    // A hidden sprite does not step; text sprites never do.
    SpriteRun hidden("lsph 1,\":c/3,100,0;>30,10,#ff0000#00ff00#0000ff\",0,0\nstrsp 2,\"A\",0,0,1,1,10,10,0,0,0,0,"
                     "#ff0000,#00ff00\nwait 500");
    hidden.playOk();
    EXPECT_EQ(hidden.s.sprites.sprites[1].surface.cell, 0);
    EXPECT_EQ(hidden.s.sprites.sprites[2].surface.cell, 0);
}

TEST(Animation, SpwaitEndsWithTheCycle) {
    struct Case {
        const char* cells;
        std::uint32_t endsAt;
        int cell;
        std::int32_t delay;
    } cases[] = {
        {"/3,100,1", 302, 2, 100},  // steps at 101 and 202, then the last cell's time
        {"/3,100,2", 504, 0, 100},  // 1, 2, 1, 0 at 404, then its time with the delay held
        {"/3,100,0", 302, 2, 100},
        {"/3,100,3", 0, 0, 2147483647},  // no animation: no wait
        {"/1,100,0", 0, 0, 100},
    };
    for (const Case& c : cases) {
        SpriteRun game(std::string("lsp 1,\":c") + c.cells + ";>30,10,#ff0000#00ff00#0000ff\",0,0\nspwait 1");
        game.playOk();
        EXPECT_EQ(game.now(), 500 + c.endsAt) << c.cells;
        const Surface& surface = game.s.sprites.sprites[1].surface;
        EXPECT_EQ(surface.cell, c.cell) << c.cells;
        EXPECT_EQ(surface.cellDelay, c.delay) << c.cells;
    }
    SpriteRun hidden("lsph 1,\":c/3,100,0;>30,10,#ff0000#00ff00#0000ff\",0,0\nspwait 1");
    hidden.playOk();
    EXPECT_EQ(hidden.now(), 500u);
}

}  // namespace
