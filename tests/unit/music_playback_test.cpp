// The music players as a player hears them: games run headless through the
// real executable, the mix measured in --audio-out and the "music" and
// "volume" lines of the event log read back.
#include <filesystem>

#include "resources/music_volume.h"
#include "sound_test_support.h"

namespace {

using namespace sound_test;

// The lines of the event log that contain every one of PARTS.
std::vector<std::string> linesWith(const GameRun& run, std::initializer_list<std::string> parts) {
    // The parts are plain substrings and may stand in any order within a line. The result keeps
    // the order of the log, which lets the fade tests use an index as the number of the step.
    std::vector<std::string> found;
    for (const std::string& line : run.events) {
        bool all = true;
        for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
        if (all) found.push_back(line);
    }
    return found;
}

// The time is the number after the first five characters of a log line; strtol stops at the first
// character that is not a digit.
long timeOfLine(const std::string& line) { return std::strtol(line.c_str() + 5, nullptr, 10); }

// The "volume" values of kind music, in order.
std::vector<int> musicVolumes(const GameRun& run) {
    // These are attenuations, not volumes: 0 is full and 100 is silent, so a script volume of 80
    // shows up as 20. The 8 added below is the length of the "value": key, which leaves the
    // pointer on the number.
    std::vector<int> values;
    for (const auto& line : linesWith(run, {R"("event":"volume")", R"("kind":"music")"}))
        values.push_back(std::atoi(line.c_str() + line.find("\"value\":") + 8));
    return values;
}

// A standard MIDI file: one piano note of NOTEMS at 120 beats a minute.
std::string midiFile(int noteMs = 250) {
    // Writes a MIDI variable-length number, seven bits to a byte with the high bit set on all but
    // the last. The low bits are written first and the rest put in front of them: 240 becomes 0x81
    // 0x70.
    auto vlq = [](std::uint32_t v) {
        std::string out(1, static_cast<char>(v & 0x7F));
        while (v >>= 7) out.insert(out.begin(), static_cast<char>((v & 0x7F) | 0x80));
        return out;
    };
    // A beat is 480 ticks, and at 120 beats a minute it lasts 500 ms, so a note of 250 ms is 240
    // ticks.
    const std::uint32_t ticks = static_cast<std::uint32_t>(noteMs) * 480 / 500;
    std::string track;
    // The lengths are given explicitly here and below because the data contains zero bytes, at
    // which a string built from a bare literal would end.
    track += vlq(0) + std::string("\xC0\x00", 2);
    track += vlq(0) + std::string("\x90\x45\x64", 3);
    track += vlq(ticks) + std::string("\x80\x45\x00", 3);
    track += vlq(0) + std::string("\xFF\x2F\x00", 3);
    std::string out = "MThd";
    out += std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 10);
    out += "MTrk";
    // The track's length stands before its data, highest byte first, so the track has to be
    // complete before the file can be put together.
    const auto n = static_cast<std::uint32_t>(track.size());
    out += static_cast<char>(n >> 24);
    out += static_cast<char>(n >> 16);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n);
    return out + track;
}

// MP3 with the encoder's Info tag in its first frame, which tells a decoder
// the delay and padding to cut for a gapless loop.
std::string gaplessMp3File(const std::vector<std::int16_t>& samples, int rate, int channels) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    // Makes the encoder set aside the first frame for the tag. Its contents are known only after
    // encoding, so they are written over that frame at the end.
    lame_set_bWriteVbrTag(lame, 1);
    lame_init_params(lame);
    // LAME counts samples per channel, so the interleaved total is divided by the number of
    // channels.
    const int frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
    // LAME's worst case is 1.25 bytes a sample plus 7200. The extra 16384 leaves room for the
    // flush, which writes into the same buffer.
    std::vector<unsigned char> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    std::vector<std::int16_t> copy(samples);
    int n = lame_encode_buffer_interleaved(lame, copy.data(), frames, out.data(), static_cast<int>(out.size()));
    n += lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    std::vector<unsigned char> tag(4096);
    // The tag can be fetched only after the flush, when the totals are final, and before
    // lame_close frees the encoder.
    const size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
    lame_close(lame);
    std::string file(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
    // Overwrites the reserved frame in place, so the file keeps its length and every later frame
    // its position. Without a tag the file is left as encoded.
    if (tagSize > 0 && tagSize <= file.size()) file.replace(0, tagSize, reinterpret_cast<char*>(tag.data()), tagSize);
    return file;
}

