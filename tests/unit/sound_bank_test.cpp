// The bank's answers to other parts, in-process on the virtual clock: what
// IsChannelPlaying and IsWavePlaying say for one-shots and loops, that they
// change nothing, and the backend's fade.
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "platform/platform.h"
#include "resources/sound_backend.h"
#include "resources/sound_bank.h"
#include "resources/sound_commands.h"
#include "resources/wave_player.h"
#include "sound_test_support.h"

namespace {

// Puts questions to the sound bank and the backend directly, without a script, on a platform whose
// clock moves when told to. BankRun writes a tone of 200 ms as t.wav and ties the engine state to
// the platform. wait moves the clock and then lets the sound code catch up with it. The destructor
// closes the device while the state, the platform and the folder still exist.
struct BankRun {
    TestFolder folder;
    std::unique_ptr<platform::Platform> platform = platform::makeHeadlessPlatform({});
    std::unique_ptr<EngineState> s = std::make_unique<EngineState>();
    BankRun() {
        s->platform = platform.get();
        folder.write("t.wav", sound_test::toneWav(200));
    }
    ~BankRun() { closeSoundDevice(*s); }
    void wait(std::uint32_t ms) {
        platform->sleep(ms);
        catchUpSound(*s);
    }
};

TEST(SoundBankAnswers, PlayingMeansAOneShotBeforeItsEnd) {
    BankRun run;
    EngineState& s = *run.s;
    playDwave(s, 1, "t.wav", DwaveMode::Once);
    playDwave(s, 2, "t.wav", DwaveMode::Loop);
    playDwave(s, 3, "t.wav", DwaveMode::LoadOnly);
    playWave(s, "t.wav", false, false);
    EXPECT_TRUE(isChannelPlaying(s, 1));
    EXPECT_FALSE(isChannelPlaying(s, 2)) << "a loop is not waited for";
    EXPECT_FALSE(isChannelPlaying(s, 3)) << "loaded, not played";
    // A channel on which nothing was loaded answers false.
    EXPECT_FALSE(isChannelPlaying(s, 250));
    EXPECT_TRUE(isWavePlaying(s));
    // 250 ms is past the end of the 200 ms tone, so both one-shots are over.
    run.wait(250);
    EXPECT_FALSE(isChannelPlaying(s, 1));
    EXPECT_FALSE(isWavePlaying(s));
    // Asking released nothing: the finished sound is still loaded until the tick.
    EXPECT_NE(s.sound.channels[1].voice, nullptr);
    soundHousekeeping(s);
    EXPECT_EQ(s.sound.channels[1].voice, nullptr);
    EXPECT_NE(s.sound.channels[2].voice, nullptr) << "the tick never releases a loop";
}

TEST(SoundBankAnswers, TheBackendFadesInDecibelsOnlyInVersionTwo) {
    for (int version : {1, 2}) {
        BankRun run;
        EngineState& s = *run.s;
        ensureSoundDevice(s);
        // Set by hand on an open device, so the same calls can be tried with both versions.
        s.sound.backend.version = version;
        auto bytes = platform::readNamedFile("t.wav");
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(backendOpen(s, 5, *bytes, SoundFileKind::Wav, "t.wav"));
        // Three bytes are no WAV file, and the open says so by returning false.
        EXPECT_FALSE(backendOpen(s, 6, std::vector<std::uint8_t>{1, 2, 3}, SoundFileKind::Wav, "x.wav"));
        backendPlay(s, 5, true);
        // The result tells whether the fade was taken; version 1 refuses it.
        EXPECT_EQ(backendFade(s, 5, -10000, 0, 100), version == 2);
        EXPECT_TRUE(backendIsPlaying(s, 5)) << "a loop sounds until closed";
        backendClose(s, 5);
        EXPECT_FALSE(backendIsPlaying(s, 5));
    }
}

}  // namespace
