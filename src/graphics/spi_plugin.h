// Image plug-ins registered with `spi`: native shared libraries inside the
// game folder that export the C function
//
//   int GetPicture(const char* buffer, long length, unsigned int flags,
//                  void** info, void** bits, void* progress, long data);
//
// flags 0: buffer is a file path; flags 1: buffer holds LENGTH bytes of the
// file.  0 is success: *info then points to a 40-byte BITMAPINFOHEADER
// followed by its palette, *bits to the pixels in DIB layout; both were
// allocated with malloc and are released by us with free.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/surface.h"

// False when the plug-in cannot be loaded, lacks GetPicture, reports a
// failure or hands back a header that makes no sense.
bool readSpiFile(DibImage& image, std::string_view fileName, std::string_view pluginPath);
bool readSpiMemory(DibImage& image, const std::uint8_t* data, size_t size, std::string_view pluginPath);
