// JPEG pictures, decoded from memory straight into a 24-bit bottom-up DIB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

// False (and the image empty) when the bytes are no JPEG we can decode.
// Data that decodes with only a warning (a truncated scan) is kept.
bool decodeJpeg(DibImage& image, const std::uint8_t* data, size_t size);
