// Files: CSV round trips, whole-file reads, INI values, file questions and
// the save-file description.
#include <gtest/gtest.h>

#include "archive_test_folder.h"
#include "data_test_support.h"
#include "engine/ini_reader.h"
#include "engine/save_slots.h"
#include "engine/script_keys.h"
#include "platform/temp_folder.h"

namespace {

// A missing file yields a marker instead of an empty string, so a test can tell it from a file
// that exists with no content.
std::string fileText(const std::string& name) {
    auto bytes = platform::readNamedFile(name);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

size_t filesIn(const std::filesystem::path& folder) {
    std::error_code ec;
    size_t count = 0;
    // Uses the error-code forms, which do not throw. A folder that cannot be opened counts as 0,
    // and a failure on the way ends the loop with the count so far.
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++count;
    return count;
}

TEST(DataCsv, WrittenValuesReadBack) {
    GameFolder folder;
    // The bytes 95 5C form one Shift-JIS character whose second byte equals an ASCII backslash, so
    // it checks that text passes through unchanged. `%5+1` is written as -3 + 1 = -2, and the two
    // aliases are written as their values, `w` and 640.
    DataRun run(
        "mov %5,-3:mov $5,\"\x95\x5c\":csvopen \"t.csv\",\"w\"\n"
        "csvwrite 1,%5+1,\"two\",$5,word,width\n"
        "csvwrite \"next\"\n"
        "csvclose\n"
        "csvopen \"t.csv\",\"r\"\n"
        "csvread %1,%2,$3,$4,$5,%6:csveof %7:csvread $8:csveof %9:csvclose",
        "stralias word,\"w\"\nnumalias width,640");
    ASSERT_EQ(run.play(), "no error");
    // The line break stands between rows, so none follows the last one.
    EXPECT_EQ(fileText("t.csv"), "1,-2,two,\x95\x5c,w,640\r\nnext");
    EXPECT_EQ(run.number(1), 1);
    EXPECT_EQ(run.number(2), -2);
    EXPECT_EQ(run.text(3), "two");
    EXPECT_EQ(run.text(4), "\x95\x5c");
    EXPECT_EQ(run.text(5), "w");
    EXPECT_EQ(run.number(6), 640);
    // One row is still unread here, so the end is not reported yet. It is reported once `next` has
    // been read, although the file ends without a line break.
    EXPECT_EQ(run.number(7), 0);
    EXPECT_EQ(run.text(8), "next");
    EXPECT_EQ(run.number(9), 1);
}

TEST(DataCsv, ScrambledModesExclusiveOrEveryByte) {
    GameFolder folder;
    DataRun run("csvopen \"s.csv\",\"wc\":csvwrite \"ab\",7:csvwrite 8:csvclose\n"
                "csvopen \"s.csv\",\"rc\":csvread $1,%2,%3:csvclose");
    ASSERT_EQ(run.play(), "no error");
    // Commas and line breaks are scrambled along with the values, so the expected bytes are made
    // by applying the key to the whole plain text.
    std::string plain = "ab,7\r\n8";
    for (char& c : plain) c = static_cast<char>(c ^ kScrambleKeyDat);
    EXPECT_EQ(fileText("s.csv"), plain);
    EXPECT_EQ(run.text(1), "ab");
    EXPECT_EQ(run.number(2), 7);
    // The second row's 8 is read by the same `csvread` as the first row's fields: a line break
    // separates fields just as a comma does.
    EXPECT_EQ(run.number(3), 8);
}

TEST(DataCsv, ReadingDropsCarriageReturnsAndReportsTheEnd) {
    GameFolder folder;
    // One carriage return stands before a comma and one before a line feed, to show that it is
    // dropped in both places and not only as part of a line ending.
    folder.write("r.csv", "a\r,b\r\nc");
    DataRun run("csvopen \"r.csv\",\"r\":csvread $1,$2:getret %10:csvread $3,$4:getret %11:csveof %12");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.text(1), "a");
    EXPECT_EQ(run.text(2), "b");
    EXPECT_EQ(run.text(3), "c");
    EXPECT_EQ(run.text(4), "");
    EXPECT_EQ(run.number(10), 0);  // every field was there
    EXPECT_EQ(run.number(11), 1);  // the file ended before the last one
    EXPECT_EQ(run.number(12), 1);
}

TEST(DataCsv, ArchivedFileIsReadFromAPrivateCopyRemovedOnClose) {
    GameFolder folder;
    folder.write("00.ql2", archive_writer::writeQl2({storedEntry("data\\a.csv", "x,5")}));
    DataRun run("csvopen \"data\\a.csv\",\"r\":csvread $1,%2:csvclose");
    run.state().archives.resetPerGame();
    // Counted after the archive is set up and before play, so that files already in the temporary
    // folder do not matter.
    const size_t before = filesIn(platform::privateTempFolder());
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.text(1), "x");
    EXPECT_EQ(run.number(2), 5);
    EXPECT_EQ(filesIn(platform::privateTempFolder()), before);
}

