// A Surface: an off-screen bitmap in the Windows DIB memory layout plus the
// display properties used when it is drawn (transparency mode, alpha and
// animation cells).
//
// Layout: rows bottom-up, each padded to a multiple of 4 bytes, so image row y
// (0 = top) starts at stride * (height - 1 - y).  24-bit pixels are blue,
// green, red.  Plug-ins, the BMP writer and AVI frames read this memory raw,
// so it must never change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int dibStride(int width, int bitCount) {
    return static_cast<int>(((static_cast<std::int64_t>(bitCount) * width + 31) / 32) * 4);
}

// 2, 16 or 256 palette entries for 1, 4 and 8 bits; none for deeper images.
constexpr int paletteCountFor(int bitCount) {
    return bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
}

constexpr bool isSupportedBitCount(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

struct PaletteEntry {
    std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// The 14-byte BITMAPFILEHEADER and the 40-byte BITMAPINFOHEADER, as values.
struct BitmapFileHeader {
    std::uint16_t type = 0;
    std::uint32_t size = 0;
    std::uint16_t reserved1 = 0, reserved2 = 0;
    std::uint32_t offBits = 0;
};

struct BitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 1, bitCount = 0;
    std::uint32_t compression = 0, sizeImage = 0;
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0, clrImportant = 0;
};

// The bitmap part of a Surface.  Empty (no image) until created.
struct DibImage {
    BitmapFileHeader fileHeader;
    BitmapInfoHeader infoHeader;
    std::vector<PaletteEntry> palette;  // paletteCount entries
    std::vector<std::uint8_t> bits;     // imageSize bytes, bottom-up rows
    int width = 0, height = 0, bitCount = 0;
    int stride = 0, imageSize = 0, paletteCount = 0;

    bool hasImage() const { return width > 0 && height > 0 && !bits.empty(); }
    // Image row y counted from the top.
    std::uint8_t* row(int y) { return bits.data() + static_cast<size_t>(stride) * (height - 1 - y); }
    const std::uint8_t* row(int y) const {
        return bits.data() + static_cast<size_t>(stride) * (height - 1 - y);
    }

    // A zero-filled bitmap with a fresh info header; false (and empty) when
    // the size or bit count is not allowed.
    bool create(int width, int height, int bitCount);
    // Takes pixels already laid out as a 24-bit DIB of that size.
    bool adoptBgr24(int width, int height, std::vector<std::uint8_t> pixels);
    void clear() { *this = DibImage{}; }
};

constexpr int kTransTopLeft = 0;
constexpr int kTransAlphaMask = 1;
constexpr int kTransKeyColor = 2;
constexpr int kTransCopy = 3;
constexpr int kTransTopRight = 4;

constexpr std::int32_t kNoAnimationDelay = 2147483647;
constexpr std::int32_t kPerCellDelays = -1;

class Surface {
public:
    std::string name;  // the image tag this picture came from
    std::uint32_t stepTime = 0;
    std::int32_t keyRed = 0, keyGreen = 0, keyBlue = 0;  // mode 2, kept by reset()
    std::int32_t keyIndex = 0;                           // mode 2 for 8-bit images, kept by reset()
    DibImage image;
    std::int32_t isTextImage = 0;
    std::int32_t transMode = kTransCopy;
    std::int32_t alpha = -1;  // -1: opaque, drawn without blending
    std::int32_t cell = 0;
    std::int32_t cellCount = 1;
    std::int32_t cellDelay = 0;  // kNoAnimationDelay, or kPerCellDelays for cellDelays
    std::vector<std::int32_t> cellDelays;
    std::int32_t animMode = 0;
    std::int32_t stepDirection = 1;  // +1 or -1: where the next animation step goes

    // Back to the defaults with no bitmap; the key colour and index stay.
    void reset();
    void freeBitmap() { image.clear(); }
    // A new zero-filled bitmap (the display properties are not touched).
    bool createBlank(int width, int height, int bitCount);

    bool hasImage() const { return image.hasImage(); }
    // Width of one cell, without its mask half in mode 1.
    int cellWidth() const;
    // Column where cell c's slot starts.
    int cellSlotStart(int c) const;
};
