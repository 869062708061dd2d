#include "resources/lzss.h"

#include <algorithm>
#include <cstring>

#include "resources/bit_writer.h"

namespace lzss {
namespace {

constexpr int kRingSize = 256;
constexpr std::uint8_t kStartPosition = 239;
constexpr int kLiteralBits = 9;  // flag and byte
constexpr int kCopyBits = 13;    // flag, position and length code
constexpr int kMinCopy = 2;
constexpr int kMaxCopy = 17;

void prefillRing(std::uint8_t* ring) {
    std::memset(ring, ' ', kStartPosition);
    std::memset(ring + kStartPosition, 0, kRingSize - kStartPosition);
}

}  // namespace

Decoder::Decoder() { prefillRing(ring_); }

// The pending bits live at the top of a 64-bit word, refilled a byte at a
// time, so that a token is tested and taken with two shifts.  Output goes
// through a raw pointer into room reserved beforehand; the room is bounded by
// what the input can produce and by LIMIT.
void Decoder::feed(std::span<const std::uint8_t> input, platform::Bytes& out, size_t limit) {
    const size_t start = out.size();
    if (start >= limit) return;
    const std::uint64_t possible = maxUnpackedSize(input.size() + 2);
    const size_t room = static_cast<size_t>(std::min<std::uint64_t>(limit - start, possible));
    out.resize(start + room);
    std::uint8_t* o = out.data() + start;
    std::uint8_t* const end = o + room;

    const std::uint8_t* in = input.data();
    const std::uint8_t* const inEnd = in + input.size();
    std::uint64_t bits = bits_;
    int count = bitCount_;
    std::uint8_t w = writePosition_;

    while (o < end) {
        while (count <= 56 && in < inEnd) {
            bits |= static_cast<std::uint64_t>(*in++) << (56 - count);
            count += 8;
        }
        if (count < 1) break;
        if (bits >> 63) {
            if (count < kLiteralBits) break;
            std::uint8_t literal = static_cast<std::uint8_t>(bits >> 55);
            bits <<= kLiteralBits;
            count -= kLiteralBits;
            ring_[w++] = literal;
            *o++ = literal;
        } else {
            if (count < kCopyBits) break;
            std::uint8_t p = static_cast<std::uint8_t>(bits >> 55);
            int length = static_cast<int>((bits >> 51) & 0xF) + kMinCopy;
            bits <<= kCopyBits;
            count -= kCopyBits;
            length = static_cast<int>(std::min<std::ptrdiff_t>(length, end - o));
            for (int k = 0; k < length; ++k) {
                std::uint8_t b = ring_[p++];
                ring_[w++] = b;
                *o++ = b;
            }
        }
    }
    bits_ = bits;
    bitCount_ = count;
    writePosition_ = w;
    out.resize(static_cast<size_t>(o - out.data()));
}

namespace {

// 64 bits of the stream from byte AT on, first byte at the top.
std::uint64_t loadBigEndian64(const std::uint8_t* at) {
    std::uint64_t v;
    std::memcpy(&v, at, sizeof v);
    return __builtin_bswap64(v);
}

}  // namespace

// The memory form keeps no separate window: the output itself is the window.
// Window slot p holds the output byte d = (write position - p) mod 256
// places back (256 for d = 0), so a copy reads out[n - d], out[n - d + 1]
// ..., which also gives the overlapping copies.  The 256 bytes in front of
// the output stand for the prefilled window.  Tokens are taken from one
// 64-bit load while at least 8 input bytes remain, bit by bit near the end.
platform::Bytes decode(std::span<const std::uint8_t> stored, size_t unpacked) {
    const size_t room = static_cast<size_t>(std::min<std::uint64_t>(unpacked, maxUnpackedSize(stored.size())));
    platform::Bytes buffer(kRingSize + room);
    for (int j = 0; j < kRingSize; ++j) buffer[j] = (j + kStartPosition) % kRingSize < kStartPosition ? ' ' : 0;
    std::uint8_t* const begin = buffer.data() + kRingSize;
    std::uint8_t* o = begin;
    std::uint8_t* const end = begin + room;
    std::uint8_t w = kStartPosition;

    const std::uint8_t* in = stored.data();
    const size_t size = stored.size();
    const std::uint64_t totalBits = static_cast<std::uint64_t>(size) * 8;
    std::uint64_t bit = 0;
    // The bits from BIT on at the top of a word; past the end they are 0.
    auto peek = [&]() -> std::uint64_t {
        if (bit / 8 + 8 <= size) return loadBigEndian64(in + bit / 8) << (bit % 8);
        std::uint64_t v = 0;
        for (std::uint64_t b = bit, i = 0; b < totalBits && i < kCopyBits; ++b, ++i)
            v |= static_cast<std::uint64_t>((in[b / 8] >> (7 - b % 8)) & 1) << (63 - i);
        return v;
    };

    while (o < end && bit < totalBits) {
        const std::uint64_t v = peek();
        const bool literal = v >> 63;
        const int need = literal ? kLiteralBits : kCopyBits;
        if (totalBits - bit < static_cast<std::uint64_t>(need)) break;
        bit += static_cast<std::uint64_t>(need);
        if (literal) {
            *o++ = static_cast<std::uint8_t>(v >> 55);
            ++w;
            continue;
        }
        const std::uint8_t p = static_cast<std::uint8_t>(v >> 55);
        const int length = static_cast<int>(((v >> 51) & 0xF) + kMinCopy);
        const int back = static_cast<std::uint8_t>(w - p) == 0 ? kRingSize : static_cast<std::uint8_t>(w - p);
        const std::uint8_t* from = o - back;
        if (back >= kMaxCopy && end - o >= kMaxCopy) {
            // No overlap and room for a whole copy: move 17 bytes at once;
            // those past LENGTH are overwritten by what follows or cut off.
            std::memcpy(o, from, 16);
            o[16] = from[16];
            o += length;
        } else {
            const int n = static_cast<int>(std::min<std::ptrdiff_t>(length, end - o));
            for (int k = 0; k < n; ++k) o[k] = from[k];
            o += n;
        }
        w = static_cast<std::uint8_t>(w + length);
    }
    buffer.erase(buffer.begin(), buffer.begin() + kRingSize);
    buffer.resize(static_cast<size_t>(o - begin));
    return buffer;
}

bool decodeToFile(platform::File& in, std::uint64_t storedSize, platform::File& out) {
    constexpr size_t kChunk = 1 << 16;
    Decoder decoder;
    platform::Bytes input(kChunk), output;
    while (storedSize > 0) {
        size_t want = static_cast<size_t>(std::min<std::uint64_t>(storedSize, kChunk));
        size_t got = in.read(input.data(), want);
        if (in.failed()) return false;
        output.clear();
        decoder.feed(std::span(input.data(), got), output, SIZE_MAX);
        if (!out.write(output.data(), output.size())) return false;
        if (got < want) break;  // the file ends inside the entry
        storedSize -= got;
    }
    return true;
}

namespace {

// The encoder's copy of the decoder's window, with a mark for the slots whose
// content is certain (positions 239..255 hold nothing defined at the start).
struct EncoderRing {
    std::uint8_t bytes[kRingSize];
    bool known[kRingSize];
    std::uint8_t write = kStartPosition;

