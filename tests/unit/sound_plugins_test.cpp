// Sound-press plug-ins, the built-in channel backend and its fallback, and
// auto mode waiting for the voice, through the real executable.
#include <filesystem>

#include "sound_test_support.h"

namespace {

using namespace sound_test;

// Puts the press built for these tests beside the script, under the name the registrations use.
// copy_file refuses an existing target, so call it once per folder.
void installPress(const TestFolder& folder) {
    std::filesystem::copy_file(QUILLORN_TEST_SOUND_PRESS, folder.path() / "press.so");
}

TEST(SoundPress, APluginConvertsOtherFormats) {
    TestFolder folder;
    installPress(folder);
    // The number is the length in milliseconds of the tone the press makes, which the measures
    // below rely on.
    folder.write("a.ton", "250");
    folder.write("empty.ton", "EMPTY");
    folder.write("lame.dll", "MZ\x90\x00 not a library here");
    folder.write("m.mp3", mp3File(tone(200), kRate, 1));
    // The extension is registered in capitals, and the script asks for both A.TON and a.ton while
    // the disk holds a.ton, so matching has to ignore case.
    const std::string define = "soundpressplgin \"TON|press.so\"\nsoundpressplgin \"mp3|lame.dll\"\n";
    // A registration of a Windows library: MP3 plays directly.
    GameRun run = runGame(folder, game(define, "dwave 1,\"A.TON\"\nwait 400\nwave \"a.ton\"\nwait 400\ndwave 2,\"m.mp3\"\nwait 300"));
    ASSERT_EQ(run.status, 0) << run.err;
    const long t = run.timeOf({R"("channel":1,"action":"play","file":"A.TON")"});
    // timeOf gives -1 when no such event was logged; the measures would then look at the wrong
    // stretch of the mix.
    ASSERT_GE(t, 0);
    // 0.3536 is 0.5 / sqrt(2), the RMS of a sine of amplitude 0.5. The window keeps 20 ms clear of
    // both ends of the 250 ms tone.
    EXPECT_NEAR(run.mix.rms(ms(t) + 20, ms(t) + 230), 0.3536, 0.01);
    // Silent after the 250 ms, and measured before the `wave` that follows at about 400 ms.
    EXPECT_LT(run.mix.rms(ms(t) + 260, ms(t) + 390), 0.001);
    EXPECT_TRUE(run.has({R"("channel":"wave","action":"play","file":"a.ton")"}));
    EXPECT_TRUE(run.has({R"("channel":2,"action":"play","file":"m.mp3")"}));
    // A conversion that wrote nothing is the cannot-open error, never the
    // previous conversion's sound.
    GameRun empty = runGame(folder, game(define, "dwave 1,\"a.ton\"\ndwave 1,\"empty.ton\""));
    EXPECT_EQ(empty.status, 1);
    // Compares the message up to the first backslash; without one, find gives npos and the whole
    // text is compared.
    EXPECT_EQ(empty.err.substr(0, empty.err.find('\\')), "[ロードエラー] ファイルempty.tonを開けません。");
    // The temporary files are gone with the process.
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Quiltmp.wav", ec));
}

// A 100 ms silence, then 100 ms of tone.
std::string silenceThenTone() {
    auto samples = std::vector<std::int16_t>(kRate / 10, 0);
    const auto t = tone(100);
    samples.insert(samples.end(), t.begin(), t.end());
    return pcm16Wav(samples);
}

// The file lasts 200 ms. Looping all of it brings back 100 ms of silence, 4410 frames, on each
// pass; looping from 0.1 s repeats the tone alone.
TEST(SoundBackend, ThePlay2NumberIsTheLoopStartOnTheBackend) {
    struct Case {
        const char* name;
        const char* backendFile;  // nullptr: none
        bool silenceInLoop;
    };
    for (const Case c : {Case{"NoBackend", nullptr, true}, Case{"Version2InDllFolder", "dll/qlogg2.dll", false},
                         Case{"Version2", "QLOGG2.DLL", false}, Case{"Version1", "qlogg.dll", false}}) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        // The file is empty, so its name and folder are all that can select the backend.
        if (c.backendFile) folder.write(c.backendFile, "");
        folder.write("g.wav", silenceThenTone());
        GameRun run = runGame(folder, game("", "dwaveloop 1,\"(0.1)g.wav\"\nwait 1000"));
        ASSERT_EQ(run.status, 0) << run.err;
        const long t = run.timeOf({R"("channel":1,"action":"play","file":"g.wav","loop":1)"});
        ASSERT_GE(t, 0);
        // Starts at 250 ms because the first pass may hold the leading silence in any case. The
        // limit of 2000 frames, about 45 ms, lies well between a tone's zero crossings and the
        // 4410 silent frames.
        EXPECT_EQ(run.mix.longestSilence(ms(t) + 250, ms(t) + 900) > 2000, c.silenceInLoop);
    }
}

TEST(SoundBackend, WhatTheBackendCannotOpenFallsBackToTheBank) {
    TestFolder folder;
    // With a backend present, the .ton file still has to reach the registered press.
    folder.write("qlogg2.dll", "");
    installPress(folder);
    folder.write("a.ton", "200");
    GameRun run = runGame(folder, game("soundpressplgin \"ton|press.so\"\n", "dwave 1,\"a.ton\"\nwait 300"));
    ASSERT_EQ(run.status, 0) << run.err;
    const long t = run.timeOf({R"("channel":1,"action":"play","file":"a.ton")"});
    ASSERT_GE(t, 0);
    EXPECT_NEAR(run.mix.rms(ms(t) + 20, ms(t) + 180), 0.3536, 0.01);
}

}  // namespace
