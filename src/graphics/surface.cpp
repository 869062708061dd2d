/*
 * Builds and resets the bitmaps behind surfaces and works out where animation cells lie in them.
 * Both ways of making a bitmap clear the old one first, so a refused size leaves an empty image,
 * not the previous picture.
 */
#include "graphics/surface.h"

#include "graphics/image_limits.h"

bool DibImage::create(int newWidth, int newHeight, int newBitCount) {
    clear();
    if (!imageSizeAllowed(newWidth, newHeight) || !isSupportedBitCount(newBitCount)) return false;
    width = newWidth;
    height = newHeight;
    bitCount = newBitCount;
    stride = dibStride(newWidth, newBitCount);
    imageSize = stride * newHeight;
    paletteCount = paletteCountFor(newBitCount);
    palette.assign(static_cast<size_t>(paletteCount), PaletteEntry{});
    bits.assign(static_cast<size_t>(imageSize), 0);
    infoHeader = BitmapInfoHeader{};
    infoHeader.width = newWidth;
    infoHeader.height = newHeight;
    infoHeader.bitCount = static_cast<std::uint16_t>(newBitCount);
    infoHeader.sizeImage = static_cast<std::uint32_t>(imageSize);
    return true;
}

bool DibImage::adoptBgr24(int newWidth, int newHeight, std::vector<std::uint8_t> pixels) {
    clear();
    if (!imageSizeAllowed(newWidth, newHeight)) return false;
    const int newStride = dibStride(newWidth, 24);
    // The size must include row padding: a 24-bit row of 5 pixels takes 16 bytes, not 15.
    if (pixels.size() != static_cast<size_t>(newStride) * newHeight) return false;
    width = newWidth;
    height = newHeight;
    bitCount = 24;
    stride = newStride;
    imageSize = newStride * newHeight;
    bits = std::move(pixels);
    infoHeader.width = newWidth;
    infoHeader.height = newHeight;
    infoHeader.bitCount = 24;
    infoHeader.sizeImage = static_cast<std::uint32_t>(imageSize);
    return true;
}

void Surface::reset() {
    // Saved first because the assignment below wipes every field.
    const std::int32_t red = keyRed, green = keyGreen, blue = keyBlue, index = keyIndex;
    *this = Surface{};
    keyRed = red;
    keyGreen = green;
    keyBlue = blue;
    keyIndex = index;
}

bool Surface::createBlank(int width, int height, int bitCount) {
    return image.create(width, height, bitCount);
}

int Surface::cellWidth() const {
    // A cell count of zero or less is treated as one, which avoids a division by zero.
    const int count = cellCount > 0 ? cellCount : 1;
    const int slot = image.width / count;
    // In mask mode, a 400 pixel wide image with 2 cells has slots of 200: cell 1 starts at column
    // 200 and is 100 wide.
    return transMode == kTransAlphaMask ? slot / 2 : slot;
}

int Surface::cellSlotStart(int c) const {
    const int count = cellCount > 0 ? cellCount : 1;
    return c * (image.width / count);
}
