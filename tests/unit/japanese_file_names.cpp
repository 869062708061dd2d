// Japanese names as the script asks for them and as a game folder holds
// them: fileexist, readfile, csvread, bg, effect masks and mouse cursors find
// a file, or not, exactly where a Windows file system would, whether the names on disk are the Shift-JIS
// bytes or their UTF-8 spelling, and whether the file is plain or in a QLA
// archive (whose folder, named by `qladir`, is itself such a name).
//
// The names are chosen for their second bytes: 表 (0x95 0x5C) and ソ
// (0x83 0x5C) end in the byte of '\', ア (0x83 0x41) and ヂ (0x83 0x61)
// differ only in a second byte that looks like a letter of another case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "resources/archive_writer.h"
#include "resources/lzss.h"
#include "scene_test_support.h"

namespace {

using archive_formats::Compression;
using archive_writer::PackedEntry;
using image_test::at;
using scene_test::SceneRun;

enum class Spelling { Sjis, Utf8 };
enum class Source { Plain, Qla };

// One file of the game: NAME.Bmp (a picture of one colour), NAME.Txt
// (holding TEXT) and NAME.Cur, with '/' between folders.  The mixed-case extensions are
// asked for in lower case.
struct GameFile {
    const char* name;  // UTF-8
    Bgr colour;
    const char* text;
};

const GameFile kFiles[] = {
    {"表", {0, 0, 200}, "hyou"},
    {"ソ/a", {0, 200, 0}, "so-a"},
    {"ア", {200, 0, 0}, "a"},
    {"ヂ", {200, 200, 0}, "di"},
    {"only/ヂ", {0, 200, 200}, "only-di"},
    {"表Dir/ソFolder/Pic", {90, 90, 90}, "deep"},
};

// A request (UTF-8, as the script writes it, without the extension) and the
// text of the file it must find; nullptr: found nowhere.
struct Request {
    const char* name;
    const char* finds;
};

const Request kRequests[] = {
    {"表", "hyou"},
    {"ソ\\a", "so-a"},
    {"ソ/A", "so-a"},
    {"ア", "a"},
    {"ヂ", "di"},
    {"only\\ア", nullptr},  // beside ヂ only: the second bytes differ
    {"ONLY/ヂ", "only-di"},
    {"表dir\\ソfolder\\pic", "deep"},
    {"表DIR/ソFOLDER/PIC", "deep"},
    {"ソa", nullptr},
};

std::string sjis(const std::string& utf8) { return platform::utf8ToSjis(utf8); }

platform::Bytes bytesOf(const std::string& text) { return platform::Bytes(text.begin(), text.end()); }

std::string lowerAscii(std::string utf8) {
    for (char& c : utf8)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return utf8;
}

// Archive tables hold names in lower case with '\' between folders.
std::string entryName(const std::string& utf8) {
    std::string name = lowerAscii(utf8);
    for (char& c : name)
        if (c == '/') c = '\\';
    return sjis(name);
}

// A 2 x 2 cursor, the same for every name.
const std::string kCursor(
    "\x00\x00\x02\x00\x01\x00"
    "\x02\x02\x02\x00\x01\x00\x00\x00\x40\x00\x00\x00\x16\x00\x00\x00"
    "\x28\x00\x00\x00\x02\x00\x00\x00\x04\x00\x00\x00\x01\x00\x01\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\xff\xff\xff\x00"
    "\x80\x00\x00\x00\x40\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00",
    86);

std::string pictureOf(Bgr colour) { return image_test::bmpFile(image_test::solid24(4, 4, colour).image); }

std::vector<PackedEntry> archiveEntries() {
    std::vector<PackedEntry> entries;
    for (const GameFile& f : kFiles) {
        const platform::Bytes picture = bytesOf(pictureOf(f.colour));
        const platform::Bytes text = bytesOf(f.text);
        entries.push_back({entryName(std::string(f.name) + ".bmp"), Compression::Lzss, lzss::encode(picture),
                           static_cast<std::uint32_t>(picture.size())});
        entries.push_back({entryName(std::string(f.name) + ".txt"), Compression::Stored, text,
                           static_cast<std::uint32_t>(text.size())});
        entries.push_back({entryName(std::string(f.name) + ".cur"), Compression::Stored, bytesOf(kCursor),
                           static_cast<std::uint32_t>(kCursor.size())});
    }
    return entries;
}

// The QLA archives live in the folder ソ, named by `qladir` with a trailing '\'.
const char* kArchiveFolder = "ソ";

std::string onDisk(Spelling spelling, const std::string& utf8) {
    return spelling == Spelling::Sjis ? sjis(utf8) : utf8;
}

void fillGameFolder(SceneRun& game, Spelling spelling, Source source) {
    switch (source) {
        case Source::Plain:
            for (const GameFile& f : kFiles) {
                game.folder.write(onDisk(spelling, std::string(f.name) + ".Bmp"), pictureOf(f.colour));
                game.folder.write(onDisk(spelling, std::string(f.name) + ".Txt"), f.text);
                game.folder.write(onDisk(spelling, std::string(f.name) + ".Cur"), kCursor);
            }
            break;
        case Source::Qla: {
            auto bytes = archive_writer::writeQla(archiveEntries(), 0);
            game.folder.write(onDisk(spelling, std::string(kArchiveFolder) + "/ARC.QLA"),
                              std::string(bytes.begin(), bytes.end()));
            break;
        }
    }
}

std::string definitionsFor(Source source) {
    return source == Source::Qla ? sjis(std::string("qla\nqladir \"") + kArchiveFolder + "\\\"\n") : "";
}

const std::string kNotFound = "(not found)";
const std::string kFound = "(found)";  // by a consumer that cannot tell which file

// The text of the file whose picture shows at the centre of the screen.
std::string textOfPictureShown(SceneRun& game) {
    const Bgr shown = at(game.display(), 320, 240);
    for (const GameFile& f : kFiles)
        if (f.colour == shown) return f.text;
    return "(no picture)";
}

// One consumer of script-named files: the lines that ask for FILE (Shift-JIS,
// with its extension) and what the run answered.
struct Consumer {
    const char* what;
    const char* extension;
    const char* definitions;
    std::string (*lines)(const std::string& file);
    std::string (*answer)(SceneRun& game, const std::string& errorMessage);
};

const Consumer kConsumers[] = {
    {"fileexist", ".bmp", "", [](const std::string& f) { return "fileexist %0,\"" + f + "\""; },
     [](SceneRun& game, const std::string&) { return game.s->variables.numbers[0] ? kFound : kNotFound; }},
    {"readfile", ".txt", "", [](const std::string& f) { return "readfile $0,\"" + f + "\""; },
     [](SceneRun& game, const std::string&) {
         const std::string& text = game.s->variables.strings[0];
         return text.empty() ? kNotFound : text;
     }},
    {"csvread", ".txt", "", [](const std::string& f) { return "csvopen \"" + f + "\",\"r\"\ncsvread $0\ncsvclose"; },
     [](SceneRun& game, const std::string& error) {
         return error == "csvファイルが開けません。" ? kNotFound : game.s->variables.strings[0];
     }},
    {"bg", ".bmp", "", [](const std::string& f) { return "bg \"" + f + "\",1"; },
     [](SceneRun& game, const std::string& error) {
         // "ファイル%sを開けません。", or in QLA mode "QLAアーカイブからファイル%sがみつかりません"
         return error.find("ファイル") != std::string::npos ? kNotFound : textOfPictureShown(game);
     }},
    {"effect mask", ".bmp", "noloaderror\n",  // a missing mask: the effect is instant
     [](const std::string& f) { return "print 18,300,\"" + f + "\""; },
     [](SceneRun& game, const std::string&) { return game.now() == 0 ? kNotFound : kFound; }},
    {"mousecursor", ".cur", "", [](const std::string& f) { return "mousecursor \"" + f + "\""; },
     [](SceneRun&, const std::string& error) {
         return error == "カーソルファイルが見つかりません。" ? kNotFound : kFound;
     }},
};

std::string expectedAnswer(const Consumer& consumer, const Request& r) {
    if (!r.finds) return kNotFound;
    const std::string what = consumer.what;
    return what == "fileexist" || what == "effect mask" || what == "mousecursor" ? kFound : r.finds;
}

std::string answerOf(const Consumer& consumer, Spelling spelling, Source source, const Request& r) {
    const std::string file = sjis(std::string(r.name) + consumer.extension);
    SceneRun game(consumer.lines(file), definitionsFor(source) + consumer.definitions);
    fillGameFolder(game, spelling, source);
    auto error = game.play();
    const std::string answer = consumer.answer(game, error ? error->message : "");
    if (error && answer != kNotFound) return describe(error);
    return answer;
}

TEST(JapaneseFileNames, EveryConsumerFindsWhatAWindowsFileSystemWould) {
    for (Spelling spelling : {Spelling::Sjis, Spelling::Utf8})
        for (Source source : {Source::Plain, Source::Qla})
            for (const Consumer& consumer : kConsumers)
                for (const Request& r : kRequests)
                    EXPECT_EQ(answerOf(consumer, spelling, source, r), expectedAnswer(consumer, r))
                        << consumer.what << ", " << (spelling == Spelling::Sjis ? "Shift-JIS" : "UTF-8")
                        << " names, " << (source == Source::Plain ? "plain" : "qla") << ", request " << r.name;
}

}  // namespace
