// The SPB decoder, bit by bit: streams written here by hand with the codes
// and deltas spelt out, so that each rule of the format is checked alone.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/spb_decoder.h"

namespace {

class Bits {
public:
    Bits& put(std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (used_ % 8));
            ++used_;
        }
        return *this;
    }
    Bits& size(int width, int height) { return put(static_cast<unsigned>(width), 16).put(static_cast<unsigned>(height), 16); }
    // A group whose four values are given raw (code 6: eight bits each).
    Bits& raw(std::initializer_list<unsigned> four) {
        put(6, 3);
        for (unsigned v : four) put(v, 8);
        return *this;
    }
    std::optional<SpbPicture> decode() const { return decodeSpb(bytes_.data(), bytes_.size()); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;
};

// Channel value of image pixel (x, y), y from the top.
int value(const SpbPicture& p, int x, int y, int channel) {
    const int stride = (p.width * 3 + 3) / 4 * 4;
    return p.pixels[static_cast<size_t>(stride) * (p.height - 1 - y) + 3 * x + channel];
}

TEST(SpbDecoding, OneByOneReadsAStartValueAndOneGroupPerChannel) {
    Bits bits;
    bits.size(1, 1);
    for (unsigned v : {0x11u, 0x22u, 0x33u}) bits.put(v, 8).put(0, 3);
    EXPECT_EQ(bits.bytes().size(), 9u);  // 65 bits
    auto picture = bits.decode();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0}));
}

TEST(SpbDecoding, CodeSevenWithAZeroBitReadsOneBitDeltas) {
    Bits bits;
    bits.size(5, 1);
    // Blue: 10, then deltas 1, 0, 1, 1 -> +1, +0, +1, +1.
    bits.put(10, 8).put(7, 3).put(0, 1).put(1, 1).put(0, 1).put(1, 1).put(1, 1);
    for (int channel = 1; channel < 3; ++channel) bits.put(0, 8).put(0, 3);
    auto picture = bits.decode();
    ASSERT_TRUE(picture);
    const int expected[] = {10, 11, 11, 12, 13};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(value(*picture, x, 0, 0), expected[x]) << x;
}

TEST(SpbDecoding, DeltaWidthsAndSignsWrapModulo256) {
    struct Case {
        unsigned code, extraBit;
        int width;
        unsigned delta;
        int start, result;
    };
    const Case cases[] = {
        {7, 1, 2, 3, 100, 102},  // code 7 then 1: two bits; odd adds (d + 1) / 2
        {1, 0, 3, 2, 0, 255},    // even subtracts d / 2, wrapping below 0
        {1, 0, 3, 7, 252, 0},    // odd adds 4, wrapping above 255
        {5, 0, 7, 100, 10, 216}, // 7 bits: even 100 subtracts 50
        {6, 0, 8, 77, 10, 77},   // 8 bits: the value itself
    };
    for (const Case& c : cases) {
        Bits bits;
        bits.size(2, 1);
        bits.put(static_cast<unsigned>(c.start), 8).put(c.code, 3);
        if (c.code == 7) bits.put(c.extraBit, 1);
        for (int i = 0; i < 4; ++i) bits.put(i == 0 ? c.delta : 0, c.width);
        for (int channel = 1; channel < 3; ++channel) bits.put(0, 8).put(0, 3);
        auto picture = bits.decode();
        ASSERT_TRUE(picture) << c.code;
        EXPECT_EQ(value(*picture, 1, 0, 0), c.result) << "code " << c.code << " delta " << c.delta;
    }
}

TEST(SpbDecoding, RowsRunBoustrophedonAndValuesAfterTheLastRowAreDropped) {
    // 3 x 2: the path is (0,0) (1,0) (2,0) (2,1) (1,1) (0,1); two groups give
    // eight values for the five pixels after the first, so three are dropped.
    Bits bits;
    bits.size(3, 2);
    for (unsigned base : {0u, 100u, 200u}) bits.put(base + 1, 8).raw({base + 2, base + 3, base + 4, base + 5}).raw({base + 6, 9, 9, 9});
    auto picture = bits.decode();
    ASSERT_TRUE(picture);
    const int path[][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(value(*picture, path[i][0], path[i][1], channel), 100 * channel + i + 1) << i;
    // Row padding stays zero.
    EXPECT_EQ(picture->pixels[9], 0);
    EXPECT_EQ(picture->pixels.size(), 24u);
}

TEST(SpbDecoding, ShortOrEmptyStreamsAreRefused) {
    Bits whole;
    whole.size(2, 2);
    for (int channel = 0; channel < 3; ++channel) whole.put(5, 8).put(0, 3);
    ASSERT_TRUE(whole.decode());
    const auto& bytes = whole.bytes();
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(decodeSpb(bytes.data(), cut)) << cut;
    EXPECT_FALSE(Bits().size(0, 5).put(0, 64).decode());
    EXPECT_FALSE(Bits().size(5, 0).put(0, 64).decode());
    // A header claiming 65535 x 65535 with a few bytes behind it.
    EXPECT_FALSE(Bits().size(65535, 65535).put(0, 64).decode());
    EXPECT_FALSE(decodeSpb(nullptr, 0));
}

}  // namespace
