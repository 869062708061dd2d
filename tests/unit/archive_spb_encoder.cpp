/*
 * Checks that pictures packed with encodeSpb come back byte for byte from decodeSpb, that flat
 * data packs small, and that sizes the encoder can't describe are refused. The picture helper
 * builds padded 24-bit rows from a size and a pattern, and the tests hand that buffer to the
 * encoder and compare the decoder's output with it. The result is the same on each run because the
 * noise is seeded from the size.
 */
#include <gtest/gtest.h>

#include <random>

#include "graphics/spb_decoder.h"
#include "resources/spb_encoder.h"

namespace {

// Rounds a row of 3-byte pixels up to a multiple of 4: width 5 gives 15 bytes, and (15 + 3) / 4 *
// 4 = 16.
size_t strideOf(int width) { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }

enum class Pattern { Flat, Gradient, Noise, Steps };

platform::Bytes picture(int width, int height, Pattern pattern) {
    std::mt19937 random(static_cast<unsigned>(width * 131 + height));
    const size_t stride = strideOf(width);
    // The padding bytes stay zero. The round trip compares whole buffers, so the decoder has to
    // leave zeros there too.
    platform::Bytes pixels(stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t v = 0;
                switch (pattern) {
                    case Pattern::Flat: v = static_cast<std::uint8_t>(40 * c + 7); break;
                    case Pattern::Gradient: v = static_cast<std::uint8_t>(x * (c + 1) + y); break;
                    case Pattern::Noise: v = static_cast<std::uint8_t>(random()); break;
                    // Jumps of every size, including the -128 step that no delta width holds.
                    case Pattern::Steps: v = static_cast<std::uint8_t>(((x + y) % 5) * (64 + c) + (x % 2) * 128); break;
                }
                pixels[stride * static_cast<size_t>(y) + static_cast<size_t>(x) * 3 + c] = v;
            }
    return pixels;
}

struct Size {
    int width, height;
};

TEST(ArchiveSpbEncoder, RoundTripsThroughTheImageDecoder) {
    const Size sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 5}, {5, 3}, {17, 9}, {64, 48}, {101, 33}};
    const Pattern patterns[] = {Pattern::Flat, Pattern::Gradient, Pattern::Noise, Pattern::Steps};
    for (Size size : sizes)
        for (Pattern pattern : patterns) {
            auto pixels = picture(size.width, size.height, pattern);
            auto packed = encodeSpb(size.width, size.height, pixels);
            ASSERT_TRUE(packed.has_value());
            auto decoded = decodeSpb(packed->data(), packed->size());
            ASSERT_TRUE(decoded.has_value()) << size.width << "x" << size.height;
            EXPECT_EQ(decoded->width, size.width);
            EXPECT_EQ(decoded->height, size.height);
            EXPECT_EQ(decoded->pixels, pixels) << size.width << "x" << size.height << " pattern "
                                               << static_cast<int>(pattern);
        }
}

TEST(ArchiveSpbEncoder, FlatPictureIsTiny) {
    auto pixels = picture(64, 64, Pattern::Flat);
    auto packed = encodeSpb(64, 64, pixels);
    ASSERT_TRUE(packed.has_value());
    // 4 header bytes, then per channel 8 bits and 3 bits per group of four.
    EXPECT_LE(packed->size(), 4u + 3 * (1 + (64 * 64 / 4) * 3 / 8 + 1));
}

TEST(ArchiveSpbEncoder, RefusesPicturesItCannotDescribe) {
    platform::Bytes pixels(16, 0);
    EXPECT_FALSE(encodeSpb(0, 1, pixels));
    EXPECT_FALSE(encodeSpb(1, 0, pixels));
    // 70000 is above 65535, the most 16 bits can hold, and the 16-byte buffer is also far too
    // short for such a row.
    EXPECT_FALSE(encodeSpb(70000, 1, pixels));
    EXPECT_FALSE(encodeSpb(4, 2, pixels));  // needs 2 rows of 12 bytes
}

}  // namespace
