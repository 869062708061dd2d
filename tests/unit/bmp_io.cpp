// BMP reading and writing: palette counts and biClrUsed, the pixels right
// behind the palette (bfOffBits ignored), compressed files, top-down and
// longer headers, and untrusted sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "graphics/bmp.h"
#include "image_test_support.h"
#include "test_folder.h"

namespace {

// Low byte first, as the format stores its numbers: 0x0102 becomes 02 01. put32 builds on this by
// writing the low half before the high half.
void put16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void put32(std::string& s, std::uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// The defaults describe an uncompressed 2 x 2 picture of 24 bits whose pixels start at 14 + 40 =
// 54. Each test changes just the fields it is about.
struct Header {
    std::int32_t width = 2, height = 2;
    int bits = 24;
    std::uint32_t compression = 0, clrUsed = 0, headerSize = 40, offBits = 54;
};

// The two headers as a writer of the format would put them.
std::string headers(const Header& h) {
    std::string s = "BM";
    // The file size and the reserved fields stay zero, so the tests that load these files also
    // show that the reader gets by without a correct file size.
    put32(s, 0);
    put32(s, 0);
    put32(s, h.offBits);
    put32(s, h.headerSize);
    put32(s, static_cast<std::uint32_t>(h.width));
    // A negative height keeps its bit pattern through the cast: -2 is written as FE FF FF FF.
    put32(s, static_cast<std::uint32_t>(h.height));
    put16(s, 1);
    put16(s, static_cast<unsigned>(h.bits));
    put32(s, h.compression);
    for (int i = 0; i < 3; ++i) put32(s, 0);
    put32(s, h.clrUsed);
    put32(s, 0);
    // Pads the header with zeros up to its declared size. The clamp keeps absurd sizes harmless to
    // the test itself: 12 still yields 40 bytes, and 0xFFFFFFF0 yields 124 rather than a string of
    // 4 GB.
    s.resize(14 + std::clamp<std::uint32_t>(h.headerSize, 40, 124), '\0');
    return s;
}

// The return value is dropped, so callers look at hasImage() to learn whether the load worked.
DibImage readMemory(const std::string& bytes) {
    DibImage image;
    readBmpMemory(image, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return image;
}

TEST(BmpReader, TwentyFourBitPixelsFollowTheHeaders) {
    std::string file = headers({});
    // The length is given because the literal holds zero bytes, which would otherwise cut it
    // short. A row is 6 colour bytes and 2 of padding, and the comparison below covers the padding
    // as well.
    const std::string pixels("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0a\x0b\x0c\0\0", 16);
    file += pixels;
    DibImage image = readMemory(file);
    ASSERT_TRUE(image.hasImage());
    EXPECT_EQ(image.bitCount, 24);
    EXPECT_EQ(std::string(image.bits.begin(), image.bits.end()), pixels);
    EXPECT_EQ(readPixel(image, 0, 1), (Bgr{1, 2, 3}));  // the first stored row is the bottom one
}

TEST(BmpReader, PaletteEntriesComeFromClrUsedCappedAtTheDepth) {
    struct Case {
        int bits;
        std::uint32_t clrUsed;
        size_t entriesRead;
    };
    // Zero means the full palette of the depth, and 300 is cut to the 256 entries that 8 bits can
    // address. Smaller counts are taken as they are.
    const Case cases[] = {{8, 0, 256}, {8, 16, 16}, {8, 300, 256}, {4, 0, 16}, {1, 0, 2}, {4, 3, 3}};
    for (const Case& c : cases) {
        Header h;
        h.bits = c.bits;
        h.width = 4;
        h.height = 1;
        h.clrUsed = c.clrUsed;
        std::string file = headers(h);
        // The blue byte of an entry equals its index, so the last entry read can be recognised by
        // its colour.
        for (size_t i = 0; i < c.entriesRead; ++i) file += std::string{char(i), char(i + 1), char(i + 2), 0};
        // Four pixels fill one padded row of 4 bytes at all three depths. A reader that took 256
        // entries where clrUsed says 16 would swallow this row, and bits[0] would not be 1.
        file += "\x01\x01\x01\x01";  // the pixel row, right behind the entries read
        DibImage image = readMemory(file);
        ASSERT_TRUE(image.hasImage()) << c.bits << "/" << c.clrUsed;
        // In memory the palette has the full size for the depth, however few entries the file
        // holds; the ones not read keep their default value, as checked below.
        EXPECT_EQ(image.palette.size(), static_cast<size_t>(paletteCountFor(c.bits)));
        EXPECT_EQ(image.palette[c.entriesRead - 1].blue, std::uint8_t(c.entriesRead - 1));
        EXPECT_EQ(image.bits[0], 1) << c.bits << "/" << c.clrUsed;
        if (c.entriesRead < image.palette.size()) {
            EXPECT_EQ(image.palette[c.entriesRead], PaletteEntry{});
        }
    }
}

TEST(BmpReader, GapBytesBeforeBfOffBitsAreReadAsPixels) {
    Header h;
    h.width = 1;
    h.height = 1;
    // 58 points 4 bytes past the headers, yet the pixel must come from byte 54. A reader that
    // followed the offset would return 1, 2, 3.
    h.offBits = 58;
    std::string file = headers(h) + "\x0a\x0b\x0c\x0d" + "\x01\x02\x03\x00";
    DibImage image = readMemory(file);
    EXPECT_EQ(readPixel(image, 0, 0), (Bgr{0x0a, 0x0b, 0x0c}));
}

TEST(BmpReader, CompressedFilesGetABlackBitmap) {
    Header h;
    h.bits = 8;
    h.compression = 1;
    // 1024 bytes stand for 256 palette entries, and 8 bytes for two padded rows. The load still
    // succeeds, but the 0x22 bytes must not reach the bitmap.
    std::string file = headers(h) + std::string(1024, '\x55') + std::string(8, '\x22');
    DibImage image = readMemory(file);
    ASSERT_TRUE(image.hasImage());
    EXPECT_EQ(image.bits, std::vector<std::uint8_t>(8, 0));
}

TEST(BmpReader, TopDownFilesAreTurnedIntoTheBottomUpLayout) {
    Header h;
    h.width = 1;
    // A negative height means that the top row is stored first. After loading, both the image and
    // its info header carry the positive height, so later code has one layout to deal with.
    h.height = -2;
    std::string file = headers(h) + std::string("\x01\x02\x03\0", 4) + std::string("\x04\x05\x06\0", 4);
    DibImage image = readMemory(file);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(readPixel(image, 0, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(readPixel(image, 0, 1), (Bgr{4, 5, 6}));
    EXPECT_EQ(image.infoHeader.height, 2);
}

TEST(BmpReader, LongerHeadersPutThePaletteAfterTheWholeHeader) {
    Header h;
    h.bits = 8;
    h.width = 1;
    h.height = 1;
    h.clrUsed = 1;
    // The palette starts at 14 + 124 = 138. A reader that assumed 40 header bytes would take the
    // zero padding at 54 as the entry and return black.
    h.headerSize = 124;
    std::string file = headers(h) + std::string("\x09\x08\x07\0", 4) + std::string(4, '\0');
    DibImage image = readMemory(file);
    ASSERT_TRUE(image.hasImage());
    EXPECT_EQ(readPixel(image, 0, 0), (Bgr{9, 8, 7}));
}

TEST(BmpReader, ShortPixelDataLeavesTheRestBlack) {
    // The picture needs 16 bytes and gets 3, enough for the first pixel of the bottom row. Missing
    // pixel data is no load failure.
    std::string file = headers({}) + "\x01\x02\x03";
    DibImage image = readMemory(file);
    ASSERT_TRUE(image.hasImage());
    EXPECT_EQ(readPixel(image, 0, 1), (Bgr{1, 2, 3}));
    EXPECT_EQ(readPixel(image, 0, 0), (Bgr{0, 0, 0}));
}

TEST(BmpReader, NonsenseHeadersAreLoadFailures) {
    auto withHeader = [](auto change) {
        Header h;
        change(h);
        // Short pixel data alone does not fail a load, so these cases have to be refused because
        // of their headers. Among them, INT32_MIN has no positive counterpart in 32 bits, and
        // 16000 x 16000 at 24 bits would need 768 million bytes.
        return headers(h) + std::string(64, '\0');
    };
    const std::string cases[] = {
        std::string("BM", 2),
        headers({}).substr(0, 40),
        withHeader([](Header& h) { h.width = 0; }),
        withHeader([](Header& h) { h.width = -3; }),
        withHeader([](Header& h) { h.height = 0; }),
        withHeader([](Header& h) { h.height = INT32_MIN; }),
        withHeader([](Header& h) { h.width = 100000; }),
        withHeader([](Header& h) { h.width = 16000, h.height = 16000; }),
        withHeader([](Header& h) { h.bits = 3; }),
        withHeader([](Header& h) { h.headerSize = 12; }),
        withHeader([](Header& h) { h.headerSize = 0xFFFFFFF0u; }),
    };
    for (const std::string& file : cases) {
        DibImage image;
        // Starting with a picture shows that a refused header clears the image instead of leaving
        // the old one.
        image.create(1, 1, 24);
        EXPECT_FALSE(readBmpMemory(image, reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
        EXPECT_FALSE(image.hasImage());  // the old picture is gone too
    }
}

// Unlike a bad header, a file that can't be opened must not touch the image the caller already
// has.
TEST(BmpReader, AMissingFileLeavesTheImageAlone) {
    TestFolder folder;
    DibImage image;
    image.create(1, 1, 24);
    EXPECT_FALSE(readBmpFile(image, "missing.bmp"));
    EXPECT_TRUE(image.hasImage());
}

TEST(BmpReader, AtAnOffsetReadsTheEmbeddedFile) {
    TestFolder folder;
    Surface s = image_test::solid24(2, 2, {4, 5, 6});
    // "prefix" is 6 bytes long, which is the offset passed to readBmpAt below.
    folder.write("pack.bin", "prefix" + image_test::bmpFile(s.image));
    DibImage image;
    ASSERT_TRUE(readBmpAt(image, folder.path() / "pack.bin", 6));
    EXPECT_EQ(image.bits, s.image.bits);
}

TEST(BmpWriter, HeadersFollowTheFormatRules) {
    DibImage image;
    image.create(3, 2, 24);
    writePixel(image, 0, 0, {1, 2, 3});
    const auto bytes = encodeBmp(image);
    // A row of 3 pixels takes 9 bytes, padded to 12, so two rows make the 24 bytes after the
    // headers.
    ASSERT_EQ(bytes.size(), 54u + 24);
    // memcpy allows reads at offsets that are not multiples of 4, such as 2 and 10. The values
    // match the file's byte order on a little-endian machine.
    auto u32 = [&](size_t at) { std::uint32_t v; std::memcpy(&v, bytes.data() + at, 4); return v; };
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(u32(2), 78u);      // bfSize
    EXPECT_EQ(u32(10), 54u);     // bfOffBits
    EXPECT_EQ(u32(14), 40u);     // biSize
    EXPECT_EQ(u32(30), 0u);      // no compression
    EXPECT_EQ(u32(34), 0u);      // biSizeImage
    EXPECT_EQ(u32(46), 0u);      // biClrUsed
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.end()), image.bits);
}

TEST(BmpWriter, PalettedImagesRoundTrip) {
    struct Case {
        int bits;
        std::uint32_t clrUsed;
        std::uint32_t offBits;
    };
    // The pixel offset follows the number of entries written, at 4 bytes each: 16 entries take 64
    // bytes and 2 take 8. A clrUsed of zero writes the full palette.
    const Case cases[] = {{8, 0, 54 + 1024}, {8, 16, 54 + 64}, {4, 0, 54 + 64}, {1, 0, 54 + 8}};
    for (const Case& c : cases) {
        DibImage image;
        image.create(5, 3, c.bits);
        image.infoHeader.clrUsed = c.clrUsed;
        for (size_t i = 0; i < image.palette.size(); ++i) image.palette[i] = {std::uint8_t(i), 1, 2, 0};
        // At 8 bits this is index 129, beyond the 16 entries written in the second case. Pixel
        // bytes must pass through unchanged whatever the palette holds.
        image.bits[0] = 0x81;
        const auto bytes = encodeBmp(image);
        std::uint32_t offBits;
        std::memcpy(&offBits, bytes.data() + 10, 4);
        EXPECT_EQ(offBits, c.offBits);
        DibImage back;
        ASSERT_TRUE(readBmpMemory(back, bytes.data(), bytes.size()));
        EXPECT_EQ(back.bits, image.bits);
        // Entries past clrUsed are not in the file, so the comparison stops at the written ones.
        const size_t written = c.clrUsed ? c.clrUsed : image.palette.size();
        EXPECT_TRUE(std::equal(image.palette.begin(), image.palette.begin() + written, back.palette.begin()));
    }
}

}  // namespace
