// The channel bank and the wave player as a player hears them: games run
// headless through the real executable, the mix measured in --audio-out and
// the "sound" and "volume" lines of the event log.
#include "sound_test_support.h"

namespace {

using namespace sound_test;

// The times of the "play" lines of CHANNEL (a number, or "\"wave\"").
std::vector<long> playTimes(const GameRun& run, const std::string& channel) {
    std::vector<long> times;
    for (const auto& line : run.events)
        if (line.find("\"channel\":" + channel + ",\"action\":\"play\"") != std::string::npos)
            times.push_back(std::strtol(line.c_str() + 5, nullptr, 10));
    return times;
}

TEST(SoundVolumes, ScriptValuesBecomeAttenuationsAndGainsInTheMix) {
    struct Case {
        std::string commands;  // set the volume, then play the tone
        std::string channel;
        std::string volumeEvent;  // the "volume" line it logs
        double gain;              // 10^(-25 a / 2000), 0 at a = 100
    };
    const std::vector<Case> cases = {
        {"voicevol 100\ndwave 0,\"t.wav\"", "0", R"("kind":"voice","value":0)", 1.0},
        {"voicevol 90\ndwave 0,\"t.wav\"", "0", R"("kind":"voice","value":10)", 0.74989},
        {"voicevol 60\ndwave 0,\"t.wav\"", "0", R"("kind":"voice","value":40)", 0.31623},
        {"voicevol 1\ndwave 0,\"t.wav\"", "0", R"("kind":"voice","value":99)", 0.05754},
        {"voicevol 0\ndwave 0,\"t.wav\"", "0", R"("kind":"voice","value":100)", 0.0},
        {"sevol 50\ndwave 1,\"t.wav\"", "1", R"("kind":"se","value":50)", 0.23714},
        // chvol changes the playing channel at once, ramped within a period.
        {"sevol 100\ndwave 5,\"t.wav\"\nchvol 5,80", "5", R"("kind":"channel","channel":5,"value":20)", 0.56234},
        // The next play takes the effect volume again: chvol keeps no default.
        {"dwaveload 5,\"t.wav\"\nchvol 5,80\ndwaveplay 5", "5", R"("kind":"channel","channel":5,"value":20)", 1.0},
        // The device refuses 101: the loudness stays.
        {"dwave 6,\"t.wav\"\nchvol 6,101", "6", "", 1.0},
        // 198 and 199 keep the attenuation set on them; the effect volume is not theirs.
        {"sevol 10\ndwaveload 198,\"t.wav\"\nchvol 198,60\ndwaveplay 198", "198", R"("kind":"se","value":90)", 0.31623},
    };
    TestFolder folder;
    folder.write("t.wav", toneWav(300));
    std::string body;
    for (const auto& c : cases) body += c.commands + "\nwait 400\nsevol 100\nvoicevol 100\n";
    GameRun run = runGame(folder, game("", body));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<size_t> seen(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        const auto times = playTimes(run, c.channel);
        const size_t index = seen[static_cast<size_t>(std::stoi(c.channel))]++;
        ASSERT_LT(index, times.size());
        const int t = ms(times[index]);
        const double full = 0.5 / std::sqrt(2.0);
        EXPECT_NEAR(run.mix.rms(t + 40, t + 280), full * c.gain, 0.004);
        // Mono plays at full level on both sides.
        EXPECT_NEAR(run.mix.rms(t + 40, t + 280, true), full * c.gain, 0.004);
        if (!c.volumeEvent.empty()) {
            EXPECT_TRUE(run.has({"\"event\":\"volume\"", c.volumeEvent}));
        }
    }
    EXPECT_FALSE(run.has({R"("channel":6,"value")"}));
}

TEST(SoundVolumes, GetCommandsGiveBackTheScriptValue) {
    TestFolder folder;
    GameRun run = runGame(folder, game("defvoicevol 30\ndefsevol 70\n",
                                       "getvoicevol %1\ngetsevol %2\nvoicevol 100\ngetvoicevol %3\n"
                                       "itoa $1,%1\nitoa $2,%2\nitoa $3,%3\nmesbox $1+\",\"+$2+\",\"+$3,\"v\""));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[v] 30,70,100\n");
}

TEST(SoundCommands, ErrorsEndTheRunWithTheirMessage) {
    struct Case {
        std::string define, body;
        std::string message;  // the error box on stderr
    };
    std::string fiftyOne;
    for (int i = 0; i <= 50; ++i) fiftyOne += "soundpressplgin \"x" + std::to_string(i) + "|p.so\"\n";
    const std::vector<Case> cases = {
        {"", "voicevol 101", "[エラー] ボリュームは０～１００です。"},
        {"", "sevol -1", "[エラー] ボリュームは０～１００です。"},
        {"defvoicevol 200\n", "", "[エラー] ボリュームは０～１００です。"},
        {"", "getvoicevol $1", "[構文エラー] getvoicevolの第一引数は数字変数です。"},
        {"", "getsevol 5", "[構文エラー] getsevolの第一引数は数字変数です。"},
        {"", "getsevol %5000", "[エラー] 変数番号が範囲外をさしています。"},
        {fiftyOne, "", "[エラー] Sound press plug-in設定が多すぎます。"},
        {"", "dwave 1,\"missing.wav\"", "[ロードエラー] ファイルmissing.wavを開けません。"},
        {"", "wave \"missing.wav\"", "[ロードエラー] ファイルmissing.wavを開けません。"},
        // A MIDI file without a sound-press plug-in for "mid".
        {"", "dwave 1,\"song.mid\"", "[ロードエラー] ファイルsong.midを開けません。"},
        // Damaged: the format record is shorter than 16 bytes.
        {"", "dwave 1,\"short.wav\"", "[ロードエラー] ファイルshort.wavを開けません。"},
    };
    TestFolder folder;
    folder.write("song.mid", "MThd");
    std::string shortFormat = toneWav(50);
    shortFormat[16] = 8;  // the format record's size
    folder.write("short.wav", shortFormat);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body + c.define);
        GameRun run = runGame(folder, game(c.define, c.body));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.substr(0, run.err.find('\\')), c.message) << run.err;
    }
}

