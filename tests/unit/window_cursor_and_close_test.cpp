// Cursor files, and what the window does with a close request and its timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "engine/script_error.h"
#include "text/cursor_file.h"
#include "text/event_loop.h"
#include "text/window_close.h"

namespace {

void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& b, unsigned v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 2 x 2 cursor file, 1 bit a pixel: top row white then black, bottom row
// black then white; the AND mask hides the bottom-left pixel.
std::vector<std::uint8_t> twoByTwoCursor(unsigned type = 2) {
    std::vector<std::uint8_t> b;
    put16(b, 0), put16(b, type), put16(b, 1);
    b.insert(b.end(), {2, 2, 2, 0});
    put16(b, 1), put16(b, 1);  // hot spot
    put32(b, 40 + 8 + 8 + 8), put32(b, 22);
    put32(b, 40), put32(b, 2), put32(b, 4), put16(b, 1), put16(b, 1);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    b.insert(b.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
    b.insert(b.end(), {0x40, 0, 0, 0, 0x80, 0, 0, 0});  // bottom row first
    b.insert(b.end(), {0x80, 0, 0, 0, 0x00, 0, 0, 0});
    return b;
}

TEST(CursorFile, ColoursMaskAndHotSpot) {
    auto image = decodeCursorFile(twoByTwoCursor());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->hotX, 1);
    EXPECT_EQ(image->hotY, 1);
    ASSERT_EQ(image->pixels.size(), 4u);
    EXPECT_EQ(image->pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(image->pixels[1], 0xFF000000u);
    EXPECT_EQ(image->pixels[2], 0x00000000u);  // masked out
    EXPECT_EQ(image->pixels[3], 0xFFFFFFFFu);
}

TEST(CursorFile, AnIconHasItsHotSpotAtTheCorner) {
    auto image = decodeCursorFile(twoByTwoCursor(1));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->hotX, 0);
    EXPECT_EQ(image->hotY, 0);
}

TEST(CursorFile, DamagedFilesAreRefused) {
    const auto good = twoByTwoCursor();
    std::vector<std::vector<std::uint8_t>> bad;
    for (size_t cut : {0u, 5u, 21u, 30u, 70u, 85u}) bad.emplace_back(good.begin(), good.begin() + cut);
    auto wrongType = good;
    wrongType[2] = 3;
    bad.push_back(wrongType);
    auto farOffset = good;
    farOffset[18] = 0xFF;
    bad.push_back(farOffset);
    auto hugeWidth = good;
    hugeWidth[22 + 4] = 0xFF, hugeWidth[22 + 5] = 0xFF;
    bad.push_back(hugeWidth);
    auto compressed = good;
    compressed[22 + 16] = 1;
    bad.push_back(compressed);
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(decodeCursorFile(bad[i])) << i;
}

// A headless window whose input file holds ANSWER for the quit question.
// CTest runs each test in a process of its own and in parallel, so the file
// is named after the process: a shared name let one test read another's answer.
struct ClosingWindow {
    std::filesystem::path input = std::filesystem::temp_directory_path() /
                                  ("quillorn_close_answer_" + std::to_string(::getpid()) + ".txt");
    std::unique_ptr<platform::Platform> platform;
    EngineState s;
    explicit ClosingWindow(const char* answer) {
        std::ofstream(input) << "answer " << answer << "\n";
        platform::HeadlessOptions options;
        options.inputFile = input.string();
        platform = platform::makeHeadlessPlatform(options);
        s.platform = platform.get();
        startWindowTimer(s, 30);
        s.textFlow.skipMode = true;
    }
    ~ClosingWindow() { std::filesystem::remove(input); }
};

TEST(CloseRequest, NoKeepsTheGameAndRestartsTheTimer) {
    ClosingWindow w("no");
    handleCloseRequest(w.s);
    EXPECT_TRUE(w.s.window.timerRunning);
    EXPECT_FALSE(w.s.dispatch.quitRequested);
    EXPECT_TRUE(w.s.textFlow.skipMode);
}

TEST(CloseRequest, YesEndsTheProgramAndItsModes) {
    ClosingWindow w("yes");
    EXPECT_THROW(handleCloseRequest(w.s), ProgramEnd);
    EXPECT_TRUE(w.s.dispatch.quitRequested);
    EXPECT_FALSE(w.s.textFlow.skipMode);
    EXPECT_FALSE(w.s.window.timerRunning);
}

TEST(CloseRequest, TheCloseCallbackDecidesWithoutAQuestion) {
    ClosingWindow w("yes");  // never asked
    w.s.dispatch.callbacks[":close"] = "QLCALL_close";
    w.s.hooks.closeDecision = [](EngineState&) -> std::optional<bool> { return false; };
    handleCloseRequest(w.s);
    EXPECT_FALSE(w.s.dispatch.quitRequested);
    w.s.hooks.closeDecision = [](EngineState&) -> std::optional<bool> { return std::nullopt; };
    try {
        handleCloseRequest(w.s);
        FAIL() << "a failing callback is a script error";
    } catch (const ScriptErrorRaised& e) {
        EXPECT_EQ(e.message, "ウィンドウを閉じるときのコールバック関数でエラーが出ました。");
    }
}

// The timer's housekeeping runs every 30 ms of a wait, once for a late tick.
TEST(WindowTimer, TicksDuringWaitsOnTheVirtualClock) {
    auto platform = platform::makeHeadlessPlatform({});
    EngineState s;
    s.platform = platform.get();
    int ticks = 0;
    s.hooks.windowTimer = [&ticks](EngineState&) { ++ticks; };
    startWindowTimer(s, 30);
    waitUntil(s, 300);
    EXPECT_EQ(ticks, 10);
    stopWindowTimer(s);
    waitUntil(s, 600);
    EXPECT_EQ(ticks, 10);
}

}  // namespace
