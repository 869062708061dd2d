// A picture of any format we can read, told apart by its first bytes: JPEG,
// GIF, PNG or BMP.  This stands in for the platform's picture loader, used
// for .jpg files and for `convgif`; the result is always 24-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

bool decodeAnyPicture(DibImage& image, const std::uint8_t* data, size_t size);
