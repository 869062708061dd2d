// Size limits applied to every picture header before any memory is taken.
// Headers come from files and archives we did not write; a picture beyond
// these limits is a load failure, never a huge allocation.
#pragma once

#include <cstdint>

constexpr int kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = 8192LL * 8192LL;

constexpr bool imageSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}
