// Programs, the desktop opener, the clock commands and the debug switch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "archive_test_folder.h"
#include "data_test_support.h"
#include "graphics/bmp.h"
#include "platform/local_time.h"
#include "platform/processes.h"

namespace {

TEST(DataPrograms, CommandLinesSplitByTheirQuotingRules) {
    using Args = std::vector<std::string>;
    const std::pair<std::string, Args> cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"", {}},
        {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog a\\\\b", {"prog", "a\\\\b"}},           // backslashes before other bytes stay
        {"prog a\\\"b", {"prog", "a\"b"}},             // an odd run before a quote: literal quote
        {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},    // an even run: half, and the quote closes
        {"prog \"a\"\"b\"", {"prog", "a\"b"}},         // "" inside quotes
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog a;touch x $(rm y)", {"prog", "a;touch", "x", "$(rm", "y)"}},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(platform::splitCommandLine(line), expected) << line;
}

void writeScript(const GameFolder& folder, const std::string& name, const std::string& body) {
    folder.write(name, "#!/bin/sh\n" + body);
    chmod((folder.path() / name).c_str(), 0755);
}

TEST(DataPrograms, WinexecRunsTheProgramAndWaitsForIt) {
    GameFolder folder;
    writeScript(folder, "Tool.sh", "printf '%s|' \"$@\" > out.txt\n");
    // A script literal cannot hold a double quote, so the command line comes from a file.
    folder.write("command.txt", "tool.sh one \"two words\";touch pwned $(touch pwned2)");
    DataRun run("readfile $2,\"command.txt\":winexec $2,1:readfile $1,\"out.txt\"");
    ASSERT_EQ(run.play(), "no error");
    // Everything after the name is an argument: nothing else ran.
    EXPECT_EQ(run.text(1), "one|two words;touch|pwned|$(touch|pwned2)|");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned2"));
}

TEST(DataPrograms, WinexecOfAMissingProgramGoesOn) {
    GameFolder folder;
    testing::internal::CaptureStderr();
    DataRun run("winexec \"no-such-program-here x\",1:mov %1,1");
    EXPECT_EQ(run.play(), "no error");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot start"), std::string::npos);
    EXPECT_EQ(run.number(1), 1);
}

TEST(DataPrograms, ChildrenAreReaped) {
    GameFolder folder;
    writeScript(folder, "quick.sh", "exit 0\n");
    auto program = platform::startProgram({"quick.sh"});
    ASSERT_TRUE(program);
    while (!program->waitForExit(1000)) {
    }
    // Reaped: there is no child left to wait for.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// The opener stub writes its argument into a FIFO, which the test reads: the
// read ends when the stub has written, without any timing.
TEST(DataPrograms, ShellHandsTheTargetToTheConfiguredOpener) {
    GameFolder folder;
    ASSERT_EQ(mkfifo((folder.path() / "opened").c_str(), 0600), 0);
    writeScript(folder, "opener.sh", "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    folder.write("Manual.html", "<html>");
    setenv("QUILLORN_OPENER", (folder.path() / "opener.sh").c_str(), 1);
    EXPECT_EQ(platform::desktopOpener(), (folder.path() / "opener.sh").string());
    DataRun run("shell \"manual.html\"");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(readWhole(folder.path() / "opened"), "./Manual.html");
    DataRun address("shell \"-http://example.invalid/;x\"");
    ASSERT_EQ(address.play(), "no error");
    EXPECT_EQ(readWhole(folder.path() / "opened"), "./-http://example.invalid/;x");
    unsetenv("QUILLORN_OPENER");
    EXPECT_EQ(platform::desktopOpener(), "xdg-open");
}

TEST(DataClock, DateAndTimeFromTheFakeNow) {
    DataRun run("date %1,%2,%[1+2]:time %4,%5,%6");
    run.state().options.fakeNow = "2024-03-05 07:08:09";
    ASSERT_EQ(run.play(), "no error");
    const std::int32_t expected[] = {24, 3, 5, 7, 8, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(run.number(i + 1), expected[i]);
}

TEST(DataClock, DateGivesATwoDigitYear) {
    DataRun run("date %1,%2,%3");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_GE(run.number(1), 0);
    EXPECT_LE(run.number(1), 99);
}

TEST(DataClock, TimerCountsThePlatformClock) {
    // On the headless platform waiting advances the virtual clock exactly.
    DataRun run("resettimer:waittimer 250:gettimer %1:waittimer 100:gettimer %2:waittimer -5:gettimer %3");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.number(1), 250);
    EXPECT_EQ(run.number(2), 250);  // already past 100: no wait
    EXPECT_EQ(run.number(3), 250);
}

TEST(DataClock, FakeNowParsing) {
    EXPECT_TRUE(platform::parseLocalTime("1999-12-31 23:59:59"));
    const char* bad[] = {"1999-13-01 00:00:00", "1999-12-31", "1999-12-31 24:00:00", "1999/12/31 00:00:00",
                         "1999-12-31 00:00:0x"};
    for (const char* text : bad) EXPECT_FALSE(platform::parseLocalTime(text)) << text;
}

TEST(DataEnvironment, Errors) {
    const std::pair<std::string, std::string> cases[] = {
        {"date $1,%2,%3", "[構文エラー] dateの第一引数は数字変数です。"},
        {"date %1,%2,$3", "[構文エラー] dateの第ニ引数は数字変数です。"},
        {"time %1,$2,%3", "[構文エラー] timeの第ニ引数は数字変数です。"},
        {"date %4096,%2,%3", "[エラー] 変数番号が範囲外をさしています。"},
        {"gettimer $1", "[構文エラー] gettimerの引数は数字変数です。"},
        {"yesnobox $1,\"a\",\"b\"", "[構文エラー] yesnoboxの引数は数字変数です。"},
        {"okcancelbox $1,\"a\",\"b\"", "[構文エラー] okcancelboxの引数は数字変数です。"},
    };
    for (const auto& [lines, expected] : cases) EXPECT_EQ(outcomeOf(lines), expected) << lines;
}

TEST(DataEnvironment, DefinitionBlockCommands) {
    GameFolder folder;
    DataRun absent("", "chkdbg %1");
    ASSERT_EQ(absent.play(), "no error");
    EXPECT_EQ(absent.number(1), 0);
    folder.write("27182818", "");
    DataRun present("", "chkdbg %1");
    ASSERT_EQ(present.play(), "no error");
    EXPECT_EQ(present.number(1), 1);
    EXPECT_EQ(outcomeOf("", "chkdbg $1"), "[構文エラー] chkdbgの第一引数は数字変数です。");
    EXPECT_EQ(outcomeOf("", "createdummy 5"), "[構文エラー] 文字列が来るべきところに文字列がありません。");
}

// The placeholder: 640 x 480, 24 bits, white except the black name in one
// line of 100-pixel cells from row 180, 50 pixels a half-width character.
TEST(DataEnvironment, CreatedummyWritesThePlaceholderPicture) {
    GameFolder folder;
    DataRun run("", "createdummy \"dummy.bmp\"");
    ASSERT_EQ(run.play(), "no error");
    DibImage picture;
    ASSERT_TRUE(readBmpFile(picture, "dummy.bmp"));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.bitCount, 24);
    int firstInkRow = -1, lastInkRow = -1, rightmostInk = -1, grey = 0;
    std::vector<bool> inkInColumn(640);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t* p = picture.row(y) + 3 * x;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            if (p[0] != 0 || p[1] != 0 || p[2] != 0) ++grey;
            if (firstInkRow < 0) firstInkRow = y;
            lastInkRow = y;
            rightmostInk = std::max(rightmostInk, x);
            inkInColumn[x] = true;
        }
    EXPECT_EQ(grey, 0);
    EXPECT_GE(firstInkRow, 180);
    EXPECT_LT(firstInkRow, 200);  // the letters' tops, below the cell's top
    EXPECT_LE(lastInkRow, 279);   // the "y" and "p" descend, still inside the cell
    EXPECT_GT(lastInkRow, 260);
    EXPECT_LT(rightmostInk, 9 * 50);  // nine characters
    EXPECT_GT(rightmostInk, 8 * 50);
    for (int c = 0; c < 9; ++c) {
        bool inked = false;
        for (int x = 50 * c; x < 50 * c + 50; ++x) inked = inked || inkInColumn[x];
        EXPECT_TRUE(inked) << "character " << c;
    }
}

}  // namespace
