// Where LoadImageFile finds a picture and how each source is decoded: plain
// files by extension (PNG with and without masks, JPEG, SPB, BMP), QLA
// entries by compression kind, QL2 entries, and the not-found rules.
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "graphics/image_tag.h"
#include "image_test_support.h"
#include "resources/archive_writer.h"
#include "resources/lzss.h"
#include "resources/spb_encoder.h"
#include "test_folder.h"

namespace {

using archive_formats::Compression;
using archive_writer::PackedEntry;
using image_test::at;

using image_test::errorOf;

// Copies the whole string, zero bytes included, which binary picture data needs.
platform::Bytes bytesOf(const std::string& text) { return platform::Bytes(text.begin(), text.end()); }

// Each channel follows the position in its own way, so shifted, mirrored or swapped pixels no
// longer compare equal. Bgr lists blue first: (1,2) is blue 7, green 26, red 3.
Surface gradient(int width, int height) {
    return image_test::surface24(width, height, [](int x, int y) {
        return Bgr{std::uint8_t(x * 7), std::uint8_t(y * 13), std::uint8_t(x + y)};
    });
}

// Each test gets its own folder, engine state and surface, so archives and switches set by one
// test do not reach the next. Within a test the surface is shared, and a load meets whatever the
// previous one left in it.
class ImageSources : public ::testing::Test {
protected:
    TestFolder folder;
    EngineState s;
    Surface surface;

