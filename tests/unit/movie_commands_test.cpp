// The movie commands through the real executable, headless: tiny movies made
// here with libavcodec (each picture's colour names its number, a tone as
// sound), the event log's start and end lines with their times, the picture
// in a `shot` at given virtual times, the errors, and the sound in the mix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "graphics/png_decoder.h"
#include "graphics/surface.h"
#include "movie_fixture.h"
#include "resources/mixer.h"
#include "resources/movie_session.h"
#include "sound_test_support.h"

namespace {

using sound_test::game;
using sound_test::GameRun;
using sound_test::runGame;

// Two seconds at 25 pictures a second, 64 x 48, with a tone.
void writeMovie(const TestFolder& folder, const std::string& name, const std::string& codec = "mpeg1video",
                int toneHz = 440) {
    // Only the path, codec and tone are set here; the other fields keep the Recipe defaults. The
    // ASSERT_TRUE below returns from this helper alone, so after a failed write the calling test
    // still goes on to its own checks.
    movie_fixture::Recipe recipe;
    recipe.path = (folder.path() / name).string();
    recipe.videoCodec = codec;
    recipe.toneHz = toneHz;
    ASSERT_TRUE(movie_fixture::write(recipe)) << name;
}

// A decoded screenshot, with positions counted from the top left. Check ok before calling at or
// frameAt: neither tests its range, and the image stays empty when the picture could not be read.
struct Shot {
    DibImage image;
    bool ok = false;
    movie_fixture::Rgb at(int x, int y) const {
        // Rows are stored bottom-up with three bytes a pixel in the order blue, green, red. With a
        // height of 480, y = 0 reads stored row 479 and y = 479 reads row 0; the return below
        // swaps the bytes back to red first.
        const std::uint8_t* p = image.bits.data() + static_cast<size_t>(image.height - 1 - y) * image.stride + x * 3;
        return {p[2], p[1], p[0]};
    }
    int frameAt(int x, int y) const { return movie_fixture::frameNumberOf(at(x, y)); }
};

// A missing file and a failed decode both come back as ok == false, so a shot that was never taken
// fails the caller's ASSERT instead of reading outside an empty image.
Shot readShot(const std::filesystem::path& path) {
    Shot shot;
    auto bytes = platform::readFile(path);
    if (bytes) shot.ok = decodePng(shot.image, bytes->data(), bytes->size(), false, 1);
    return shot;
}

// Both time helpers give a negative number when no line matches, so the tests check for >= 0
// before they subtract one time from another.
long startTime(const GameRun& run) { return run.timeOf({"\"movie\"", "\"start\""}); }
// The reason is matched together with its key. Asking for "click" therefore cannot be satisfied by
// the "click":1 field that a start line carries.
long endTime(const GameRun& run, const std::string& how) {
    return run.timeOf({"\"movie\"", "\"end\"", "\"how\":\"" + how + "\""});
}

// The arguments are in the opposite order to game(), because most scripts here need no define
// block.
std::string movieGame(const std::string& body, const std::string& define = "") { return game(define, body); }

// One command line with the input steps fed to the run. startFields is a literal piece of the
// start line, so where it names several fields their order and spacing must match the log exactly.
struct EndCase {
    const char* name;
    std::string line;
    std::vector<std::string> steps;
    const char* how;
    long duration;  // from the start to the end
    const char* startFields;
};

// The durations of the clicked cases follow from the movie starting about 505 ms into the run: a
// click at 1100 ends it after 595 ms, and one at 5000 after 4495 ms. That last figure is more than
// two full passes of the two-second movie, which shows that it really looped.
TEST(MovieCommands, EachCommandEndsAsAsked) {
    const std::vector<EndCase> cases = {
        {"movie plays to its end", "movie \"m.mpg\"", {}, "complete", 2000, "\"click\":0,\"loop\":0,\"async\":0"},
        {"movie ignores a click", "movie \"m.mpg\"", {"after 1100", "click"}, "complete", 2000, "\"click\":0"},
        {"movie with click", "movie \"m.mpg\",click", {"after 1100", "click"}, "click", 595, "\"click\":1"},
        {"loop with click plays on", "movie \"m.mpg\",loop,click", {"after 5000", "click"}, "click", 4495,
         "\"click\":1,\"loop\":1"},
        {"mpegplay skippable 0 ignores clicks", "mpegplay \"m.mpg\",0", {"after 1100", "click"}, "complete", 2000,
         "\"rect\":[0,0,640,480],\"click\":0"},
        {"mpegplay skippable", "mpegplay \"m.mpg\",1", {"after 1100", "click"}, "click", 595, "\"click\":1"},
        {"mpegplay2 skippable", "mpegplay2 %1,\"m.mpg\",1", {"after 1100", "click"}, "click", 595, "\"click\":1"},
        {"avi to its end", "avi \"m.avi\",0", {"after 1100", "click"}, "complete", 2000, "\"file\":\"m.avi\""},
        {"avi skippable", "avi \"m.avi\",1", {"after 1100", "click"}, "click", 595, "\"click\":1"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        writeMovie(folder, "m.mpg");
        writeMovie(folder, "m.avi", "mpeg4");
        GameRun run = runGame(folder, movieGame(c.line), c.steps);
        ASSERT_EQ(run.status, 0) << run.err;
        const long start = startTime(run);
        ASSERT_GE(start, 0);
        EXPECT_TRUE(run.has({"\"movie\"", "\"start\"", c.startFields}));
        // The expected reason is part of the search, so a movie that ended for another reason
        // gives a negative time and fails the next line with the reason named.
        const long end = endTime(run, c.how);
        ASSERT_GE(end, 0) << "no end with how " << c.how;
        // The avi loop polls its end every 55 ms.
        EXPECT_NEAR(end - start, c.duration, 60);
    }
}

// The first file plays and leaves 1 in %1, the second is unreadable and leaves 0 in %2. The
// numbers are turned into strings so that a message box titled "r" can print both on the output as
// "1 0".
TEST(MovieCommands, Mpegplay2StoresWhetherThePlayerWasCreated) {
    TestFolder folder;
    writeMovie(folder, "m.mpg");
    // The file exists but holds no movie, so it gets past the missing-file error and fails only
    // when a player is made for it.
    folder.write("bad.mpg", std::string(3000, 'x'));
    GameRun run = runGame(folder, movieGame("mpegplay2 %1,\"m.mpg\",0\nmpegplay2 %2,\"bad.mpg\",0\n"
                                            "itoa $1,%1\nitoa $2,%2\nmesbox $1+\" \"+$2,\"r\""));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[r] 1 0\n");
    // The file that cannot be shown ends at once with an error.
    EXPECT_EQ(endTime(run, "error"), run.timeOf({"\"start\"", "bad.mpg"}));
}

// Neither command could be ended by a click, and the first would repeat, so a player waiting for a
// normal end would hang the script here. Two error ends and exit status 0 show that both lines
// were passed.
TEST(MovieCommands, AFileThatCannotBeShownEndsAtOnceEvenWhenLoopingOrUnskippable) {
    TestFolder folder;
    folder.write("bad.mpg", std::string(3000, 'x'));
    GameRun run = runGame(folder, movieGame("movie \"bad.mpg\",loop\nmpegplay \"bad.mpg\",0"));
    ASSERT_EQ(run.status, 0) << run.err;
    int ends = 0;
    // The comparison adds 1 for a matching line and 0 for any other.
    for (const auto& line : run.events) ends += line.find("\"how\":\"error\"") != std::string::npos;
    EXPECT_EQ(ends, 2);
}

// The width is 8192 + 16, which is just over the cap and still a multiple of H.264's 16-pixel
// blocks. The height and the picture count are kept tiny so that the width alone is what gets
// refused.
TEST(MovieCommands, APictureBeyondTheSizeCapIsAFailureNotAnAllocation) {
    TestFolder folder;
    movie_fixture::Recipe recipe;
    recipe.path = (folder.path() / "wide.mp4").string();
    recipe.videoCodec = "libx264";
    recipe.width = 8208;  // past the cap of 8192
    recipe.height = 16;
    recipe.frames = 2;
    recipe.toneHz = 0;
    // Not every libavcodec build has this encoder, so a failed write skips the test rather than
    // failing it.
    if (!movie_fixture::write(recipe)) GTEST_SKIP() << "no H.264 encoder";
    GameRun run = runGame(folder, movieGame("mpegplay2 %1,\"wide.mp4\",0\nitoa $1,%1\nmesbox $1,\"r\""));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[r] 0\n");
    EXPECT_EQ(endTime(run, "error"), startTime(run));
}

// Each line must stop the run with status 1 and its own message. The avi command is stricter than
// movie and mpegplay: the same 3000 junk bytes that only log an error end for those are fatal
// here. A WAV file, which has sound but no picture, gets a different error number from junk.
TEST(MovieCommands, ScriptErrors) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"movie \"m.mpg\",fast", "[エラー] movie命令に与えるパラメータが間違っています。"},
        {"movie sto", "[エラー] movie命令への指定が間違っています。"},
        {"mpegplay2 $1,\"m.mpg\",0", "[構文エラー] mpegplay2の第一引数は数字変数です。"},
        {"movie \"none.mpg\"", "[ロードエラー] ファイルnone.mpgを開けません。"},
        {"avi \"bad.avi\",0", "[AVI Error 1] "},
        {"avi \"tone.wav\",0", "[AVI Error 2] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TestFolder folder;
        writeMovie(folder, "m.mpg");
        folder.write("bad.avi", std::string(3000, 'x'));
        folder.write("tone.wav", sound_test::toneWav(300));
        GameRun run = runGame(folder, movieGame(c.line));
        EXPECT_EQ(run.status, 1);
        // Only the beginning of the message is compared for the two AVI errors, so any text that
        // follows the number may vary.
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    }
}

