// The LZSS coding of QLA entries (compression kind 2).
//
// A bit stream, most significant bit of each byte first.  A 1 bit is followed
// by an 8-bit literal; a 0 bit by an 8-bit window position p and a 4-bit code
// j, which copy j + 2 bytes from window positions p, p + 1, ... one at a
// time, so that a copy may read bytes it has just written.  The window is a
// ring of 256 bytes, positions 0..238 holding spaces and the write position
// at 239 when a stream starts.  A token cut off by the end of the stored
// bytes is dropped; nothing else marks the end of the data.
#pragma once

#include <cstdint>
#include <span>

#include "platform/files.h"

namespace lzss {

// The most bytes STORED bytes of a stream can produce: as many 13-bit copy
// tokens of 17 bytes as fit, and one 9-bit literal in the bits left over.
// Output buffers are sized from this, never from a size an archive claims
// alone.
constexpr std::uint64_t maxUnpackedSize(std::uint64_t stored) {
    return stored * 8 / 13 * 17 + stored * 8 % 13 / 9;
}

// Decodes a stream that arrives in pieces; a token split between two pieces
// is completed by the second.
class Decoder {
public:
    Decoder();
    // Decodes INPUT and appends to OUT, stopping once OUT holds LIMIT bytes.
    void feed(std::span<const std::uint8_t> input, platform::Bytes& out, size_t limit);

private:
    std::uint8_t ring_[256];
    std::uint8_t writePosition_ = 239;
    std::uint64_t bits_ = 0;  // pending bits, first bit at the top
    int bitCount_ = 0;
};

// The memory form: the stream STORED, cut at UNPACKED bytes.  The result is
// shorter when the stream ends earlier.
platform::Bytes decode(std::span<const std::uint8_t> stored, size_t unpacked);

// The file form: decodes STORED_SIZE bytes read from IN at its position and
// writes everything they produce to OUT.  False when reading or writing
// failed.
bool decodeToFile(platform::File& in, std::uint64_t storedSize, platform::File& out);

// An encoding of DATA that decode() turns back into DATA.
platform::Bytes encode(std::span<const std::uint8_t> data);

}  // namespace lzss
