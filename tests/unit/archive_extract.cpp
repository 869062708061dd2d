// Unpacking archived resources to temporary files: every source (QLA, QL2,
// the built-in external format, plug-ins), where the files go and that they
// can be removed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive_test_folder.h"
#include "engine/script_error.h"
#include "platform/temp_folder.h"
#include "resources/archive_set.h"
#include "resources/resource_lookup.h"

using archive_writer::PackedEntry;

namespace {

// Counts what lies in the folder now; a test compares the counts before and after a call.
size_t filesInPrivateFolder() {
    auto files = std::filesystem::directory_iterator(platform::privateTempFolder());
    return static_cast<size_t>(std::distance(begin(files), end(files)));
}

// Extracts NAME, checks the file lies in the private folder, reads it and removes it.
std::string extractAndRemove(const ArchiveState& archives, std::string_view name) {
    auto path = extractResource(archives, name);
    if (!path) return "<not found>";
    // A failed check here does not stop the helper, so the content is still read and the file
    // still removed.
    EXPECT_EQ(path->parent_path(), platform::privateTempFolder());
    std::string content = readWhole(*path);
    EXPECT_TRUE(platform::removeFile(*path));
    EXPECT_FALSE(std::filesystem::exists(*path));
    return content;
}

// Meant for calls that should raise: the result is dropped, and a file from a call that succeeds
// would stay in the folder.
std::string errorOf(const ArchiveState& archives, std::string_view name) {
    try {
        extractResource(archives, name);
    } catch (const ScriptErrorRaised& e) {
        return e.caption + ":" + e.message;
    }
    return "<no error>";
}

// Writes arc.qla with no leading bytes, then resets the state. The archive is on disk and the mode
// set before resetPerGame runs, so the reset already sees both.
ArchiveState qlaGame(const GameFolder& game, const std::vector<PackedEntry>& entries) {
    game.write("arc.qla", archive_writer::writeQla(entries, 0));
    ArchiveState archives;
    archives.qlaMode = true;
    archives.resetPerGame();
    return archives;
}

TEST(ArchiveExtract, QlaEntriesOfEveryKind) {
    GameFolder game;
    const std::string music(70000, 'm');  // larger than one copy buffer
    // Two stored entries whose unpacked size is wrong in each direction. Eight bytes claiming 5
    // come out as the first five; four bytes claiming 4000 come out as four, without padding. The
    // entry behind them would show up in the text if the reader ran past the end of long.txt.
    PackedEntry claim = storedEntry("claim.txt", "ABCDEFGH");
    claim.unpackedSize = 5;
    PackedEntry longClaim = storedEntry("long.txt", "ABCD");
    longClaim.unpackedSize = 4000;
    auto archives = qlaGame(game, {storedEntry("bgm\\a.ogg", music), lzssEntry("text\\b.txt", "lzss lzss lzss lzss"),
                                   claim, longClaim, storedEntry("after", "AFTER")});
    EXPECT_EQ(extractAndRemove(archives, "bgm\\a.ogg"), music);
    // The lookup ignores case and takes a slash for the backslash in the stored name.
    EXPECT_EQ(extractAndRemove(archives, "TEXT/B.TXT"), "lzss lzss lzss lzss");
    EXPECT_EQ(extractAndRemove(archives, "claim.txt"), "ABCDE");
    EXPECT_EQ(extractAndRemove(archives, "long.txt"), "ABCD");
}

// The entry is found but its compression has no plain file form here, so the result is a script
// error that names it, not the empty result of a missing entry.
TEST(ArchiveExtract, SpbEntryCannotBecomeAFile) {
    GameFolder game;
    auto archives = qlaGame(game, {{"pic.bmp", Compression::Spb, bytesOf("SPB"), 100}});
    EXPECT_EQ(errorOf(archives, "pic.bmp"), "エラー:pic.bmpが開けませんでした。");
}

// Two extractions of one entry give two files, so removing one leaves the other usable. Of the
// entry's name only the extension is carried over; the folders and the base name are not, so a
// name with parent folders still ends up in the private folder.
TEST(ArchiveExtract, FilesGetUniqueNamesInThePrivateFolder) {
    GameFolder game;
    auto archives = qlaGame(game, {storedEntry("..\\..\\escape.wav", "x"), storedEntry("voice\\a.wav", "a")});
    auto first = extractResource(archives, "voice\\a.wav");
    auto second = extractResource(archives, "voice\\a.wav");
    auto hostile = extractResource(archives, "..\\..\\escape.wav");
    // Stops the test before the results are dereferenced below.
    ASSERT_TRUE(first && second && hostile);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->extension(), ".wav");  // players choose by extension
    EXPECT_EQ(hostile->parent_path(), platform::privateTempFolder());
    EXPECT_EQ(hostile->filename().string().find("escape"), std::string::npos);
    for (const auto& path : {*first, *second, *hostile}) EXPECT_TRUE(platform::removeFile(path));
}

// A registered archive that does not exist is passed over without an error, and a failed search
// must not leave an empty temporary file behind.
TEST(ArchiveExtract, NothingFoundLeavesNoFile) {
    GameFolder game;
    auto archives = qlaGame(game, {storedEntry("a.txt", "a")});
    archives.externalArchives = {"missing.dat|qlunarc.dll"};
    size_t before = filesInPrivateFolder();
    EXPECT_FALSE(extractResource(archives, "b.txt"));
    EXPECT_EQ(filesInPrivateFolder(), before);
}