TEST(SoundCommands, MissingFilesAreSkippedUnderNodvAndNoloaderror) {
    TestFolder folder;
    for (const char* define : {"nodv\n", "noloaderror\n"}) {
        GameRun run = runGame(folder, game(define, "dwave 1,\"missing.wav\"\nwave \"missing.wav\"\nmesbox \"on\",\"x\""));
        EXPECT_EQ(run.status, 0) << define << run.err;
        EXPECT_EQ(run.out, "[x] on\n");
    }
}

TEST(SoundDwave, GatesAndThePlay2Number) {
    struct Case {
        std::string name;
        std::string define, body;
        std::vector<std::string> steps;
        bool loads;                // a "load" line for channel 3 follows
        std::string loadedFile;
    };
    const std::vector<Case> cases = {
        {"EmptyNameOnlyStops", "", "dwaveloop 3,\"t.wav\"\nwait 100\ndwave 3,\"\"", {}, true, "t.wav"},
        {"Play2NumberIsNotPartOfTheName", "", "dwave 3,\"(1.5)t.wav\"", {}, true, "t.wav"},
        {"NoClosingParenthesisDoesNothing", "", "dwave 3,\"(1.5t.wav\"", {}, false, ""},
        // Nothing loaded: dwaveplay leaves no channel "playing" for ever.
        {"PlayWithNothingLoaded", "", "dwaveplay 3\ndwaveplayloop 3", {}, false, ""},
        // The game starts at 505 ms; the menu is chosen during the wait.
        {"SoundOff", "", "wait 200\ndwave 3,\"t.wav\"", {"after 600", "menu 40018"}, false, ""},
        {"SoundOffThenOn", "", "wait 200\ndwave 3,\"t.wav\"", {"after 600", "menu 40018", "after 10", "menu 40017"}, true, "t.wav"},
        {"SkipMode", "", "wait 200\ndwave 3,\"t.wav\"", {"after 600", "menu 40006"}, false, ""},
        {"SkipModeWithModeWaveDemo", "mode_wave_demo\n", "wait 200\ndwave 3,\"t.wav\"", {"after 600", "menu 40006"}, true, "t.wav"},
    };
    TestFolder folder;
    folder.write("t.wav", toneWav(200));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run = runGame(folder, game(c.define, c.body), c.steps);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.has({R"("channel":3,"action":"load")"}), c.loads);
        EXPECT_EQ(run.has({R"("channel":3,"action":"play")"}), c.loads);
        if (c.loads) {
            EXPECT_TRUE(run.has({R"("channel":3,"action":"load","file":")" + c.loadedFile + "\""}));
        }
    }
    GameRun stopped = runGame(folder, game("", cases[0].body + "\nwait 500"));
    EXPECT_GT(stopped.timeOf({R"("channel":3,"action":"stop")"}), 0);
    EXPECT_EQ(stopped.has({R"("channel":3,"action":"play","file":"t.wav","loop":0)"}), false);
}

