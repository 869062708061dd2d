#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "resources/bit_writer.h"
#include "resources/lzss.h"

namespace {

struct Token {
    bool literal;
    unsigned a;  // the byte, or the window position
    unsigned length = 2;
};

platform::Bytes streamOf(const std::vector<Token>& tokens, unsigned extraBits = 0, int extraWidth = 0) {
    BitWriter w;
    for (const Token& t : tokens) {
        if (t.literal) {
            w.put(1, 1);
            w.put(t.a, 8);
        } else {
            w.put(0, 1);
            w.put(t.a, 8);
            w.put(t.length - 2, 4);
        }
    }
    if (extraWidth) w.put(extraBits, extraWidth);
    return w.finish();
}

std::string text(const platform::Bytes& b) { return std::string(b.begin(), b.end()); }

struct DecodeCase {
    const char* what;
    std::vector<Token> tokens;
    size_t limit;
    std::string expected;
};

TEST(LzssDecode, HandMadeStreams) {
    const DecodeCase cases[] = {
        {"literals", {{true, 'a'}, {true, 'b'}}, 100, "ab"},
        {"copy from the prefilled spaces", {{false, 0, 5}}, 100, "     "},
        // 'x' lands at 239; a copy from 239 reads it back while writing 240..
        {"overlapping copy repeats the last byte", {{true, 'x'}, {false, 239, 6}}, 100, "xxxxxxx"},
        {"overlapping copy of a pair", {{true, 'a'}, {true, 'b'}, {false, 239, 5}}, 100, "abababa"},
        {"longest copy", {{false, 10, 17}}, 100, std::string(17, ' ')},
        {"cut at the unpacked size inside a copy", {{true, 'q'}, {false, 239, 9}}, 4, "qqqq"},
        {"cut at the unpacked size", {{true, 'a'}, {true, 'b'}, {true, 'c'}}, 2, "ab"},
        {"nothing wanted", {{true, 'a'}}, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(lzss::decode(streamOf(c.tokens), c.limit)), c.expected) << c.what;
}

TEST(LzssDecode, PartlyReadTokenIsDropped) {
    // After "ab" (18 bits) the 6 padding bits cannot make a token.
    EXPECT_EQ(text(lzss::decode(streamOf({{true, 'a'}, {true, 'b'}}), 100)), "ab");
    // A literal flag with only 7 of its 8 bits.
    auto cut = streamOf({{true, 'a'}}, 0x1FF, 9);  // 18 bits: the second literal ends in the padding
    cut.pop_back();
    EXPECT_EQ(text(lzss::decode(cut, 100)), "a");
}

TEST(LzssDecode, WindowWrapsAroundAfter256Bytes) {
    // 17 literals fill 239..255 and the 18th lands in slot 0; a copy from 0
    // reads it and then its own first byte, written to slot 1.  Slots 5 and 6
    // still hold the prefilled spaces.
    std::vector<Token> tokens;
    std::string expected;
    for (int i = 0; i < 18; ++i) {
        tokens.push_back({true, static_cast<unsigned>('A' + i)});
        expected += static_cast<char>('A' + i);
    }
    tokens.push_back({false, 0, 2});
    tokens.push_back({false, 5, 2});
    expected += "RR  ";
    EXPECT_EQ(text(lzss::decode(streamOf(tokens), 100)), expected);
}

TEST(LzssDecode, OutputIsBoundedByTheStoredBytes) {
    // Zero bytes are copy tokens of the shortest length; all 0xFF... bytes
    // are literals.  A claimed size far beyond either never sizes a buffer.
    const platform::Bytes zeros(1300, 0);
    auto out = lzss::decode(zeros, SIZE_MAX);
    EXPECT_EQ(out.size(), 1300u * 8 / 13 * 2);
    EXPECT_LE(out.size(), lzss::maxUnpackedSize(zeros.size()));

    platform::Bytes longest;
    BitWriter w;
    for (int i = 0; i < 800; ++i) {
        w.put(0, 1);
        w.put(3, 8);
        w.put(15, 4);
    }
    longest = w.finish();
    out = lzss::decode(longest, SIZE_MAX);
    EXPECT_EQ(out.size(), lzss::maxUnpackedSize(longest.size()));

    // A longest copy and a literal in the 11 bits left of three bytes.
    const platform::Bytes copyThenLiteral = {0x00, 0xFF, 0x2C};
    out = lzss::decode(copyThenLiteral, SIZE_MAX);
    EXPECT_EQ(out.size(), 18u);
    EXPECT_EQ(lzss::maxUnpackedSize(copyThenLiteral.size()), 18u);
}

std::vector<platform::Bytes> roundTripInputs() {
    std::mt19937 random(7);
    std::vector<platform::Bytes> inputs;
    inputs.push_back({});
    inputs.push_back({'z'});
    inputs.push_back(platform::Bytes(1000, ' '));
    inputs.push_back(platform::Bytes(1000, 0));  // ring slots without defined content must not be used
    platform::Bytes noise(5000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    inputs.push_back(noise);
    platform::Bytes pattern;
    for (int i = 0; i < 4000; ++i) pattern.push_back(static_cast<std::uint8_t>("abcabcabd"[i % 9]));
    inputs.push_back(pattern);
    platform::Bytes picture;  // gradients with runs, like a BMP body
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            for (int c = 0; c < 3; ++c)
                picture.push_back(static_cast<std::uint8_t>(x < 40 ? 200 : (x * 3 + y * c + (random() & 3))));
    inputs.push_back(picture);
    return inputs;
}

TEST(LzssRoundTrip, EncodeThenDecodeGivesTheInput) {
    for (const auto& input : roundTripInputs()) {
        auto packed = lzss::encode(input);
        EXPECT_EQ(lzss::decode(packed, input.size()), input) << "size " << input.size();
        // The file form is not cut at the unpacked size: nothing may follow.
        EXPECT_EQ(lzss::decode(packed, SIZE_MAX), input) << "size " << input.size();
    }
}

TEST(LzssRoundTrip, RepetitiveDataShrinks) {
    platform::Bytes flat(10000, 0x80);
    EXPECT_LT(lzss::encode(flat).size(), flat.size() / 8);
}

TEST(LzssDecoder, StreamFedInPiecesDecodesLikeAWhole) {
    for (const auto& input : roundTripInputs()) {
        auto packed = lzss::encode(input);
        for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}}) {
            lzss::Decoder decoder;
            platform::Bytes out;
            for (size_t i = 0; i < packed.size(); i += piece)
                decoder.feed(std::span(packed).subspan(i, std::min(piece, packed.size() - i)), out, SIZE_MAX);
            EXPECT_EQ(out, input) << "piece " << piece << " size " << input.size();
        }
    }
}

// The memory form takes its copies from the output and reads tokens from
// 64-bit loads; the streaming decoder keeps a real window and reads bytes one
// by one.  On any stream, cut anywhere, they agree.
TEST(LzssDecoder, MemoryFormAgreesWithTheStreamingDecoder) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        platform::Bytes stream(random() % 600);
        const bool copyHeavy = round % 2 == 0;
        for (auto& b : stream) b = static_cast<std::uint8_t>(copyHeavy ? random() & 0x7E : random());
        for (size_t limit : {size_t{0}, size_t{1}, size_t{16}, size_t{17}, size_t{255}, size_t{256}, size_t{257},
                             stream.size() * 3, SIZE_MAX}) {
            lzss::Decoder decoder;
            platform::Bytes expected;
            decoder.feed(stream, expected, limit);
            ASSERT_EQ(lzss::decode(stream, limit), expected) << "round " << round << " limit " << limit;
        }
    }
}

}  // namespace
