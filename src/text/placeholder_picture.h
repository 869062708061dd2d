// The placeholder picture of `createdummy`: a white 640 x 480 picture with
// its own file name written across it in large black letters.
#pragma once

#include <string_view>

struct DibImage;

// Draws the picture for NAME (Shift-JIS) into IMAGE; false when no bitmap
// could be made.
bool drawPlaceholderPicture(DibImage& image, std::string_view name);
