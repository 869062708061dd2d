// Packs a 24-bit picture as SPB (QLA compression kind 1), for the authors'
// packing tool.  The stream is what the image loader's SPB decoder reads:
// width and height in 16 bits, then per channel (blue, green, red) a start
// value and groups of four deltas along the boustrophedon path, each group
// with the narrowest bit width that holds its deltas.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/files.h"

// PIXELS: blue, green, red, bottom-up rows padded to 4 bytes (a DIB).
// Nothing when a side is 0 or above 65535 or PIXELS is too short.
std::optional<platform::Bytes> encodeSpb(int width, int height, std::span<const std::uint8_t> pixels);
