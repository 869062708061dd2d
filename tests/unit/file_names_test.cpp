// The file name resolver: both separators, letter case folded folder by
// folder, Shift-JIS names matching their UTF-8 spelling, and entry names that
// can never leave their folder.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/sjis_names.h"
#include "platform/text_encoding.h"
#include "test_folder.h"

namespace {

TEST(FileNames, ResolveAcrossSeparatorsCaseAndEncoding) {
    TestFolder folder;
    folder.write("Data/Voice/ABC.wav", "x");
    folder.write("画像/背景.bmp", "y");
    const std::string sjisName = platform::utf8ToSjis("画像\\背景.BMP");
    struct Case {
        std::string name;
        bool found;
    };
    const Case cases[] = {
        {"data\\voice\\abc.wav", true},
        {"DATA/VOICE/abc.WAV", true},
        {"data\\voice/abc.wav", true},
        {sjisName, true},
        {"data\\voice\\abd.wav", false},
        {"data", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::resolveExisting(c.name).has_value(), c.found) << c.name;
    EXPECT_FALSE(platform::fileExists("data"));  // a folder is no file
    EXPECT_EQ(platform::readNamedFile(sjisName).value(), platform::Bytes{'y'});
}

TEST(FileNames, WritingReusesExistingFoldersAndSpellsNewNamesInUtf8) {
    TestFolder folder;
    folder.write("Save/old.dat", "x");
    EXPECT_EQ(platform::resolveForWriting("save\\OLD.DAT").filename(), "old.dat");
    EXPECT_EQ(platform::resolveForWriting("SAVE\\new.dat").parent_path().filename(), "Save");
    EXPECT_EQ(platform::resolveForWriting(platform::utf8ToSjis("セーブ.dat")).filename(), "セーブ.dat");
}

TEST(FileNames, EntryNamesStayInsideTheirFolder) {
    const std::filesystem::path folder = "/tmp/private";
    for (const char* name : {"../../etc/passwd", "..\\..\\x.wav", "/abs/path.bmp", "..", "", "a/./b.png"}) {
        auto path = platform::containedPath(folder, name);
        EXPECT_EQ(path.parent_path(), folder) << name;
        EXPECT_NE(path.filename(), "..") << name;
    }
}

// 表 and ソ end in the byte of '\', ア and ヂ in bytes that look like 'A'
// and 'a': each character is taken whole.
TEST(FileNames, NamesAreWalkedACharacterAtATime) {
    const std::string hyou = "\x95\x5c", so = "\x83\x5c", a = "\x83\x41";
    struct Case {
        std::string name;
        std::vector<std::string> parts;
        std::string folded;
        std::string backslashed;
        std::string leaf;
    };
    const Case cases[] = {
        {hyou + ".BMP", {hyou + ".BMP"}, hyou + ".bmp", hyou + ".BMP", hyou + ".BMP"},
        {so + "\\A.bmp", {so, "A.bmp"}, so + "\\a.bmp", so + "\\A.bmp", "A.bmp"},
        {"Bg/" + so + "/" + a, {"Bg", so, a}, "bg/" + so + "/" + a, "Bg\\" + so + "\\" + a, a},
        {"//x\\\\y/", {"x", "y"}, "//x\\\\y/", "\\\\x\\\\y\\", ""},
        {"A\x83", {"A\x83"}, "a\x83", "A\x83", "A\x83"},  // a lead byte at the end stands alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::splitNameComponents(c.name), c.parts) << c.name;
        EXPECT_EQ(platform::foldNameCase(c.name), c.folded) << c.name;
        EXPECT_EQ(platform::withBackslashes(c.name), c.backslashed) << c.name;
        EXPECT_EQ(c.name.substr(platform::fileNameStart(c.name)), c.leaf) << c.name;
    }
}

TEST(FileNames, JapaneseFoldersAreReusedForWritingAndNeverSplitForEntries) {
    TestFolder folder;
    const std::string so = platform::utf8ToSjis("ソ");
    folder.write(so + "/old.txt", "x");
    EXPECT_EQ(platform::resolveForWriting(so + "\\new.txt"), std::filesystem::path(so) / "new.txt");
    EXPECT_EQ(platform::containedPath("/tmp/private", platform::utf8ToSjis("表.wav")).filename(), "表.wav");
}

TEST(TextEncoding, Cp932TableAndCharacterBoundaries) {
    // CP932 keeps '\' and '~' as ASCII and maps the NEC row (①).
    EXPECT_EQ(platform::sjisToUtf8("a\\~"), "a\\~");
    EXPECT_EQ(platform::sjisToUtf8("\x87\x40"), "①");
    EXPECT_EQ(platform::utf8ToSjis("あ"), "\x82\xa0");
    EXPECT_EQ(platform::cutOnCharBoundary("\x82\xa0\x82\xa2", 3), "\x82\xa0");
    EXPECT_EQ(platform::cutOnCharBoundary("ab\x82\xa0", 3), "ab");
}

}  // namespace
