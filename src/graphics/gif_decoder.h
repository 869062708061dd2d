// GIF pictures (the first frame), decoded from memory with giflib onto a
// black canvas of the logical screen size; transparent pixels stay black.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

bool decodeGif(DibImage& image, const std::uint8_t* data, size_t size);