TEST(SoundBank, TheTickReleasesFinishedOneShotsButNeverLoops) {
    TestFolder folder;
    folder.write("t.wav", toneWav(200));
    GameRun run = runGame(folder, game("", "dwave 1,\"t.wav\"\ndwaveloop 2,\"t.wav\"\ndwave 197,\"t.wav\"\nwait 600\n"
                                           "dwaveplay 1\ndwaveplay 197\nwait 300\nchvol 2,-1\nwait 100"));
    ASSERT_EQ(run.status, 0) << run.err;
    const long start = run.timeOf({R"("channel":1,"action":"play")"});
    const long end = run.timeOf({R"("channel":1,"action":"end")"});
    // Ends at its real length, seen at the next 30 ms tick.
    EXPECT_GE(end - start, 200);
    EXPECT_LE(end - start, 240);
    EXPECT_FALSE(run.has({R"("channel":2,"action":"end")"}));
    // Channel 1 was released: dwaveplay has nothing to play.
    EXPECT_EQ(playTimes(run, "1").size(), 1u);
    // 197 is past the released range: it plays again.
    EXPECT_EQ(playTimes(run, "197").size(), 2u);
    // chvol -1 stopped the loop, which played until then.
    const long stop = run.timeOf({R"("channel":2,"action":"stop")"});
    EXPECT_GE(stop, start + 900);
    EXPECT_GT(run.mix.rms(ms(start) + 850, ms(start) + 890), 0.3);
    EXPECT_LT(run.mix.rms(ms(stop) + 10, ms(stop) + 90), 0.001);
}

TEST(SoundBank, ALoopHasNoGapAndAOneShotItsRealLength) {
    TestFolder folder;
    folder.write("t.wav", toneWav(100));
    folder.write("o.ogg", oggFile(tone(100, 22050, 1), 22050, 1));
    GameRun run = runGame(folder, game("", "dwaveloop 1,\"t.wav\"\nwait 1000\ndwavestop 1\nwait 100\n"
                                           "dwaveloop 2,\"o.ogg\"\nwait 1000\ndwavestop 2\nwait 100\n"
                                           "dwave 3,\"o.ogg\"\nwait 300\nwaveloop \"t.wav\"\nwait 500\nwavestop\nwait 50\n"
                                           "wave \"t.wav\"\nwait 300"));
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string channel : {"1", "2", "\"wave\""}) {
        SCOPED_TRACE(channel);
        const int t = ms(playTimes(run, channel).at(0));
        // A sine crosses zero: a few quiet frames in a row, never a gap.
        EXPECT_LT(run.mix.longestSilence(t + 1, t + 450), 4u);
    }
    // The short Ogg voice ends at its own length, not padded to a second.
    const long oggStart = playTimes(run, "3").at(0);
    const long oggEnd = run.timeOf({R"("channel":3,"action":"end")"});
    EXPECT_LE(oggEnd - oggStart, 130);
    // The wave player's one-shot: 100 ms of sound, its end logged.
    const int w = ms(playTimes(run, "\"wave\"").at(1));
    EXPECT_GT(run.mix.rms(w + 10, w + 90), 0.3);
    EXPECT_LT(run.mix.rms(w + 105, w + 200), 0.001);
    EXPECT_TRUE(run.has({R"("channel":"wave","action":"end")"}));
}

