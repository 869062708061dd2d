// The persistent files: the save folder's name rules, the log format, the
// read marks, and globals and settings carried from one run of the program
// to the next.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "graphics/bmp.h"
#include "platform/durable_files.h"
#include "resources/save_description.h"
#include "resources/save_files.h"
#include "resources/save_state.h"
#include "resources/save_stream.h"
#include "test_folder.h"
#include "text_test_support.h"

namespace {

TEST(SaveFolder, OneTrailingSeparatorIsDroppedButNeverASecondByte) {
    struct Case {
        std::string folder;
        std::string stored;
        std::string slotPath;
    };
    const std::string hyo = "\x95\x5c";  // 表: its second byte is '\'
    const Case cases[] = {
        {"", "", "save1.dat"},
        {"saves", "saves", "saves\\save1.dat"},
        {"saves\\", "saves", "saves\\save1.dat"},
        {"saves/", "saves", "saves\\save1.dat"},
        {"saves\\\\", "saves\\", "saves\\save1.dat"},
        {"a\\" + hyo, "a\\" + hyo, "a\\" + hyo + "\\save1.dat"},
        {hyo + "\\", hyo, hyo + "\\save1.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        auto stored = normalisedSaveFolder(c.folder);
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, c.stored);
        EXPECT_EQ(inSaveFolder(*stored, "save1.dat"), c.slotPath);
    }
    EXPECT_TRUE(normalisedSaveFolder(std::string(255, 'a')));
    EXPECT_FALSE(normalisedSaveFolder(std::string(256, 'a')));
}

TEST(SaveFolder, AnUnwritableGameFolderSavesInAFolderOfItsOwn) {
    setenv("XDG_DATA_HOME", "/data/home", 1);
    const auto one = fallbackFolderFor("/games/story");
    const auto other = fallbackFolderFor("/other/story");
    const auto sameWithSlash = fallbackFolderFor("/games/story/");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(one.parent_path(), std::filesystem::path("/data/home/quillorn"));
    EXPECT_EQ(one.filename().string().rfind("story-", 0), 0u);
    EXPECT_NE(one, other);  // same folder name, another path
    EXPECT_EQ(one, sameWithSlash);
}

TEST(SaveStream, ReadsUntrustedBytesSafely) {
    SaveWriter w;
    w.number(-2);
    w.string("abcdef");
    w.number(0x12345678);
    const platform::Bytes bytes = w.bytes();
    SaveReader r(bytes);
    EXPECT_EQ(r.number(), -2);
    EXPECT_EQ(r.string(3), "abc");  // cut at its destination, read on to the NUL
    EXPECT_EQ(r.number(), 0x12345678);
    EXPECT_FALSE(r.passedEnd());
    EXPECT_EQ(r.number(), 0);  // missing numbers read as 0
    EXPECT_EQ(r.string(10), "");
    EXPECT_TRUE(r.passedEnd());
    // A string without its NUL runs to the end; a two-byte character is never split.
    const std::uint8_t unterminated[] = {'x', 0x95, 0x5c};
    SaveReader cut(unterminated, sizeof unterminated);
    EXPECT_EQ(cut.string(2), "x");
}

TEST(SaveStream, PositionsAreLinesAndSeparators) {
    ScriptState script;
    loadScriptFromText(script, "*start\nmov %0,1:mov %1,2 : end\ntext\n");
    struct Case {
        std::string at;
        SavedPosition position;
    };
    const Case cases[] = {
        {"*start", {0, 0}}, {"mov %0", {1, 0}}, {"mov %1", {1, 1}}, {" end", {1, 2}}, {"text", {2, 0}},
    };
    const std::string text(script.buffer.data(), static_cast<size_t>(script.length));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const int offset = static_cast<int>(text.find(c.at));
        const SavedPosition p = encodePosition(script, offset);
        EXPECT_EQ(p.lineEnds, c.position.lineEnds);
        EXPECT_EQ(p.separators, c.position.separators);
        EXPECT_EQ(decodePosition(script, p), offset);
    }
    EXPECT_FALSE(decodePosition(script, {1000, 0}));
    EXPECT_FALSE(decodePosition(script, {1, 3}));
    EXPECT_FALSE(decodePosition(script, {-1, 0}));
}

TEST(NameLogs, EachNameOnceFoldedByCharacterAndMasked) {
    NameLog log;
    log.add("Pic/A.BMP");
    log.add("pic\\a.bmp");
    log.add("\x83\x41.bmp");  // ア: its second byte is 'A' and stays so
    EXPECT_EQ(log.entries.size(), 2u);
    EXPECT_TRUE(log.contains("PIC\\a.bmp"));
    EXPECT_FALSE(log.contains("\x83\x61.bmp"));  // ヂ is another character
    const platform::Bytes file = encodeNameLog(log.entries);
    const std::string text(file.begin(), file.end());
    EXPECT_EQ(text.substr(0, 2), "2\n");
    EXPECT_EQ(text.find("Pic"), std::string::npos);  // the names are masked
    EXPECT_EQ(decodeNameLog(file), log.entries);
    // A count beyond the entries, or beyond 10000, reads only what is there.
    const std::string huge = "99999999999\n\"" + std::string(1, 'a' ^ 0x22) + "\"";
    EXPECT_EQ(decodeNameLog(platform::Bytes(huge.begin(), huge.end())).size(), 1u);
}