TEST(DataCsv, GameResetClosesTheFileAndRemovesTheCopy) {
    GameFolder folder;
    folder.write("00.ql2", archive_writer::writeQl2({storedEntry("a.csv", "x")}));
    DataRun run("csvopen \"a.csv\",\"r\"");
    run.state().archives.resetPerGame();
    const size_t before = filesIn(platform::privateTempFolder());
    ASSERT_EQ(run.play(), "no error");
    ASSERT_TRUE(run.state().data.csv.isOpen());
    // Proves that the copy exists while the file is open. Without this, the count at the end would
    // also pass if no copy had ever been made.
    EXPECT_EQ(filesIn(platform::privateTempFolder()), before + 1);
    // The script has no `csvclose`, so the reset alone must close the file and delete the copy.
    run.state().data.resetPerGame();
    EXPECT_FALSE(run.state().data.csv.isOpen());
    EXPECT_EQ(filesIn(platform::privateTempFolder()), before);
}

TEST(DataCsv, Errors) {
    GameFolder folder;
    // The two files lie on either side of the limit for one field: 8190 bytes are read and 8191
    // are refused.
    folder.write("big.csv", std::string(8191, 'x'));
    folder.write("ok.csv", std::string(8190, 'x'));
    // An unknown mode gives the same error as a missing file or folder. `csvwrite` takes neither
    // an undefined name nor an array element.
    const std::pair<std::string, std::string> cases[] = {
        {"csvopen \"a.csv\",\"w\":csvopen \"b.csv\",\"w\"", "[エラー] CSVファイルを二つ同時に開こうとしました。"},
        {"csvopen \"missing.csv\",\"r\"", "[エラー] csvファイルが開けません。"},
        {"csvopen \"a.csv\",\"x\"", "[エラー] csvファイルが開けません。"},
        {"csvopen \"no\\such\\folder.csv\",\"w\"", "[エラー] csvファイルが開けません。"},
        {"csvread $1", "[エラー] csvファイルを開いていません。"},
        {"csvwrite 1", "[エラー] csvファイルを開いていません。"},
        {"csveof %1", "[エラー] csvファイルを開いていません。"},
        {"csvopen \"a.csv\",\"w\":csvwrite nothing", "[エラー] csvwriteの指定が間違っています。"},
        {"csvopen \"a.csv\",\"w\":csvwrite ?1[0]", "[エラー] csvwriteの指定が間違っています。"},
        {"csvopen \"big.csv\",\"r\":csvread $1", "[エラー] 文字列が長すぎます。"},
        {"csvopen \"ok.csv\",\"r\":csvread $1", "no error"},
        {"csvopen \"ok.csv\",\"r\":csveof $1", "[構文エラー] csveofの第一引数は数字変数です。"},
    };
    for (const auto& [lines, expected] : cases) EXPECT_EQ(outcomeOf(lines), expected) << lines;
}

TEST(DataCsv, AFailedWriteIsReportedAndSetsTheResultCode) {
    // On Linux, writes to /dev/full fail as if the disk were full, which gives a write error
    // without filling one. The test is skipped where the device does not exist.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    GameFolder folder;
    DataRun run("csvopen \"/dev/full\",\"w\":csvwrite \"data\":csvclose:getret %1");
    testing::internal::CaptureStderr();
    // A failed write does not stop the script: play ends without an error, and the failure shows
    // only in the result code and on stderr.
    ASSERT_EQ(run.play(), "no error");
    std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.number(1), 1);
    EXPECT_NE(stderrText.find("could not write the CSV file /dev/full"), std::string::npos) << stderrText;
}