// The message box comes last, so its output proves that the script got past the missing movie, the
// swf line and a stop with nothing playing. None of the three may leave a movie line in the log.
TEST(MovieCommands, MissingFileWithNoloaderrorDoesNothingAndSwfIsIgnored) {
    TestFolder folder;
    GameRun run = runGame(folder, movieGame("movie \"none.mpg\"\nswf \"a.swf\",1,2\nmovie stop\nmesbox \"on\",\"r\"",
                                            "noloaderror\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[r] on\n");
    EXPECT_FALSE(run.has({"\"movie\""}));
}

TEST(MovieCommands, PosRectangleAndPicturesAtGivenTimes) {
    TestFolder folder;
    writeMovie(folder, "m.mpg");
    // The movie starts when the game does; shots at 0.5 s and 1.5 s into it.
    GameRun first = runGame(folder, movieGame("movie \"m.mpg\",pos,100,50,320,240"));
    const long start = startTime(first);
    ASSERT_GE(start, 0);
    // The same script is run a second time with steps timed from the start found in the first run,
    // which relies on virtual time being repeatable. Each "after" counts from the step before it,
    // so the shots fall at 500 and 1500 ms of the movie.
    GameRun run = runGame(folder, movieGame("movie \"m.mpg\",pos,100,50,320,240"),
                          {"after " + std::to_string(start + 500), "shot a.png", "after 1000", "shot b.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.has({"\"rect\":[100,50,320,240]"}));
    Shot a = readShot(folder.path() / "a.png"), b = readShot(folder.path() / "b.png");
    ASSERT_TRUE(a.ok && b.ok);
    // 25 pictures a second: picture 12 at 500 ms, 37 at 1500 ms.
    EXPECT_EQ(a.frameAt(260, 170), 12);
    // A picture lasts 40 ms, so 1500 / 40 = 37.5 puts the shot in the middle of picture 37, with
    // 20 ms to spare on either side.
    EXPECT_EQ(b.frameAt(260, 170), 37);
    // The rectangle covers x 100 to 419 and y 50 to 289. This point and the next lie one pixel in
    // from opposite corners, so they show that the picture is stretched over the whole of it.
    EXPECT_EQ(a.frameAt(101, 51), 12);
    EXPECT_EQ(a.frameAt(418, 288), 12);
    // Outside the rectangle the screen stays as it was.
    for (auto [x, y] : {std::pair{99, 170}, {421, 170}, {260, 49}, {260, 291}}) {
        auto c = a.at(x, y);
        EXPECT_EQ(c.r + c.g + c.b, 0) << x << "," << y;
    }
}

