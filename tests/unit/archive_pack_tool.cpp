// The packing tool's round trips: what quillorn-pack writes, the
// interpreter's own lookup reads back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "archive_test_folder.h"
#include "engine/script_keys.h"
#include "graphics/spb_decoder.h"
#include "resources/archive_set.h"
#include "resources/resource_lookup.h"

namespace {

// Runs the packing tool as a separate process and checks its results from outside. Fixture fills
// an input folder with pictures, a sound and a text, toolArgs builds a command line for it, and
// runTool returns the exit status and the printed text. The archives are then opened with the
// interpreter's lookup, or given back to the tool for listing and extracting, and compared with
// the input bytes. Tests check the status before they use an output file where a failed run would
// make the later checks meaningless.
struct ToolResult {
    int status;
    std::string output;
};

// Sends the command through the shell and collects normal and error output together, so a failed
// test can show the tool's message. The arguments are passed on unquoted, so callers put paths in
// quotes themselves. The status is -1 if the command could not be started or did not exit by
// itself.
ToolResult runTool(const std::string& arguments) {
    std::string command = std::string("'") + QUILLORN_PACK + "' " + arguments + " 2>&1";
    ToolResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // The output has been read to its end by now. Closing the pipe earlier could cut the tool off
    // while it is still writing.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Appends the low byte first: the value 54 in 4 bytes becomes 36 00 00 00. At most 4 bytes make
// sense, as the value has 32 bits.
void putLe(platform::Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Rows are padded to a multiple of 4 bytes. For 37 pixels of 24 bits: 888 + 31 = 919, divided by
// 32 is 28, times 4 is 112, which is 111 bytes of pixels and one of padding.
size_t strideOf(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// A BMP with flat areas, gradients and noise; BITS 24 or 8 (grey palette).
platform::Bytes makeBmp(int width, int height, int bits) {
    const int paletteEntries = bits == 8 ? 256 : 0;
    const size_t stride = strideOf(width, bits);
    platform::Bytes out = {'B', 'M'};
    // The whole file size: headers, palette and rows. The 37 by 21 picture gives 54 + 112 * 21 =
    // 2406, the 16 by 8 palette one 54 + 1024 + 16 * 8 = 1206.
    putLe(out, static_cast<std::uint32_t>(54 + 4 * paletteEntries + stride * height), 4);
    putLe(out, 0, 4);
    putLe(out, static_cast<std::uint32_t>(54 + 4 * paletteEntries), 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<std::uint32_t>(width), 4);
    // A positive height means that rows are stored from the bottom up, so y = 0 below is the
    // lowest row.
    putLe(out, static_cast<std::uint32_t>(height), 4);
    putLe(out, 1, 2);
    putLe(out, static_cast<std::uint32_t>(bits), 2);
    for (int i = 0; i < 6; ++i) putLe(out, 0, 4);
    // The factor copies i into blue, green and red and leaves the fourth byte 0, so index 255 is
    // white.
    for (int i = 0; i < paletteEntries; ++i) putLe(out, static_cast<std::uint32_t>(i * 0x010101), 4);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(static_cast<unsigned>(width));
    for (int y = 0; y < height; ++y) {
        // The row starts as zeros and the loop fills only the pixel bytes, so the padding stays 0.
        // That matters because pixels are later compared with padding included.
        platform::Bytes row(stride, 0);
        for (size_t x = 0; x < static_cast<size_t>(width) * bits / 8; ++x)
            row[x] = static_cast<std::uint8_t>(y < height / 2 ? 90 : x + y + (random() & 7));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The pixel rows of a 24-bit BMP as makeBmp writes it.
platform::Bytes pixelsOf(const platform::Bytes& bmp) { return platform::Bytes(bmp.begin() + 54, bmp.end()); }

// The inputs differ on purpose: a 24-bit picture that SPB can hold, a palette picture that it
// cannot, a repetitive sound that LZSS shortens well, and a name outside ASCII. The capital in
// "Room.bmp" shows whether the tool folds names when it packs.
struct Fixture {
    GameFolder game;
    platform::Bytes picture = makeBmp(37, 21, 24);
    platform::Bytes palettePicture = makeBmp(16, 8, 8);
    std::string sound = std::string(5000, 's') + "end";

    Fixture() {
        game.write("in/bg/Room.bmp", picture);
        game.write("in/bg/grey.bmp", palettePicture);
        game.write("in/se/hit.wav", sound);
        game.write("in/\xE8\x83\x8C\xE6\x99\xAF.txt", "haikei");  // 背景.txt in UTF-8
    }
};

// The root equals the input folder, so stored names begin with "bg\" or "se\" rather than with
// "in\".
std::string toolArgs(const Fixture& f, const std::string& command, const std::string& archive,
                     const std::string& options = "") {
    return command + " '" + (f.game.path() / archive).string() + "' --root '" + (f.game.path() / "in").string() +
           "' " + options + " '" + (f.game.path() / "in").string() + "'";
}

// Asks with capitals and a forward slash, so the lookup must fold the request. An SPB entry comes
// back packed and is decoded here before its rows are compared; for the other kinds the bytes must
// equal the whole BMP file.
void checkPicture(const ArchiveState& archives, const Fixture& f, Compression expected) {
    auto read = readResource(archives, "BG/ROOM.BMP");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->location.compression, expected);
    if (expected == Compression::Spb) {
        auto decoded = decodeSpb(read->bytes.data(), read->bytes.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 37);
        EXPECT_EQ(decoded->pixels, pixelsOf(f.picture));
    } else {
        EXPECT_EQ(read->bytes, f.picture);
    }
}

TEST(PackTool, QlaRoundTripForEveryLeadingCountAndCompression) {
    struct Case {
        const char* compress;
        Compression picture;
        Compression sound;
    };
    // With "auto" only the 24-bit picture is packed, as SPB, and the sound stays stored although
    // it would shrink.
    const Case cases[] = {{"0", Compression::Stored, Compression::Stored},
                          {"2", Compression::Lzss, Compression::Lzss},
                          {"auto", Compression::Spb, Compression::Stored}};
    Fixture f;
    // Four leading counts times three settings write the same arc.qla over again, and each version
    // is read by scan and by index.
    for (int leading = 0; leading <= 3; ++leading)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("leading ") + std::to_string(leading) + " compress " + c.compress);
            auto result = runTool(toolArgs(f, "create-qla", "arc.qla",
                                           "--leading " + std::to_string(leading) + " --compress " + c.compress));
            ASSERT_EQ(result.status, 0) << result.output;
            for (bool indexed : {false, true}) {
                ArchiveState archives;
                archives.qlaMode = true;
                // Bit 0 of the count is the one-byte skip and bit 1 the two-byte skip: 2 sets only
                // the second flag, 3 sets both. They must be set before the reset, which builds
                // the index with them.
                archives.headerSkip1 = leading & 1;
                archives.headerSkip2 = leading & 2;
                if (indexed) archives.resetPerGame();
                checkPicture(archives, f, c.picture);
                auto sound = readResource(archives, "se\\hit.wav");
                ASSERT_TRUE(sound);
                EXPECT_EQ(sound->location.compression, c.sound);
                EXPECT_EQ(std::string(sound->bytes.begin(), sound->bytes.end()), f.sound);
                EXPECT_TRUE(readResource(archives, "\x94\x77\x8C\x69.txt"));  // 背景.txt in Shift-JIS
                auto grey = readResource(archives, "bg\\grey.bmp");
                ASSERT_TRUE(grey);
                EXPECT_EQ(grey->bytes, f.palettePicture);  // SPB cannot hold a palette picture
            }
        }
}

TEST(PackTool, SpbOnRequestAndRefusedForOtherFiles) {
    Fixture f;
    // Separate folders are needed because "in" mixes both sorts of file, and one that cannot be
    // packed as SPB makes the run fail.
    f.game.write("in2/only.bmp", f.picture);
    f.game.write("in3/x.wav", "not a picture");
    auto make = [&](const char* folder) {
        return runTool("create-qla '" + (f.game.path() / "arc.qla").string() + "' --compress 1 --root '" +
                       (f.game.path() / folder).string() + "' '" + (f.game.path() / folder).string() + "'");
    };
    EXPECT_EQ(make("in2").status, 0);
    EXPECT_EQ(make("in3").status, 1);
}

TEST(PackTool, Ql2AndExternalArchivesRoundTrip) {
    Fixture f;
    ASSERT_EQ(runTool(toolArgs(f, "create-ql2", "00.ql2")).status, 0);
    ASSERT_EQ(runTool(toolArgs(f, "create-arc", "data.arc")).status, 0);
    ArchiveState archives;
    // qlaMode is off, so the picture can only come from 00.ql2.
    archives.resetPerGame();
    ASSERT_TRUE(archives.ql2Mode);
    auto room = readResource(archives, "bg\\room.bmp");
    ASSERT_TRUE(room);
    EXPECT_EQ(room->location.kind, ResourceLocation::Kind::Ql2Entry);
    EXPECT_EQ(room->bytes, f.picture);

    ArchiveState external;
    // The archive's file name and a DLL name, separated by a bar. No reset is needed for this
    // lookup.
    external.externalArchives = {"data.arc|qlunarc.dll"};
    auto path = extractResource(external, "SE/HIT.WAV");
    ASSERT_TRUE(path);
    EXPECT_EQ(readWhole(*path), f.sound);
    // extractResource leaves a real file behind and returns its path, so the caller has to delete
    // it.
    platform::removeFile(*path);
}

TEST(PackTool, ListAndExtract) {
    Fixture f;
    // No --compress is given, and the kinds listed below, 1 for the picture and 0 for the sound,
    // match what "auto" chose in the round trip. Listing and extracting need the same --leading as
    // packing.
    ASSERT_EQ(runTool(toolArgs(f, "create-qla", "arc.qla", "--leading 3")).status, 0);
    auto listing = runTool("list '" + (f.game.path() / "arc.qla").string() + "' --leading 3");
    EXPECT_EQ(listing.status, 0);
    EXPECT_NE(listing.output.find("bg\\room.bmp\t1\t"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("se\\hit.wav\t0\t"), std::string::npos) << listing.output;
    // The name is stored in Shift-JIS and must be turned back into UTF-8 for printing.
    EXPECT_NE(listing.output.find("\xE8\x83\x8C\xE6\x99\xAF.txt"), std::string::npos) << listing.output;

    auto out = f.game.path() / "out";
    ASSERT_EQ(runTool("extract '" + (f.game.path() / "arc.qla").string() + "' '" + out.string() + "' --leading 3")
                  .status,
              0);
    EXPECT_EQ(readWhole(out / "se" / "hit.wav"), f.sound);
    EXPECT_EQ(readWhole(out / "bg" / "grey.bmp"), std::string(f.palettePicture.begin(), f.palettePicture.end()));
    auto room = platform::readFile(out / "bg" / "room.bmp");  // unpacked from SPB
    ASSERT_TRUE(room);
    // The BMP file is written anew from the decoded picture, so only the rows after its 54 header
    // bytes are compared.
    EXPECT_EQ(pixelsOf(*room), pixelsOf(f.picture));
    EXPECT_EQ(readWhole(out / "\xE8\x83\x8C\xE6\x99\xAF.txt"), "haikei");
}

TEST(PackTool, ExtractNeverWritesOutsideItsFolder) {
    GameFolder game;
    // Seen from the output folder "o", this name climbs two levels and would land beside the game
    // folder. The last check covers a climb of one level, and the run as a whole has to report
    // failure.
    game.write("evil.qla", archive_writer::writeQla({storedEntry("..\\..\\evil.txt", "x")}, 0));
    auto result = runTool("extract '" + (game.path() / "evil.qla").string() + "' '" + (game.path() / "o").string() + "'");
    EXPECT_NE(result.status, 0);
    EXPECT_FALSE(std::filesystem::exists(game.path().parent_path() / "evil.txt"));
    EXPECT_FALSE(std::filesystem::exists(game.path() / "evil.txt"));
}

TEST(PackTool, ScrambleWithTheProgramsKeys) {
    GameFolder game;
    const std::string script = "*define\ngame\n*start\nend\n";
    game.write("0.txt", script);
    struct Case {
        const char* file;
        unsigned char key;
    };
    // The command line names no key, so the tool has to choose it by the file's extension, both
    // for scrambling and for the way back.
    for (Case c : {Case{"qscript.zat", kScrambleKeyZat}, Case{"qscript.dat", kScrambleKeyDat}}) {
        auto scrambled = game.path() / c.file;
        ASSERT_EQ(runTool("scramble '" + (game.path() / "0.txt").string() + "' '" + scrambled.string() + "'").status, 0);
        auto bytes = platform::readFile(scrambled);
        ASSERT_TRUE(bytes);
        // Each byte is combined with the same key by XOR, so the length stays equal and applying
        // the key again restores the text.
        ASSERT_EQ(bytes->size(), script.size());
        for (size_t i = 0; i < script.size(); ++i)
            EXPECT_EQ((*bytes)[i], static_cast<unsigned char>(script[i]) ^ c.key) << c.file << " byte " << i;
        auto back = game.path() / "back.txt";
        ASSERT_EQ(runTool("unscramble '" + scrambled.string() + "' '" + back.string() + "'").status, 0);
        EXPECT_EQ(readWhole(back), script);
        platform::removeFile(scrambled);
    }
}

TEST(PackTool, UsageErrors) {
    // In order: no command, an unknown one, a leading count above 3, a missing archive name, an
    // output extension that has no key, and an unknown compression.
    const char* bad[] = {"", "frobnicate", "create-qla x.qla --leading 4 y", "list", "scramble a.txt b.bin",
                         "create-qla x.qla --compress 9 y"};
    for (const char* arguments : bad) EXPECT_NE(runTool(arguments).status, 0) << arguments;
    auto help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"create-qla", "create-ql2", "create-arc", "list", "extract", "scramble", "unscramble",
                             "--leading", "--compress"})
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
}

}  // namespace