// An empty result does not mean the resource is missing: a plain file on disk gives it too, and
// callers have to look there themselves.
TEST(ArchiveExtract, PlainFilesAreNotCopied) {
    GameFolder game;
    game.write("plain.txt", "plain");
    ArchiveState archives;
    EXPECT_FALSE(extractResource(archives, "plain.txt"));
}

// The 00.ql2 file has to exist before qlaGame resets the state; the test never sets ql2Mode
// itself, yet expects it on afterwards. The second name is only in arc.qla, so the search has to
// go on past the QL2 archive.
TEST(ArchiveExtract, Ql2ModeServesStoredEntriesAndStillAsksQla) {
    GameFolder game;
    game.write("00.ql2", archive_writer::writeQl2({storedEntry("movie\\op.mpg", "MPEG")}));
    auto archives = qlaGame(game, {storedEntry("only.txt", "qla")});
    ASSERT_TRUE(archives.ql2Mode);
    EXPECT_EQ(extractAndRemove(archives, "movie\\op.mpg"), "MPEG");
    EXPECT_EQ(extractAndRemove(archives, "only.txt"), "qla");
}

TEST(ArchiveExtract, BuiltInExternalReader) {
    GameFolder game;
    game.write("data.bin", archive_writer::writeExternal({storedEntry("se\\hit.wav", "HIT")}));
    auto broken = archive_writer::writeExternal({storedEntry("se\\hit.wav", "BROKEN")});
    // Nine bytes cut the archive off early. It is registered first, so finding HIT shows that a
    // damaged archive does not end the search.
    broken.resize(9);
    game.write("broken.bin", broken);
    ArchiveState archives;
    // No library exists anywhere: the built-in reader never loads one.
    archives.externalArchives = {"broken.bin|plugins\\qlunarc.dll", "data.bin|plugins\\qlunarc.dll"};
    EXPECT_EQ(extractAndRemove(archives, "SE/HIT.WAV"), "HIT");
    EXPECT_EQ(extractAndRemove(archives, "se\\miss.wav"), "<not found>");
}

// A plug-in built from C source at test time, answering for "hello.txt".
const char* kPluginSource = R"(
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include "archive_plugin_abi.h"

int GetFileInfo(const char* archive, long offset, const char* name, unsigned int mode, QuilArcFileInfo* info) {
    if (mode != QUIL_ARC_IGNORE_CASE || offset != 0 || strcasecmp(name, "hello.txt") != 0) return 1;
    info->position = 7;
    info->fileSize = 5;
    return 0;
}

int GetFile(const char* archive, long position, char* dest, unsigned int flag, void* progress, long userData) {
    if (position != 7 || flag != QUIL_ARC_TO_MEMORY) return 1;
    QuilArcMemory* memory = (QuilArcMemory*)dest;
    memory->data = (unsigned char*)malloc(5);
    memcpy(memory->data, "HELLO", 5);
    memory->size = 5;
    return 0;
}
)";

// Compiles the source above into a shared library at target, creating its folder first. Returns
// false when the command fails for whatever reason, and the callers then skip their test. The
// paths stand in single quotes for the shell, so they must not contain one.
bool buildPlugin(const GameFolder& game, const std::filesystem::path& target) {
    game.write("plugin.c", kPluginSource);
    std::filesystem::create_directories(target.parent_path());
    std::string command = "cc -shared -fPIC -I" QUILLORN_TEST_SOURCE_DIR "/../src/resources -o '" +
                          target.string() + "' '" + (game.path() / "plugin.c").string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The plug-in never opens pack.dat, so its content is free, but the file is there for the
// registration to name. Hello.txt is found because the plug-in compares names without regard to
// case.
TEST(ArchiveExtract, PluginInsideTheGameFolder) {
    GameFolder game;
    if (!buildPlugin(game, game.path() / "plug" / "myarc.so")) GTEST_SKIP() << "no C compiler";
    game.write("pack.dat", "anything the plug-in understands");
    ArchiveState archives;
    // Registrations are lower-cased; "x.dll" finds the shared library "x.so".
    archives.externalArchives = {"pack.dat|plug\\myarc.dll"};
    EXPECT_EQ(extractAndRemove(archives, "Hello.txt"), "HELLO");
    EXPECT_EQ(extractAndRemove(archives, "other.txt"), "<not found>");
}

// The current folder serves as the game folder here, one level below the library. Both ways out
// are tried, a relative path through the parent folder and an absolute one.
TEST(ArchiveExtract, PluginOutsideTheGameFolderIsNeverLoaded) {
    GameFolder outer;
    if (!buildPlugin(outer, outer.path() / "outside.so")) GTEST_SKIP() << "no C compiler";
    std::filesystem::create_directories(outer.path() / "game");
    std::filesystem::current_path(outer.path() / "game");
    platform::writeFile("pack.dat", "x", 1);
    ArchiveState archives;
    archives.externalArchives = {"pack.dat|..\\outside.so", "pack.dat|" + (outer.path() / "outside.so").string()};
    EXPECT_FALSE(extractResource(archives, "hello.txt"));
    // The same library copied into the game folder is used.
    std::filesystem::copy_file(outer.path() / "outside.so", outer.path() / "game" / "inside.so");
    // The two refused registrations stay in front, so this also shows that they do not block a
    // later one. The library is the same, so only its place decides.
    archives.externalArchives.push_back("pack.dat|inside.so");
    EXPECT_EQ(extractAndRemove(archives, "hello.txt"), "HELLO");
}

}  // namespace
