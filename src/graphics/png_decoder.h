// PNG pictures, decoded from memory with libpng.
//
// Without a mask the picture becomes a 24-bit DIB of its own size (its alpha
// channel, if any, is dropped).  With a mask it becomes the layout of
// transparency mode 1: the picture is cut into cellCount equal cells, and
// each cell's slot holds the cell on the left and its grey mask on the right
// (mask = 255 - alpha, so 255 is fully transparent), twice the picture's
// width in all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

bool decodePng(DibImage& image, const std::uint8_t* data, size_t size, bool withMask, int cellCount);