    EncoderRing() {
        prefillRing(bytes);
        for (int i = 0; i < kRingSize; ++i) known[i] = i < kStartPosition;
    }
    void push(std::uint8_t b) {
        bytes[write] = b;
        known[write] = true;
        ++write;
    }

    // How many bytes of DATA a copy from window position P would produce
    // correctly.  A copy reads slots it has just written; those hold the
    // copy's own earlier output, which equals DATA when it matches so far.
    int matchLength(std::uint8_t p, std::span<const std::uint8_t> data) const {
        const int limit = static_cast<int>(std::min<size_t>(kMaxCopy, data.size()));
        int k = 0;
        for (; k < limit; ++k) {
            std::uint8_t slot = static_cast<std::uint8_t>(p + k);
            int written = static_cast<std::uint8_t>(slot - write);
            std::uint8_t value;
            if (written < k) {
                value = data[written];
            } else {
                if (!known[slot]) break;
                value = bytes[slot];
            }
            if (value != data[k]) break;
        }
        return k;
    }
};

}  // namespace

// Greedy: at each position the longest copy the window offers, else a
// literal.  A 2-byte copy (13 bits) already beats two literals (18 bits).
platform::Bytes encode(std::span<const std::uint8_t> data) {
    BitWriter writer;
    EncoderRing ring;
    size_t i = 0;
    while (i < data.size()) {
        auto rest = data.subspan(i);
        int bestLength = 0;
        int bestPosition = 0;
        for (int p = 0; p < kRingSize && bestLength < kMaxCopy; ++p) {
            if (!ring.known[p]) continue;
            int length = ring.matchLength(static_cast<std::uint8_t>(p), rest);
            if (length > bestLength) {
                bestLength = length;
                bestPosition = p;
            }
        }
        if (bestLength >= kMinCopy) {
            writer.put(0, 1);
            writer.put(static_cast<unsigned>(bestPosition), 8);
            writer.put(static_cast<unsigned>(bestLength - kMinCopy), 4);
        } else {
            bestLength = 1;
            writer.put(1, 1);
            writer.put(rest[0], 8);
        }
        for (int k = 0; k < bestLength; ++k) ring.push(rest[k]);
        i += static_cast<size_t>(bestLength);
    }
    // Fewer than 8 padding bits never make a whole token, so the decoder
    // drops them.
    return writer.finish();
}

}  // namespace lzss