    void writeBytes(const std::string& name, const platform::Bytes& bytes) {
        folder.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Writing the archive is not enough: qlaMode must be on as well, so tests that use plain files
    // leave it untouched.
    void useQla(const std::vector<PackedEntry>& entries) {
        writeBytes("arc.qla", archive_writer::writeQla(entries, 0));
        s.archives.qlaMode = true;
    }
    // The archive is on disk before resetPerGame runs, and qlaMode stays as it was, unlike in
    // useQla.
    void useQl2(const std::vector<PackedEntry>& entries) {
        writeBytes("00.ql2", archive_writer::writeQl2(entries));
        s.archives.resetPerGame();
    }
    void load(std::string_view tag) { loadPicture(s, surface, tag); }
};

// UNPACKED 0: the stored size.
PackedEntry entry(std::string name, Compression compression, platform::Bytes data, size_t unpacked = 0) {
    // The size must be taken before the return statement: the braces are evaluated from left to
    // right, so data would already have been moved from when the last field is reached.
    const size_t size = unpacked ? unpacked : data.size();
    return {std::move(name), compression, std::move(data), static_cast<std::uint32_t>(size)};
}

TEST_F(ImageSources, PngWithoutAMaskDropsAlpha) {
    // The first pixel has alpha 0 and the second 255, yet both keep their full colours. PNG stores
    // red first, so 10,20,30 reads back as Bgr 30,20,10.
    std::vector<std::uint8_t> rgba = {10, 20, 30, 0, 40, 50, 60, 255};
    folder.write("p.png", image_test::rgbaPng(2, 1, rgba));
    load(":c;p.png");
    ASSERT_EQ(surface.image.width, 2);
    EXPECT_EQ(at(surface, 0, 0), (Bgr{30, 20, 10}));
    EXPECT_EQ(at(surface, 1, 0), (Bgr{60, 50, 40}));
}

TEST_F(ImageSources, PngInModeOneGetsAMaskBesideEachCell) {
    // Two cells of two columns; alpha 255, 0, 100, 30.
    std::vector<std::uint8_t> rgba = {1, 1, 1, 255, 2, 2, 2, 0, 3, 3, 3, 100, 4, 4, 4, 30};
    folder.write("p.png", image_test::rgbaPng(4, 1, rgba));
    load(":a/2;p.png");
    // The width doubles from 4 to 8 because each two-column cell gets a two-column mask, while
    // cellWidth counts the picture half only. The mask is 255 minus alpha: 255 gives 0, 0 gives
    // 255, 100 gives 155 and 30 gives 225.
    ASSERT_EQ(surface.image.width, 8);
    EXPECT_EQ(surface.cellWidth(), 2);
    const int expected[8] = {1, 2, 0, 255, 3, 4, 155, 225};  // picture, picture, mask, mask per slot
    for (int x = 0; x < 8; ++x) EXPECT_EQ(at(surface, x, 0).red, expected[x]) << x;
}

TEST_F(ImageSources, PlainFilesByExtension) {
    const Surface picture = gradient(5, 3);
    const auto spb = encodeSpb(5, 3, picture.image.bits);
    ASSERT_TRUE(spb);
    writeBytes("p.spb", *spb);
    folder.write("p.bmp", image_test::bmpFile(picture.image));
    // Stored in capitals and loaded as p2.bmp, so neither the file name nor the extension may
    // depend on letter case.
    folder.write("P2.BMP", image_test::bmpFile(picture.image));
    folder.write("p.jpeg", image_test::jpegOf(image_test::solid24(8, 8, {50, 100, 150})));
    for (const char* tag : {":c;p.spb", ":c;p.bmp", ":c;p2.bmp"}) {
        load(tag);
        EXPECT_EQ(surface.image.bits, picture.image.bits) << tag;
    }
    load(":c;p.jpeg");
    // JPEG is lossy, so a solid colour is compared within 3 steps per channel instead of exactly.
    EXPECT_TRUE(image_test::near(at(surface, 7, 7), {50, 100, 150}, 3));
}

TEST_F(ImageSources, QlaEntriesByCompressionKind) {
    const Surface picture = gradient(6, 4);
    const platform::Bytes bmp = encodeBmp(picture.image);
    const auto spb = encodeSpb(6, 4, picture.image.bits);
    // The first entry is called .bmp but holds SPB data: the compression kind picks the decoder,
    // not the name. For the compressed entries the unpacked size is that of the BMP, which the
    // packed data cannot tell.
    useQla({entry("bg\\spb.bmp", Compression::Spb, *spb, bmp.size()),
            entry("bg\\lzss.bmp", Compression::Lzss, lzss::encode(bmp), bmp.size()),
            entry("bg\\stored.bmp", Compression::Stored, bmp, bmp.size()),
            entry("bg\\p.jpg", Compression::Stored, bytesOf(image_test::jpegOf(picture)))});
    // The second name differs from its entry in both case and separator, and must still find it.
    for (const char* name : {"bg\\spb.bmp", "BG/LZSS.BMP"}) {
        load(name);
        EXPECT_EQ(surface.image.bits, picture.image.bits) << name;
    }
    load("bg\\p.jpg");
    EXPECT_TRUE(image_test::near(at(surface, 1, 1), at(picture, 1, 1), 8));
    // An entry stored without compression is accepted for a JPEG but refused for a BMP.
    const ScriptErrorRaised e = errorOf([&] { load("bg\\stored.bmp"); });
    EXPECT_EQ(e.message, "BMPが圧縮されていません");
}

TEST_F(ImageSources, AFolderFileWinsOverTheArchive) {
    // The two pictures share a name but differ in width, 2 in the archive and 3 in the folder, so
    // the width tells which one was loaded.
    useQla({entry("p.bmp", Compression::Lzss, lzss::encode(encodeBmp(gradient(2, 2).image)), 0)});
    folder.write("p.bmp", image_test::bmpFile(image_test::solid24(3, 3, {1, 2, 3}).image));
    load("p.bmp");
    EXPECT_EQ(surface.image.width, 3);
}

TEST_F(ImageSources, NamesTheArchivesLackFollowTheNotFoundRule) {
    // An archive without entries turns every name into a miss while QLA mode is on.
    useQla({});
    struct Case {
        const char* name;
        bool blank, noLoadError, jpegMode;
        const char* outcome;  // "blank", "empty", or the message
    };
    // The rules depend on the extension. With both switches on, gone.bmp still becomes a blank
    // picture while gone.jpg raises the load error, and an unknown extension under noLoadError
    // ends with no picture and no error.
    const Case cases[] = {
        {"gone.bmp", false, false, false, "QLAアーカイブからファイルgone.bmpがみつかりません"},
        {"gone.png", true, false, false, "blank"},
        {"gone.bmp", true, true, false, "blank"},
        {"gone.jpg", true, true, false, "ロード失敗!"},  // jpg: the switches come before the blank picture
        {"gone.jpg", true, false, false, "blank"},
        {"gone.bmp", false, true, false, "ロード失敗!"},
        {"gone.xyz", false, false, false, "ファイルgone.xyzを開けません。"},
        {"gone.xyz", false, true, false, "empty"},
    };
    for (const Case& c : cases) {
        s.images.missingImagesBlank = c.blank;
        s.images.noLoadError = c.noLoadError;
        // Without the reset a picture from an earlier row could be taken for this row's outcome.
        surface.reset();
        std::string outcome;
        try {
            load(c.name);
            // The blank picture is recognised by its width of 2.
            outcome = surface.hasImage() ? (surface.image.width == 2 ? "blank" : "picture") : "empty";
        } catch (const ScriptErrorRaised& e) {
            outcome = e.message;
        }
        EXPECT_EQ(outcome, c.outcome) << c.name << " blank " << c.blank << " noloaderror " << c.noLoadError;
    }
}

TEST_F(ImageSources, Ql2EntriesAndItsOwnRules) {
    const Surface picture = gradient(3, 2);
    // Here a stored BMP loads, although the same kind of entry is an error in a QLA archive.
    useQl2({entry("p.bmp", Compression::Stored, encodeBmp(picture.image), 0),
            entry("p.spb", Compression::Stored, *encodeSpb(3, 2, picture.image.bits), 0)});
    load("p.bmp");
    EXPECT_EQ(surface.image.bits, picture.image.bits);
    // The entry exists and its data is valid SPB, so the refusal comes from the format rule and
    // not from a failed search.
    ScriptErrorRaised e = errorOf([&] { load("p.spb"); });
    EXPECT_EQ(e.message, "QL2形式はBMP,JPEG,PNG以外には対応していません。");
    e = errorOf([&] { load("gone.bmp"); });
    // A miss in QL2 gives the same message as in QLA, with QLA in its text.
    EXPECT_EQ(e.message, "QLAアーカイブからファイルgone.bmpがみつかりません");
}

}  // namespace