TEST(DataFiles, ReadfileFromTheFolderAndTheArchives) {
    GameFolder folder;
    // The length is given because the text holds a NUL byte, at which a plain C string would end.
    // It counts 5 + 1 + 5 + 1 + 6 = 18 bytes.
    folder.write("Notes.TXT", std::string("line1\nline2\0hidden", 18));
    folder.write("00.ql2", archive_writer::writeQl2({storedEntry("packed.txt", "from archive")}));
    // The largest file accepted has 8191 bytes. One byte more is an error, not a shortened text.
    folder.write("limit.txt", std::string(8191, 'a'));
    folder.write("over.txt", std::string(8192, 'a'));
    // The script asks for `notes.txt` while the folder holds `Notes.TXT`, so the lookup ignores
    // case. A missing file is no error either: it empties the destination, which is why $4 is
    // filled first.
    DataRun run("readfile $1,\"notes.txt\":readfile $2,\"packed.txt\":readfile $3,\"limit.txt\":"
                "mov $4,\"old\":readfile $4,\"missing.txt\"");
    run.state().archives.resetPerGame();
    const size_t before = filesIn(platform::privateTempFolder());
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.text(1), "line1\nline2");  // a script string ends at a NUL byte
    EXPECT_EQ(run.text(2), "from archive");
    EXPECT_EQ(run.text(3).size(), 8191u);
    EXPECT_EQ(run.text(4), "");
    EXPECT_EQ(filesIn(platform::privateTempFolder()), before);
    EXPECT_EQ(outcomeOf("readfile $1,\"over.txt\""), "[エラー] 読み込もうとしているファイルが大きすぎます。");
    // over.txt is also too large, yet the error is about the destination, so the destination is
    // checked before the file's size.
    EXPECT_EQ(outcomeOf("readfile %1,\"over.txt\""), "[構文エラー] readfileの第一引数は文字変数です。");
}

TEST(DataFiles, CreateRemoveAndAskForFiles) {
    GameFolder folder;
    folder.write("old.txt", "content");
    folder.write("00.ql2", archive_writer::writeQl2({storedEntry("bg\\in_archive.bmp", "BM")}));
    // `filecreate` on an existing file empties it, and `fileremove` on a missing one is no error.
    // `fileexist` also finds archive entries, whatever their case, and `labelexist` takes a bare
    // label or a string. The third constructor argument supplies the `*there` label that two of
    // the questions find.
    DataRun run(
        "filecreate \"new.txt\":filecreate \"old.txt\":fileexist %1,\"new.txt\":fileexist %2,\"BG\\IN_ARCHIVE.BMP\"\n"
        "fileexist %3,\"nothing.txt\":fileremove \"new.txt\":fileexist %4,\"new.txt\":fileremove \"nothing.txt\"\n"
        "labelexist %5,*there:labelexist %6,\"*THERE\":labelexist %7,*nowhere\n"
        "savefileexist %8,1:getsavestr $9,1:getret %9",
        "", "*there\n");
    run.state().archives.resetPerGame();
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(fileText("old.txt"), "");
    EXPECT_FALSE(std::filesystem::exists("new.txt"));
    // In order, for %1 to %8: the new file, the archive entry, the missing file, the new file
    // after its removal, the label twice, the missing label, and the missing save.
    const std::int32_t expected[] = {1, 1, 0, 0, 1, 1, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(run.number(i + 1), expected[i]) << "%" << i + 1;
    EXPECT_EQ(run.text(9), "");
    EXPECT_EQ(run.number(9), 1);  // no save, so getsavestr reports 1
}

TEST(DataFiles, ArgumentErrors) {
    // The save time commands report under the names savedate and savedate2. Their ordinals count
    // the slot as the first argument, so `$4` in `savetime 1,%1,%2,%3,$4` is the fifth.
    const std::pair<std::string, std::string> cases[] = {
        {"fileexist $1,\"a\"", "[構文エラー] fileexistの第一引数は数字変数です。"},
        {"labelexist $1,*a", "[構文エラー] labelexistの第一引数は数字変数です。"},
        {"savefileexist $1,1", "[構文エラー] savefileexistの第一引数は数字変数です。"},
        {"getsavestr %1,1", "[構文エラー] getsavestrの第一引数は文字変数です。"},
        {"getsavestr $4096,1", "[エラー] 文字列変数番号が範囲外です。"},
        {"getini %1,\"a\",\"b\",\"c\"", "[構文エラー] getiniの第一引数は文字変数です。"},
        {"getreg %1,\"a\",\"b\"", "[構文エラー] getregの第一引数は文字変数です。"},
        {"savetime 1,$1,%2,%3,%4", "[構文エラー] savedateの第二引数は数字変数です。"},
        {"savetime 1,%1,%2,%3,$4", "[構文エラー] savedateの第五引数は数字変数です。"},
        {"savetime2 1,%1,%2,%3,%4,$5", "[構文エラー] savedate2の第六引数は数字変数です。"},
    };
    for (const auto& [lines, expected] : cases) EXPECT_EQ(outcomeOf(lines), expected) << lines;
}

TEST(DataFiles, SaveTimeOfAMissingSlotSetsOnlyTheMonth) {
    // The destinations start at 9 so that an untouched variable can be told from one set to 0. A
    // script can thus recognise an empty slot by a month of 0.
    DataRun run("mov3 %1,9,9,9:mov %4,9:savetime 3,%1,%2,%3,%4:mov %6,9:mov %7,9:savetime2 3,%6,%7,%8,%9,%10");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.number(1), 0);
    EXPECT_EQ(run.number(2), 9);
    EXPECT_EQ(run.number(6), 9);  // the year stays; the month is the second destination
    EXPECT_EQ(run.number(7), 0);
}