TEST(SoundBank, AChannelOutsideTheBankDoesNothingWithAWarning) {
    TestFolder folder;
    folder.write("t.wav", toneWav(100));
    GameRun run = runGame(folder, game("", "dwave 200,\"t.wav\"\ndwave -1,\"t.wav\"\nchvol 300,50\ndwavestop 999"));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("dwave: channel 200 is outside 0..199"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("chvol: channel 300"), std::string::npos);
    EXPECT_FALSE(run.has({"\"event\":\"sound\""}));
}

TEST(SoundShorthands, VoiceNamesPlayFromTheVoiceFolder) {
    TestFolder folder;
    folder.write("voice/abc.wav", toneWav(2000));
    folder.write("voice/def.wav", toneWav(100));
    // vABC: the lower-cased name still finds the file; a click stops it.
    GameRun run = runGame(folder, game("", "vABC\nclick\ndvdef\nwait 200"), {"after 800", "click"});
    ASSERT_EQ(run.status, 0) << run.err;
    const long played = run.timeOf({R"("channel":"wave","action":"play","file":"voice\\abc.wav")"});
    const long stopped = run.timeOf({R"("channel":"wave","action":"stop")"});
    EXPECT_GE(played, 0);
    EXPECT_EQ(stopped, 800);
    EXPECT_TRUE(run.has({R"("channel":0,"action":"play","file":"voice\\def.wav")"}));
    // `wave` is not stopped by a click.
    GameRun wave = runGame(folder, game("", "wave \"voice\\abc.wav\"\nclick\nwait 100"), {"after 800", "click"});
    EXPECT_EQ(wave.timeOf({R"("channel":"wave","action":"stop")"}), 900) << "stopped only by the end";
}

TEST(SoundShorthands, TheVoiceOfVStopsWhenSkippingStarts) {
    TestFolder folder;
    folder.write("voice/abc.wav", toneWav(2000));
    GameRun run = runGame(folder, game("", "vabc\nwait 500"), {"after 100", "menu 40006"});
    ASSERT_EQ(run.status, 0) << run.err;
    const long stop = run.timeOf({R"("channel":"wave","action":"stop")"});
    EXPECT_GE(stop, 100);
    EXPECT_LE(stop - run.timeOf({R"("channel":"wave","action":"play")"}), 140);
}

TEST(SoundBank, ClickVoicesPlayOnTheSystemVoiceChannel) {
    TestFolder folder;
    folder.write("c.wav", toneWav(100));
    GameRun run = runGame(folder, game("clickvoice \"c.wav\",\"c.wav\"\n", "click"), {"click"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.has({R"("channel":10,"action":"play","file":"c.wav")"}));
}

TEST(SoundDecoding, EveryFormatPlaysThroughTheBank) {
    TestFolder folder;
    folder.write("a.wav", pcm16Wav(tone(200, 22050, 2), 22050, 2));
    folder.write("b.ogg", oggFile(tone(200, 48000, 2), 48000, 2));
    folder.write("c.mp3", mp3File(tone(200, 44100, 1), 44100, 1));
    GameRun run = runGame(folder, game("", "dwave 1,\"a.wav\"\nwait 300\ndwave 2,\"b.ogg\"\nwait 300\n"
                                           "dwave 3,\"c.mp3\"\nwait 300\nwave \"b.ogg\"\nwait 300"));
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string channel : {"1", "2", "3", "\"wave\""}) {
        SCOPED_TRACE(channel);
        const int t = ms(playTimes(run, channel).at(0));
        EXPECT_NEAR(run.mix.rms(t + 60, t + 150), 0.3536, 0.03);
    }
}

}  // namespace

namespace {

TEST(SoundBank, ASpriteStringPlaysAndStopsAChannel) {
    using namespace sound_test;
    TestFolder folder;
    folder.write("t.wav", toneWav(1000));
    GameRun run = runGame(folder, game("", "spstr \"S3,(t.wav)\"\nwait 100\nspstr \"S3,()\"\nwait 100"));
    ASSERT_EQ(run.status, 0) << run.err;
    const long play = run.timeOf({R"("channel":3,"action":"play","file":"t.wav","loop":0)"});
    ASSERT_GE(play, 0);
    EXPECT_EQ(run.timeOf({R"("channel":3,"action":"stop")"}) - play, 100);
}

}  // namespace