TEST(ReadMarks, TheLineAtOffsetNineSetsBitOneOfByteOne) {
    TestFolder folder;
    // Offsets 7 and 8 are blanks, the statement at 9 runs in the game.
    TextRun run("*start\n  mov %0,1\nend\n*define\nkidokuskip\ngame\n");
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_TRUE(flushPersistentState(run.s));
    auto marks = platform::readFile("kidoku.dat");
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->size(), static_cast<size_t>(run.s.script.length) / 8 + 1);
    EXPECT_TRUE((*marks)[1] & 0x02);

    // A record of a longer script fills only this one's.
    folder.write("kidoku.dat", std::string(100000, '\xff'));
    TextRun again("*start\nend\n*define\nkidokuskip\ngame\n");
    again.play();
    EXPECT_EQ(again.s.textFlow.readBits.size(), static_cast<size_t>(again.s.script.length) / 8 + 1);
    EXPECT_TRUE(again.s.textFlow.isRead(0));
}

TEST(NameLogs, ImagesAndLabelsAreLoggedAndAnsweredFromTheLog) {
    TestFolder folder;
    DibImage image;
    image.create(4, 4, 24);
    writeBmpFile(image, folder.path() / "Pic.bmp");
    const char* script =
        "*define\nfilelog\nlabellog\ngame\n"
        "*start\nbg \"pic.bmp\",1\ngoto *seen\n*seen\n"
        "if fchk \"PIC.BMP\" mov %1,1\n"
        "if lchk *seen mov %2,1\n"
        "if lchk *never mov %3,1\n"
        "mov $4,(\"Pic/../pic.bmp\")\"seen\" \"unseen\"\n"
        "mov $5,(\"pic.bmp\")\"seen\" \"unseen\"\n"
        "mov $6,[*seen]\"passed\" \"not passed\"\n"
        "end\n*never\nend\n";
    TextRun run(script);
    run.play();
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.number(1), 1);
    EXPECT_EQ(run.number(2), 1);
    EXPECT_EQ(run.number(3), 0);
    EXPECT_EQ(run.stringVariable(4), "unseen");
    EXPECT_EQ(run.stringVariable(5), "seen");
    EXPECT_EQ(run.stringVariable(6), "passed");
    ASSERT_TRUE(flushPersistentState(run.s));
    auto labels = platform::readFile("Quilllog.dat");
    ASSERT_TRUE(labels);
    const auto entries = decodeNameLog(*labels);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "seen"), entries.end());
    // The next run reads both logs at `filelog` and `labellog`.
    TextRun next("*define\nfilelog\nlabellog\ngame\n*start\nif fchk \"pic.bmp\" mov %1,1\n"
                 "if lchk *seen mov %2,1\nend\n");
    next.play();
    EXPECT_EQ(next.number(1), 1);
    EXPECT_EQ(next.number(2), 1);
}

// ---- Two runs of the program in one folder.

std::string runGame(const std::filesystem::path& folder) {
    const std::string command = std::string(QUILLORN_BINARY) + " --headless " + folder.string() + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

TEST(PersistentFiles, GlobalsAndSettingsOutliveTheProgram) {
    TestFolder folder;
    std::filesystem::create_directory(folder.path() / "sv");
    // Variables from 300 up are global; the save folder is remembered in envdata.
    folder.write("0.txt",
                 ";value300\n*define\nsavedir \"sv\\\"\nglobalon\ngame\n*start\n"
                 "itoa $1,%300:mesbox $1+\"/\"+$300,\"globals\"\n"
                 "add %300,1:mov $300,\"x\":mov %299,9:automode_time 0\nend\n");
    EXPECT_EQ(runGame(folder.path()), "[globals] 0/\n");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "sv" / "gloval.sav"));
    auto env = platform::readFile(folder.path() / "envdata");
    ASSERT_TRUE(env);
    SaveReader r(*env);
    r.skipNumbers(4);
    r.string(255);
    r.number();
    r.string(255);
    r.skipNumbers(5);
    EXPECT_EQ(r.string(255), "sv");
    EXPECT_EQ(r.number(), 99999);  // an auto-mode time of 0
    EXPECT_EQ(r.number(), 0);      // the window size: never resized
    EXPECT_EQ(r.number(), 0);
    EXPECT_TRUE(r.atEnd());

    // The second run sets no save folder: the one of envdata is used from the start.
    folder.write("0.txt", ";value300\n*define\nglobalon\ngame\n*start\n"
                          "itoa $1,%300:itoa $2,%299:mesbox $1+\"/\"+$300+\"/\"+$2,\"globals\"\nend\n");
    EXPECT_EQ(runGame(folder.path()), "[globals] 1/x/0\n");
}

}  // namespace
