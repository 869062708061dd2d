#include "resources/spb_encoder.h"

#include <algorithm>
#include <vector>

#include "resources/bit_writer.h"

namespace {

constexpr int kMaxSide = 65535;
constexpr int kGroup = 4;

size_t dibStride(int width) { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }

// One channel's values in the order the decoder visits them.
std::vector<std::uint8_t> snakeOrder(int width, int height, std::span<const std::uint8_t> pixels, int channel) {
    std::vector<std::uint8_t> values;
    values.reserve(static_cast<size_t>(width) * height);
    const size_t stride = dibStride(width);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* line = pixels.data() + stride * static_cast<size_t>(height - 1 - row);
        for (int i = 0; i < width; ++i) {
            int column = (row % 2 == 0) ? i : width - 1 - i;
            values.push_back(line[column * 3 + channel]);
        }
    }
    return values;
}

// The code the decoder reads for a delta: odd codes step up, even codes down.
unsigned deltaCode(std::uint8_t from, std::uint8_t to) {
    int step = static_cast<std::int8_t>(static_cast<std::uint8_t>(to - from));
    return step > 0 ? static_cast<unsigned>(2 * step - 1) : static_cast<unsigned>(-2 * step);
}

int bitsFor(unsigned largestCode) {
    int bits = 0;
    while ((largestCode >> bits) != 0) ++bits;
    return bits;
}

// Writes the width code of a group: 0 bits (code 0), 1 or 2 (code 7 and one
// bit), 3..7 (codes 1..5) or 8, plain values (code 6).
void putWidth(BitWriter& out, int bits) {
    if (bits == 0) {
        out.put(0, 3);
    } else if (bits <= 2) {
        out.put(7, 3);
        out.put(static_cast<unsigned>(bits - 1), 1);
    } else {
        out.put(static_cast<unsigned>(bits - 2), 3);
    }
}

void encodeChannel(BitWriter& out, const std::vector<std::uint8_t>& values) {
    std::uint8_t value = values[0];
    out.put(value, 8);
    // The decoder reads whole groups, at least one; the places past the last
    // pixel repeat the last value.
    const size_t rest = values.size() - 1;
    const size_t groups = std::max<size_t>(1, (rest + kGroup - 1) / kGroup);
    for (size_t g = 0; g < groups; ++g) {
        std::uint8_t group[kGroup];
        unsigned codes[kGroup];
        unsigned largest = 0;
        std::uint8_t previous = value;
        for (int i = 0; i < kGroup; ++i) {
            size_t index = 1 + g * kGroup + static_cast<size_t>(i);
            group[i] = index < values.size() ? values[index] : previous;
            codes[i] = deltaCode(previous, group[i]);
            largest = std::max(largest, codes[i]);
            previous = group[i];
        }
        const int bits = std::min(8, bitsFor(largest));
        putWidth(out, bits);
        for (int i = 0; i < kGroup; ++i) {
            if (bits == 8)
                out.put(group[i], 8);
            else if (bits > 0)
                out.put(codes[i], bits);
        }
        value = previous;
    }
}

}  // namespace

std::optional<platform::Bytes> encodeSpb(int width, int height, std::span<const std::uint8_t> pixels) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    if (pixels.size() < dibStride(width) * static_cast<size_t>(height)) return std::nullopt;
    BitWriter out;
    out.put(static_cast<unsigned>(width), 16);
    out.put(static_cast<unsigned>(height), 16);
    for (int channel = 0; channel < 3; ++channel) encodeChannel(out, snakeOrder(width, height, pixels, channel));
    return out.finish();
}
