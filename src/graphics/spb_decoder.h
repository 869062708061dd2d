// SPB: the lossless packing of 24-bit pictures used in QLA archives.
//
// The stream is one bit string, most significant bit of each byte first:
// width and height (16 bits each), then each channel (blue, green, red) as a
// start value and groups of four deltas whose bit width a 3-bit code sets.
// The pixels are visited boustrophedon: the top row left to right, the next
// right to left, and so on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct SpbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // 24-bit BGR, bottom-up, DIB stride
};

// Nothing when the stream is shorter than its picture needs or the picture
// is empty or too large.
std::optional<SpbPicture> decodeSpb(const std::uint8_t* data, size_t size);
