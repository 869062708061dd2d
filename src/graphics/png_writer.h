// PNG files of our bitmaps, for screenshots and for checking pictures in tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "graphics/surface.h"

// PIXELS: 24-bit BGR rows, bottom-up, STRIDE bytes apart (the DIB layout).
std::vector<std::uint8_t> encodeBgrBottomUpPng(const std::uint8_t* pixels, int width, int height, int stride);
bool writeBgrBottomUpPng(const std::uint8_t* pixels, int width, int height, int stride,
                         const std::filesystem::path& path);
// Any bit count; paletted and 16-bit pictures are written as RGB.
bool writeSurfacePng(const Surface& surface, const std::filesystem::path& path);