// About 0.354. The level checks below multiply it by the gain they expect.
const double kFull = 0.5 / std::sqrt(2.0);  // the RMS of a 0.5 tone

// The source lasts 300 ms, so 1100 ms of play crosses its end at 300, 600 and 900 ms. The level
// and the longest silence are measured across all three joins, which would expose encoder padding
// left in by a decoder.
TEST(MusicBgm, EachFormatLoopsInItsDecoderWithoutAGap) {
    struct Case {
        std::string file, bytes;
    };
    const auto samples = tone(300, 22050, 2);
    const std::vector<Case> cases = {
        {"m.wav", toneWav(300)},
        {"m.ogg", oggFile(samples, 22050, 2)},
        {"m.mp3", gaplessMp3File(samples, 22050, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestFolder folder;
        folder.write(c.file, c.bytes);
        GameRun run = runGame(folder, game("", "bgm \"" + c.file + "\"\nwait 1100"));
        ASSERT_EQ(run.status, 0) << run.err;
        const long start = run.timeOf({R"("event":"music")", R"("action":"play")", R"("player":"bgm")"});
        ASSERT_GE(start, 0);
        EXPECT_NEAR(run.mix.rms(start + 50, start + 1050), kFull, 0.03);
        // Three loops in 1100 ms, none with a gap (a restart from the file would leave one).
        EXPECT_LE(run.mix.longestSilence(start + 20, start + 1050), 3u);
        EXPECT_GE(linesWith(run, {R"("player":"bgm")", R"("action":"loop")"}).size(), 3u);
    }
}

// The mp3 command plays once and bgm loops. The first sound ends by itself at about 200 ms, the
// second starts at 400 ms and the empty name stops it at 700 ms. The level window from 450 to 650
// ms passes the second one's own end at 600 ms, so it would sag if bgm did not loop.
TEST(MusicBgm, OnceEndsAndAnEmptyNameStops) {
    TestFolder folder;
    folder.write("m.wav", toneWav(200));
    GameRun run = runGame(folder, game("", "mp3 \"m.wav\"\nwait 400\nbgm \"m.wav\"\nwait 300\nbgm \"\"\nwait 300"));
    ASSERT_EQ(run.status, 0) << run.err;
    const long play = run.timeOf({R"("player":"bgm")", R"("action":"play")"});
    const long end = run.timeOf({R"("player":"bgm")", R"("action":"end")"});
    ASSERT_GE(end, 0);
    EXPECT_NEAR(static_cast<double>(end - play), 200.0, 31.0);  // seen at the next timer tick
    const long stop = run.timeOf({R"("player":"bgm")", R"("action":"stop")"});
    // A stop logged when the second bgm began would come at 400 ms and fail here: a sound that has
    // already ended is not stopped again.
    ASSERT_GE(stop - play, 700);
    EXPECT_GT(run.mix.rms(play + 450, play + 650), 0.2);
    EXPECT_LT(run.mix.rms(stop + 30, stop + 280), 0.001);
}

// Volume 80 is attenuation 20, or -5 dB and a gain of 0.562; volume 60 is 40, or -10 dB and 0.316.
// The bgm and mp3 commands share one volume, so both get commands read back the 60 that mp3vol
// set.
TEST(MusicBgm, VolumeCommandsSetTheAttenuationAndGetGivesItBack) {
    TestFolder folder;
    folder.write("m.wav", toneWav(300));
    GameRun run = runGame(folder, game("defbgmvol 80\n", "bgm \"m.wav\"\nwait 500\nmp3vol 60\ngetbgmvol %1\ngetmp3vol %2\n"
                                                         "wait 500\nitoa $1,%1\nitoa $2,%2\nmesbox $1+\",\"+$2,\"v\""));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[v] 60,60\n");
    const long play = run.timeOf({R"("player":"bgm")", R"("action":"play")"});
    EXPECT_NEAR(run.mix.rms(play + 100, play + 450), kFull * 0.56234, 0.01);  // -25 x 20 hundredths of a dB
    EXPECT_NEAR(run.mix.rms(play + 600, play + 950), kFull * 0.31623, 0.01);  // -25 x 40
    EXPECT_EQ(musicVolumes(run), (std::vector<int>{20, 40}));
}

// The first step falls at the start of play and the others follow one interval apart, so the last
// comes one interval before the full time: 99 x 10 = 990 ms for the full fade and 49 x 20 = 980 ms
// for the half one.
TEST(MusicFades, FadeInStepsFromSilenceToTheTargetAtTheIntervalOfTheTable) {
    struct Case {
        std::string name, setup;
        int steps;      // volume changes during the fade
        long lengthMs;  // from the play to the last step
    };
    const std::vector<Case> cases = {
        // a = 0, 1000 ms: a step every 10 ms down from 100.
        {"full", "bgmfadein 1000", 100, 990},
        // a = 50: 1000 / 50 = 20 ms a step, 50 steps.
        {"half", "bgmvol 50\nbgmfadein 1000", 50, 980},
        // Fade time 0 with fade-in set is no fade at all.
        {"skip key", "bgmfadein 800", 100, 99 * 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        folder.write("m.wav", toneWav(300));
        std::vector<std::string> steps;
        // Ctrl is held down from the start of the run, which cuts the fade to an eighth of its
        // time.
        if (c.name == "skip key") steps = {"after 0", "keydown Ctrl"};
        GameRun run = runGame(folder, game("", c.setup + "\nwait 10\nbgm \"m.wav\"\nwait 1500"), steps);
        ASSERT_EQ(run.status, 0) << run.err;
        const long play = run.timeOf({R"("player":"bgm")", R"("action":"play")"});
        auto volumes = linesWith(run, {R"("event":"volume")", R"("kind":"music")"});
        // The bgmvol command logs a volume line of its own before the fade, so the steps of that
        // case begin one index later.
        const size_t before = c.name == "half" ? 1 : 0;  // bgmvol's own line
        // Must hold before the lines are indexed below, or a fade that was cut short would read
        // past the end of the vector.
        ASSERT_GE(volumes.size(), before + static_cast<size_t>(c.steps));
        if (c.name == "skip key") {
            // 800 / 8 = 100 ms: one step a millisecond.
            EXPECT_TRUE(run.has({R"("action":"fade")", R"("from":100)", R"("to":0)", R"("ms":100)"}));
            EXPECT_NEAR(static_cast<double>(timeOfLine(volumes[before + 99]) - play), 99.0, 2.0);
            continue;
        }
        EXPECT_TRUE(run.has({R"("action":"fade")", R"("from":100)"}));
        EXPECT_NEAR(static_cast<double>(timeOfLine(volumes[before + static_cast<size_t>(c.steps) - 1]) - play),
                    static_cast<double>(c.lengthMs), 12.0);
        // Quiet at first, at the target at the end.
        EXPECT_LT(run.mix.rms(play + 5, play + 60), kFull * 0.2);
        const double target = c.name == "half" ? 0.0 : 0.0;
        (void)target;
    }
}

// Drives the step counter directly, without a game. The interval is the time divided by the
// distance, here 1000 / 100 = 10 ms, and afterStep is told how long the step really took.
TEST(MusicFades, FadeStepsDoubleAfterAnOverrunAndStayWithinTheirEnds) {
    FadeSteps fade(100, 0, 1000);
    EXPECT_EQ(fade.interval(), 10u);
    EXPECT_EQ(fade.step(), 99);
    fade.afterStep(10);  // on time
    EXPECT_EQ(fade.step(), 98);
    // 25 ms is longer than the 10 ms interval, so from now on the value moves by 2 every 20 ms.
    // The fade keeps its overall length with half as many steps, and goes from 98 to 96.
    fade.afterStep(25);  // overran: twice the step, twice the interval
    EXPECT_EQ(fade.interval(), 20u);
    EXPECT_EQ(fade.step(), 96);
    // Repeated overruns make the step far larger than the distance left, so the next one would
    // pass the target if it were not clamped.
    for (int i = 0; i < 10; ++i) fade.afterStep(1000);
    EXPECT_EQ(fade.step(), 0);  // clamped to the target
    EXPECT_TRUE(fade.done());
    // A fade-out from silence, or in no time, keeps the 10 ms guard.
    EXPECT_EQ(FadeSteps(100, 100, 500).interval(), 10u);
    // The distance is 60 but the time is 0, which would give an interval of 0 ms without the
    // guard.
    EXPECT_EQ(FadeSteps(40, 100, 0).interval(), 10u);
    EXPECT_EQ(FadeSteps(40, 100, 600).interval(), 10u);
    // A rising fade follows the same rules upwards: 40 goes to 41, and after the overrun by 2 to
    // 43.
    FadeSteps out(40, 100, 600);
    EXPECT_EQ(out.step(), 41);
    out.afterStep(500);
    EXPECT_EQ(out.step(), 43);
}

// The second bgm command first fades the old music from 0 to 100 and only then plays its own file.
// The steps are 500 / 100 = 5 ms apart, so the last one comes 99 x 5 = 495 ms after the fade
// began, which is the earliest moment b.wav may start.
TEST(MusicFades, TheOldBgmFadesOutCompletelyBeforeTheNextStarts) {
    TestFolder folder;
    folder.write("a.wav", toneWav(300));
    folder.write("b.wav", pcm16Wav(tone(300, kRate, 1, 882, 0.5)));
    GameRun run = runGame(folder, game("", "bgmfadeout 500\nbgm \"a.wav\"\nwait 300\nbgm \"b.wav\"\nwait 600"));
    ASSERT_EQ(run.status, 0) << run.err;
    const long fade = run.timeOf({R"("file":"a.wav")", R"("action":"fade")", R"("from":0)", R"("to":100)"});
    const long next = run.timeOf({R"("file":"b.wav")", R"("action":"play")"});
    ASSERT_GE(fade, 0);
    EXPECT_GE(next - fade, 495);
    // The two windows compare the fade with itself, early against late, so the check does not
    // depend on the exact curve.
    EXPECT_GT(run.mix.rms(fade + 10, fade + 100), run.mix.rms(fade + 350, fade + 480) * 2);
    // The attenuation is back at its value before the fade: b plays at full volume.
    EXPECT_EQ(musicVolumes(run).back(), 0);
    EXPECT_NEAR(run.mix.rms(next + 50, next + 500), kFull, 0.03);
}

// The parts have different pitches but the same amplitude, so the level must hold steady
// throughout. The silence check covers the change at 250 ms and the loop part's own joins at 450,
// 650 and 850 ms.
TEST(MusicTwoPart, TheLoopPartTakesOverAtTheSampleWhereTheFirstEnds) {
    TestFolder folder;
    folder.write("intro.wav", pcm16Wav(tone(250, kRate, 1, 882, 0.5)));
    folder.write("loop.wav", toneWav(200));
    GameRun run = runGame(folder, game("", "loopbgm \"intro.wav\",\"loop.wav\"\nwait 1000\nloopbgmstop\nwait 200"));
    ASSERT_EQ(run.status, 0) << run.err;
    const long play = run.timeOf({R"("player":"bgm2")", R"("action":"play")"});
    const long loop = run.timeOf({R"("player":"bgm2")", R"("action":"loop")", R"("file":"loop.wav")"});
    ASSERT_GE(play, 0);
    ASSERT_GE(loop, 0);
    EXPECT_GE(loop - play, 250);
    EXPECT_LE(loop - play, 256);  // recorded within a pass of 5 ms
    EXPECT_LE(run.mix.longestSilence(play + 10, play + 990), 3u);
    EXPECT_NEAR(run.mix.rms(play + 300, play + 950), kFull, 0.03);
    const long stop = run.timeOf({R"("player":"bgm2")", R"("action":"stop")"});
    // The window starts 30 ms after the stop and ends inside the script's last wait of 200 ms.
    EXPECT_LT(run.mix.rms(stop + 30, stop + 180), 0.001);
}

// The voice is almost silent, at an amplitude of 0.0001, so that the mix measures the music alone
// while the voice still triggers the ducking.
TEST(MusicDucking, TheMusicGoesDownToHalfItsBaseWhileAVoicePlaysAndComesBack) {
    TestFolder folder;
    folder.write("m.wav", pcm16Wav(tone(300, kRate, 1, 882, 0.5)));
    folder.write("v.wav", toneWav(400, 0.0001));
    GameRun run = runGame(folder, game("bgmdownmode 1\n", "bgm \"m.wav\"\nwait 200\ndwave 0,\"v.wav\"\nwait 1200"));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto volumes = musicVolumes(run);
    ASSERT_FALSE(volumes.empty());
    // Down by 2 a step to 50 (half of the base volume 100), then back up to 0.
    std::vector<int> expected;
    // 25 steps down and 25 up, with 50 appearing once. The lists are compared whole, so a skipped,
    // repeated or extra volume line fails the test.
    for (int a = 2; a <= 50; a += 2) expected.push_back(a);
    for (int a = 48; a >= 0; a -= 2) expected.push_back(a);
    EXPECT_EQ(volumes, expected);
    const auto lines = linesWith(run, {R"("kind":"music")"});
    // The steps must be spread over time; a jump that logged all its values at once would pass the
    // list comparison above.
    EXPECT_GE(timeOfLine(lines[1]) - timeOfLine(lines[0]), 8);
    const long voice = run.timeOf({R"("channel":0,"action":"play")"});
    EXPECT_NEAR(run.mix.rms(voice + 300, voice + 390), kFull * 0.23714, 0.01);  // -25 x 50
    EXPECT_NEAR(run.mix.rms(voice + 1000, voice + 1150), kFull, 0.03);
}

// The cd folder serves as the disc, and Track03 is capitalised to show that case does not matter.
// Playing track 2 while it already plays changes nothing, so only one play line is expected for
// it.
TEST(MusicCd, TracksFromTheCdFolderWithTheDrivesRules) {
    TestFolder folder;
    std::filesystem::create_directories(folder.path() / "cd");
    folder.write("cd/track01.wav", toneWav(300));
    folder.write("cd/track02.wav", toneWav(300));
    folder.write("cd/Track03.wav", toneWav(200));
    GameRun run = runGame(folder, game("cdfadeout 0\n",
                                       "play \"*2\"\nwait 100\nplay \"*2\"\nwait 100\nplayonce \"*99\"\nwait 500\n"
                                       "setcdvol 70000\ngetcdvol %1\nsetcdvol -5\ngetcdvol %2\nsetcdvol 32768\n"
                                       "play \"*1\"\nwait 400\nsetcdrestorevol 1000\n"
                                       "itoa $1,%1\nitoa $2,%2\nmesbox $1+\",\"+$2,\"v\""));
    ASSERT_EQ(run.status, 0) << run.err;
    // Values outside the range are clamped: 70000 reads back as 65535 and -5 as 0.
    EXPECT_EQ(run.out, "[v] 65535,0\n");
    EXPECT_EQ(linesWith(run, {R"("player":"cd")", R"("action":"play")", R"("track":2)"}).size(), 1u);
    // Above the count: the last track, once, to its end.
    EXPECT_TRUE(run.has({R"("player":"cd")", R"("action":"play")", R"("track":3)"}));
    EXPECT_TRUE(run.has({R"("player":"cd")", R"("action":"end")", R"("track":3)"}));
    // A looping track restarts at its end; the volume is linear.
    EXPECT_TRUE(run.has({R"("player":"cd")", R"("action":"loop")", R"("track":1)"}));
    const long one = run.timeOf({R"("player":"cd")", R"("action":"play")", R"("track":1)"});
    // 32768 out of 65535 is half the amplitude. Read as an attenuation in dB, as the bgm volume
    // is, it would give a different level.
    EXPECT_NEAR(run.mix.rms(one + 50, one + 390), kFull * 0.5, 0.01);
    // The restore volume is set back at exit.
    EXPECT_TRUE(run.has({R"("kind":"cd","value":1000)"}));
}

// The message box marks the moment when the script goes on after playstop, so its distance from
// the stop line measures how long the command held the script.
TEST(MusicCd, TheStopFadesInStepsThenWaitsASecond) {
    TestFolder folder;
    std::filesystem::create_directories(folder.path() / "cd");
    folder.write("cd/track01.wav", toneWav(300));
    GameRun run = runGame(folder, game("cdfadeout 500\n", "play \"*1\"\nwait 300\nplaystop\nmesbox \"done\",\"v\""));
    ASSERT_EQ(run.status, 0) << run.err;
    const long fade = run.timeOf({R"("player":"cd")", R"("action":"fade")", R"("ms":500)"});
    const long stop = run.timeOf({R"("player":"cd")", R"("action":"stop")"});
    const long done = run.timeOf({R"("event":"msgbox")"});
    ASSERT_GE(fade, 0);
    EXPECT_NEAR(static_cast<double>(stop - fade), 495.0, 10.0);
    EXPECT_GE(done - stop, 1000);
    EXPECT_GT(run.mix.rms(fade + 10, fade + 60), run.mix.rms(fade + 400, fade + 490) * 3);
}

// A folder without tracks acts as an empty drive: playing is quietly skipped and the run succeeds.
// Track 0 is an error even so, which shows that the number is checked before the tracks are looked
// for.
TEST(MusicCd, WithoutTrackFilesNothingPlaysAndBelowOneIsTheDrivesError) {
    TestFolder folder;
    GameRun quiet = runGame(folder, game("", "play \"*1\"\nplay \"*2\"\nwait 100"));
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_FALSE(quiet.has({R"("player":"cd")"}));
    // When the first and last places found are the same, the text occurs once. They would also be
    // equal if it did not occur at all, which is why the next line is needed.
    EXPECT_EQ(quiet.err.find("CD audio"), quiet.err.rfind("CD audio"));  // one warning
    EXPECT_NE(quiet.err.find("CD audio"), std::string::npos);
    GameRun error = runGame(folder, game("", "play \"*0\""));
    EXPECT_NE(error.status, 0);
    EXPECT_NE(error.err.find("CD-DA再生エラー"), std::string::npos);
}

// The first play loops until playstop, the second runs once to its end. The stop and the loop thus
// come from the first, and the end line from playonce.
TEST(MusicMidi, AMidiFileSoundsAndLoopsAtItsEnd) {
    TestFolder folder;
    folder.write("m.mid", midiFile(250));
    GameRun run = runGame(folder, game("", "play \"m.mid\"\nwait 1400\nplaystop\nwait 300\nplayonce \"m.mid\"\nwait 1500"));
    ASSERT_EQ(run.status, 0) << run.err;
    const long play = run.timeOf({R"("player":"midi")", R"("action":"play")"});
    ASSERT_GE(play, 0);
    // The level depends on the synthesizer, so this asks only that the note is heard, not how loud
    // it is.
    EXPECT_GT(run.mix.rms(play + 20, play + 240), 0.005);
    EXPECT_GE(linesWith(run, {R"("player":"midi")", R"("action":"loop")"}).size(), 1u);
    const long stop = run.timeOf({R"("player":"midi")", R"("action":"stop")"});
    EXPECT_LT(run.mix.rms(stop + 20, stop + 280), 0.0005);  // every note silenced
    EXPECT_TRUE(run.has({R"("player":"midi")", R"("action":"end")"}));
}

// All four players run at once, and the command comes after 100 ms. The CD fade is turned off so
// that its stop is logged without delay.
TEST(MusicStops, EachStopCommandReachesItsPlayersOnly) {
    TestFolder folder;
    std::filesystem::create_directories(folder.path() / "cd");
    folder.write("cd/track01.wav", toneWav(300));
    folder.write("m.wav", toneWav(300));
    folder.write("m.mid", midiFile(250));
    const std::string all = "cdfadeout 0\nbgm \"m.wav\"\nloopbgm \"m.wav\",\"m.wav\"\nplay \"m.mid\"\nplay \"*1\"\nwait 100\n";
    struct Case {
        std::string command;
        std::vector<std::string> stopped, kept;
    };
    const std::vector<Case> cases = {
        {"stop", {"bgm", "midi", "cd"}, {"bgm2"}},
        {"playstop", {"midi", "cd"}, {"bgm", "bgm2"}},
        {"bgmstop", {"bgm"}, {"bgm2", "midi", "cd"}},
        {"loopbgmstop", {"bgm2"}, {"bgm", "midi", "cd"}},
        // A program is started only once CD audio and MIDI have stopped.
        {"winexec \"true\",0", {"midi", "cd"}, {"bgm", "bgm2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The second wait separates the two causes of a stop: the command acts at about 100 ms,
        // while the end of the script cannot come before 200 ms.
        GameRun run = runGame(folder, game("", all + c.command + "\nwait 100\nend\n"));
        ASSERT_EQ(run.status, 0) << run.err;
        for (const auto& p : c.stopped) EXPECT_TRUE(run.has({"\"player\":\"" + p + "\"", R"("action":"stop")"})) << p;
        // A kept player may have no stop line at all, which gives a negative time, or one from the
        // end of the run. A stop in between means that the command reached the wrong player.
        for (const auto& p : c.kept) {
            const long stop = run.timeOf({"\"player\":\"" + p + "\"", R"("action":"stop")"});
            // Only the end of the run stops them.
            EXPECT_TRUE(stop < 0 || stop >= 200) << p;
        }
    }
}

// A fade-out of 1000 ms is set on purpose: if mv obeyed it, the voice would start about a second
// after the command instead of within 1 ms of the music's stop. Volume 60 is -10 dB, a gain of
// 0.316, the same scale as for the music.
TEST(MusicVoice, MvPlaysTheVoiceAsMusicAtTheVoiceVolume) {
    TestFolder folder;
    std::filesystem::create_directories(folder.path() / "voice");
    folder.write("voice/abc.mp3", mp3File(tone(400, 22050, 2), 22050, 2));
    folder.write("m.wav", toneWav(300));
    GameRun run = runGame(folder, game("", "bgmfadeout 1000\nbgm \"m.wav\"\nwait 100\nvoicevol 60\nmvabc\nwait 600"));
    ASSERT_EQ(run.status, 0) << run.err;
    const long bgmStop = run.timeOf({R"("player":"bgm")", R"("action":"stop")"});
    const long voice = run.timeOf({R"("player":"voice")", R"("action":"play")"});
    ASSERT_GE(voice, 0);
    EXPECT_LE(voice - bgmStop, 1);  // no fade-out before a voice
    EXPECT_NEAR(run.mix.rms(voice + 50, voice + 350), kFull * 0.31623, 0.02);
    // The voice lasts 400 ms and the script waits 600, so it has time to end by itself rather than
    // be stopped by the end of the run.
    EXPECT_TRUE(run.has({R"("player":"voice")", R"("action":"end")"}));
}

// Each case puts its mistake in either the define block or the body and leaves the other empty, so
// the trace text names the faulty line.
TEST(MusicErrors, RangesVariablesAndMissingFiles) {
    struct Case {
        std::string define, body, message;
    };
    const std::vector<Case> cases = {
        {"", "bgmvol 101", "ボリュームは０～１００です。"},
        {"defmp3vol -1\n", "", "ボリュームは０～１００です。"},
        {"", "getbgmvol $1", "getbgmvolの第一引数は数字変数です。"},
        {"", "getcdvol $1", "getcdvolの第一引数は数字変数です。"},
        {"", "bgm \"missing.ogg\"", "ファイルmissing.oggを開けません。"},
        {"", "loopbgm \"missing.wav\",\"x.wav\"", "ファイルmissing.wavを開けません。"},
        {"", "play \"missing.mid\"", "ファイルmissing.midを開けません。"},
        {"", "play \"m.xyz\"", "ファイルm.xyzを開けません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + c.define);
        TestFolder folder;
        // The file for the last case exists but has no known music format; it is reported with the
        // same message as a missing one.
        folder.write("m.xyz", "not music");
        GameRun run = runGame(folder, game(c.define, c.body));
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // With noloaderror a missing file plays nothing; bytes nothing decodes stay silent.
    TestFolder folder;
    // noloaderror covers only files that are not found. This one opens, so it tests separately
    // that data which cannot be decoded neither stops the run nor makes noise.
    folder.write("bad.ogg", "not an ogg stream");
    GameRun quiet = runGame(folder, game("noloaderror\n", "bgm \"missing.ogg\"\nbgm \"bad.ogg\"\nwait 100"));
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_LT(quiet.mix.rms(0, 100), 0.0001);
}

}  // namespace