TEST(DataFiles, SaveFileDescriptions) {
    // The description is the last quoted text, and its closing quote must stand directly before
    // the final star. In `a"old"b"new"*` that gives `new`, while `a"b"c*` has a byte in between
    // and gives nothing. An empty description is a valid result and differs from having none.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"binary\"chapter 1\"*", "chapter 1"},
        {"\"\"*", ""},
        {"a\"old\"b\"new\"*", "new"},
        {"\"text\"", std::nullopt},   // no '*' at the end
        {"*", std::nullopt},          // too short to hold quotes
        {"x*", std::nullopt},
        {"no quotes here*", std::nullopt},  // the search stops at the first byte
        {"\"x*", std::nullopt},           // no closing quote
        {"a\"b\"c*", std::nullopt},
    };
    for (const auto& [file, expected] : cases)
        EXPECT_EQ(saveFileDescription(platform::Bytes(file.begin(), file.end())), expected) << file;
    // A description that is too long is cut to 8190 bytes instead of being refused.
    std::string longText(9000, 'a');
    auto cut = saveFileDescription(bytesOf("\"" + longText + "\"*"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 8190u);
}

TEST(DataFiles, IniValues) {
    // The text holds the awkward forms on purpose: a key ahead of any section, spaces around names
    // and values, a key given twice, a line without an equals sign, and a section name in
    // Shift-JIS.
    const std::string ini =
        "; settings\r\n"
        "top=outside\r\n"
        "[Main]\r\n"
        "  Name = Quill \r\n"
        "name=second\r\n"
        "empty=\r\n"
        "novalue\r\n"
        "[Other ]\r\n"
        "key=other\r\n"
        "[\x83\x41]\r\n"
        "k=katakana\r\n";
    struct Case {
        std::string section, key;
        std::optional<std::string> value;
    };
    // Of two equal keys the first one wins, so `name` gives `Quill`. An empty value is found, but
    // `novalue` is not. The bytes 83 41 and 83 61 are different Shift-JIS characters whose second
    // bytes look like `A` and `a`; ignoring case byte by byte would take them for the same
    // section.
    const Case cases[] = {
        {"main", "NAME", "Quill"},  {"MAIN", "name", "Quill"},      {"Main", "empty", ""},
        {"Main", "novalue", std::nullopt}, {"Main", "key", std::nullopt}, {"other", "key", "other"},
        {"", "top", std::nullopt},  {"\x83\x61", "k", std::nullopt},  {"\x83\x41", "K", "katakana"},
    };
    for (const auto& c : cases) EXPECT_EQ(iniValue(ini, c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(DataFiles, GetiniAndGetreg) {
    GameFolder folder;
    // The long value has 300 bytes so that the limit of `getini` shows: 255 of them arrive in $2.
    folder.write("Game.ini", "[s]\nk=v\nlong=" + std::string(300, 'z') + "\n");
    // A missing INI file or registry value gives an empty string and no error. $4 is filled first
    // to show that `getreg` overwrites it, and `$[2+2]` shows that its destination number may be
    // an expression.
    DataRun run("getini $1,\"game.ini\",\"S\",\"K\":getini $2,\"game.ini\",\"s\",\"long\":"
                "getini $3,\"none.ini\",\"s\",\"k\":mov $4,\"x\":getreg $[2+2],\"Software\\x\",\"v\"");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.text(1), "v");
    EXPECT_EQ(run.text(2), std::string(255, 'z'));
    EXPECT_EQ(run.text(3), "");
    EXPECT_EQ(run.text(4), "");
}

}  // namespace