// Counted from the start of the movie, the shots come at 1000 ms while it plays, at 2500 ms after
// its last picture but before the stop, and at 3100 ms once the stop has cleared it.
TEST(MovieCommands, AsyncMoviePlaysOnUntilMovieStop) {
    TestFolder folder;
    writeMovie(folder, "m.mpg");
    const std::string body = "movie \"m.mpg\",async\nwait 3000\nmovie stop\nwait 100\nmovie stop\nmesbox \"done\",\"r\"";
    GameRun first = runGame(folder, movieGame(body));
    const long start = startTime(first);
    ASSERT_GE(start, 0);
    GameRun run = runGame(folder, movieGame(body),
                          {"after " + std::to_string(start + 1000), "shot a.png", "after 0", "click", "after 1500",
                           "shot b.png", "after 600", "shot c.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[r] done\n");
    EXPECT_TRUE(run.has({"\"async\":1"}));
    // A click does not end it; its end is the stop, after the 3 s wait.
    EXPECT_NEAR(endTime(run, "stop") - start, 3000, 40);
    int ends = 0;
    for (const auto& line : run.events) ends += line.find("\"action\":\"end\"") != std::string::npos;
    EXPECT_EQ(ends, 1);  // the second stop has no movie to stop
    Shot a = readShot(folder.path() / "a.png"), b = readShot(folder.path() / "b.png");
    Shot c = readShot(folder.path() / "c.png");
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    // The 30 ms timer brings the pictures on while the script waits.
    EXPECT_NEAR(a.frameAt(320, 240), 25, 1);
    // Past its end it keeps its last picture; after the stop the screen is back.
    EXPECT_EQ(b.frameAt(320, 240), 49);
    auto back = c.at(320, 240);
    EXPECT_EQ(back.r + back.g + back.b, 0);
}

// The first movie loops until 2500 ms, half a second into its second pass. The shot at 2420 ms
// shows 420 / 40 = 10.5, so picture 10, give or take one for the timer.
TEST(MovieCommands, AsyncLoopRestartsAndANewMovieStopsItFirst) {
    TestFolder folder;
    writeMovie(folder, "m.mpg");
    const std::string body = "movie \"m.mpg\",async,loop\nwait 2500\nmovie \"m.mpg\",pos,0,0,64,48";
    GameRun first = runGame(folder, movieGame(body));
    const long start = startTime(first);
    GameRun run = runGame(folder, movieGame(body), {"after " + std::to_string(start + 2420), "shot a.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    Shot a = readShot(folder.path() / "a.png");
    ASSERT_TRUE(a.ok);
    // 420 ms into the second pass.
    EXPECT_NEAR(a.frameAt(320, 240), 10, 1);
    const long stopped = endTime(run, "stop");
    EXPECT_NEAR(stopped - start, 2500, 40);
    EXPECT_EQ(run.timeOf({"\"start\"", "\"rect\":[0,0,64,48]"}), stopped);
    // The looping movie ended with "stop", so the only "complete" belongs to the second one, which
    // plays its full two seconds from that moment.
    EXPECT_NEAR(endTime(run, "complete") - stopped, 2000, 40);
}

// The first two scripts run again from the top after the reset, so %250 is set beforehand and ends
// the second round. Without that guard they would start the movie and reset for ever.
TEST(MovieCommands, ResetDefineresetAndEndStopAnAsyncMovie) {
    const char* bodies[] = {
        "if %250==1 end\nmov %250,1\nmovie \"m.mpg\",async\nwait 100\nreset",
        "if %250==1 end\nmov %250,1\nmovie \"m.mpg\",async\nwait 100\ndefinereset",
        "movie \"m.mpg\",async\nwait 100\nend",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        TestFolder folder;
        writeMovie(folder, "m.mpg");
        GameRun run = runGame(folder, movieGame(body));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NEAR(endTime(run, "stop") - startTime(run), 100, 35);
    }
}

TEST(MovieCommands, MoviesFromArchivesLeaveNoFileBehind) {
    for (const char* compress : {"0", "2"}) {
        SCOPED_TRACE(compress);
        TestFolder folder;
        std::filesystem::create_directory(folder.path() / "src");
        movie_fixture::Recipe recipe;
        recipe.path = (folder.path() / "src" / "m.mpg").string();
        ASSERT_TRUE(movie_fixture::write(recipe));
        // The archive is made by the real packing tool. The source folder is deleted afterwards,
        // so the movie can only come from the archive, and TMPDIR points to an empty folder where
        // any extracted copy would show up.
        const std::string pack = "cd " + (folder.path() / "src").string() + " && " + QUILLORN_PACK +
                                 " create-qla ../arc.qla --compress " + compress + " m.mpg >/dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0);
        std::filesystem::remove_all(folder.path() / "src");
        std::filesystem::create_directory(folder.path() / "tmp");
        setenv("TMPDIR", (folder.path() / "tmp").c_str(), 1);
        GameRun first = runGame(folder, movieGame("movie \"m.mpg\"", "qla\n"));
        const long start = startTime(first);
        GameRun run = runGame(folder, movieGame("movie \"m.mpg\"", "qla\n"),
                              {"after " + std::to_string(start + 1000), "shot a.png"});
        // This comes before the assertions, since a failed ASSERT leaves the test at once and
        // would otherwise hand the deleted folder on to later tests.
        unsetenv("TMPDIR");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_GE(endTime(run, "complete") - start, 2000);
        Shot a = readShot(folder.path() / "a.png");
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.frameAt(320, 240), 25);
        // Only the single-instance lock stays in the shared folder.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "tmp"))
            EXPECT_EQ(entry.path().extension(), ".lock") << entry.path();
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_NE(entry.path().extension(), ".mpg") << entry.path();
    }
}

// The silent movie follows directly, so the first fills 0 to 2000 ms and the second 2000 to 4000
// ms. Both windows stay 300 ms clear of the change. The tone's RMS is about 0.366 / 1.414 = 0.26,
// well above the limit.
TEST(MovieCommands, TheSoundPlaysInTheMixWhileTheMovieDoes) {
    TestFolder folder;
    writeMovie(folder, "m.mpg");
    writeMovie(folder, "quiet.mpg", "mpeg1video", 0);
    GameRun run = runGame(folder, movieGame("movie \"m.mpg\"\nmovie \"quiet.mpg\""));
    ASSERT_EQ(run.status, 0) << run.err;
    const long start = startTime(run);
    EXPECT_GT(run.mix.rms(start + 300, start + 1700), 0.15);  // a tone of amplitude 12000 / 32768
    EXPECT_LT(run.mix.rms(start + 2300, start + 3700), 0.01);
}

// Each step of attenuation is 25 hundredths of a dB, so 40 gives -1000 and 99 gives -2475. Step
// 100 is a special case: the formula would give -2500, which is still faintly audible, but the
// gain must be exactly 0.
TEST(MovieVolume, FollowsTheMusicAttenuation) {
    EXPECT_FLOAT_EQ(movieGainOfAttenuation(0), 1.0f);
    EXPECT_NEAR(movieGainOfAttenuation(40), gainOfMillibels(-1000), 1e-6);
    EXPECT_FLOAT_EQ(movieGainOfAttenuation(100), 0.0f);
    EXPECT_NEAR(movieGainOfAttenuation(99), gainOfMillibels(-2475), 1e-6);
}

}  // namespace
