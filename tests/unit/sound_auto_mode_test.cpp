// Auto mode waits for the voice (channel 0, the wave player, a backend
// voice) before its own time, in-process on the virtual clock.
#include <gtest/gtest.h>

#include "sound_test_support.h"
#include "text_test_support.h"

namespace {

TEST(SoundAutoMode, TheClickWaitWaitsForTheVoiceThenItsTime) {
    for (const char* backend : {"", "qlogg2.dll"}) {
        for (const char* voice : {"dwave 0,\"v.wav\"", "wave \"v.wav\"", "dvabc"}) {
            SCOPED_TRACE(std::string(voice) + " " + backend);
            TestFolder folder;
            if (*backend) folder.write(backend, "");
            folder.write("v.wav", sound_test::toneWav(1000));
            folder.write("voice/abc.wav", sound_test::toneWav(1000));
            TextRun run(sound_test::game("automode_time 300\n", "textspeed 0\n" + std::string(voice) + "\nあ@"));
            std::uint32_t started = 0;
            run.afterReset = [&](EngineState& s) {
                s.textFlow.autoMode = true;
                s.hooks.startDevices(s);
                started = s.platform->now();
                // The window's 30 ms timer wakes the wait while the voice plays.
                s.window.timerRunning = true;
                s.window.nextTimerTick = started;
            };
            run.play();
            ASSERT_FALSE(run.error) << run.error->message;
            ASSERT_FALSE(run.stalledKind);
            // The voice is last seen playing at a tick within 30 ms of its end.
            EXPECT_GE(run.now() - started, 1270u);
            EXPECT_LE(run.now() - started, 1330u);
        }
    }
}

}  // namespace
