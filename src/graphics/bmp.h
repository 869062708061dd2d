// BMP files: reading into a DibImage and writing one out.
//
// The reader takes the 14-byte file header, the info header, the palette
// right behind it and the pixels right behind the palette; the header's
// bfOffBits is not used, so any gap bytes are read as pixels.  A compressed
// BMP gets its bitmap but stays black.  Every size is checked against the
// bytes there are: a short or nonsensical file is a load failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "graphics/surface.h"

// Each reader first frees the image it held; false leaves it empty.
bool readBmpMemory(DibImage& image, const std::uint8_t* data, size_t size);
// False without touching the image when the file does not exist.
bool readBmpFile(DibImage& image, std::string_view name);
// A BMP stored at byte OFFSET of a file (an archive).
bool readBmpAt(DibImage& image, const std::filesystem::path& path, std::uint64_t offset);

std::vector<std::uint8_t> encodeBmp(const DibImage& image);
bool writeBmpFile(const DibImage& image, const std::filesystem::path& path);
