/*
 * Decodes the first image of a cursor or icon file into top-down 0xAARRGGBB pixels with a hot
 * spot. decodeCursorFile checks the directory and cuts out the image's bytes, readBitmap checks
 * the header and splits those bytes into palette, colours and mask, and toImage turns them into
 * pixels. Sizes are checked before the parts are cut, so the later steps index without checks of
 * their own, except for the palette. The parts are views into the caller's bytes, which must
 * outlive the decoding.
 */
#include "text/cursor_file.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int kMaxSide = 256;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Little-endian access to the bytes. The getters do not check the range, so has() must have
// covered it first.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Comparing with what is left after the offset, not with offset + count, keeps a huge count
    // from overflowing the sum.
    bool has(size_t offset, size_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
    std::uint32_t u8(size_t at) const { return bytes_[at]; }
    std::uint32_t u16(size_t at) const { return bytes_[at] | (bytes_[at + 1] << 8); }
    std::uint32_t u32(size_t at) const { return u16(at) | (u16(at + 2) << 16); }
    std::span<const std::uint8_t> from(size_t at) const { return bytes_.subspan(at); }

private:
    std::span<const std::uint8_t> bytes_;
};

// Rows are padded to whole 32-bit words: at 1 bit per pixel a width of 32 takes 4 bytes and a
// width of 33 takes 8.
size_t rowBytes(int width, int bitCount) { return ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4; }

struct Bitmap {
    int width = 0, height = 0, bitCount = 0;
    std::span<const std::uint8_t> palette, colours, mask;
};

// The device-independent bitmap of one image: colours and the AND mask,
// both bottom-up; the header counts both in its height.
std::optional<Bitmap> readBitmap(std::span<const std::uint8_t> data) {
    Reader r(data);
    if (!r.has(0, kInfoHeaderSize) || r.u32(0) < kInfoHeaderSize) return std::nullopt;
    Bitmap b;
    b.width = static_cast<std::int32_t>(r.u32(4));
    const auto doubledHeight = static_cast<std::int32_t>(r.u32(8));
    // A 32 by 32 image has 64 in its header. A negative height stays negative here and is refused
    // below.
    b.height = doubledHeight / 2;
    b.bitCount = static_cast<int>(r.u16(14));
    const std::uint32_t compression = r.u32(16);
    // These bounds also keep the size sums below small, so they cannot overflow.
    if (b.width <= 0 || b.width > kMaxSide || b.height <= 0 || b.height > kMaxSide || compression != 0) return std::nullopt;
    if (b.bitCount != 1 && b.bitCount != 4 && b.bitCount != 8 && b.bitCount != 24 && b.bitCount != 32) return std::nullopt;
    // The palette or the pixels start after the header's own stated size, which may be more than
    // 40.
    size_t at = r.u32(0);
    if (b.bitCount <= 8) {
        std::uint32_t used = r.u32(32);
        // 0 means a full palette, and a count too large for the depth is treated the same: 8 bits
        // give 256 entries of 4 bytes, 1024 bytes in all.
        if (used == 0 || used > (1u << b.bitCount)) used = 1u << b.bitCount;
        if (!r.has(at, used * 4)) return std::nullopt;
        b.palette = data.subspan(at, used * 4);
        at += used * 4;
    }
    const size_t colourSize = rowBytes(b.width, b.bitCount) * b.height;
    const size_t maskSize = rowBytes(b.width, 1) * b.height;
    if (!r.has(at, colourSize + maskSize)) return std::nullopt;
    b.colours = data.subspan(at, colourSize);
    b.mask = data.subspan(at + colourSize, maskSize);
    return b;
}

// 0xAARRGGBB of the pixel at X in a bottom-up ROW, alpha still to be decided.
std::uint32_t colourAt(const Bitmap& b, std::span<const std::uint8_t> row, int x) {
    if (b.bitCount >= 24) {
        const size_t at = static_cast<size_t>(x) * (b.bitCount / 8);
        const std::uint32_t alpha = b.bitCount == 32 ? row[at + 3] : 0;
        return (alpha << 24) | (row[at + 2] << 16) | (row[at + 1] << 8) | row[at];
    }
    const size_t bit = static_cast<size_t>(x) * b.bitCount;
    // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 is shifted by 4 and pixel 1
    // by 0.
    const int shift = 8 - b.bitCount - static_cast<int>(bit % 8);
    const size_t index = (row[bit / 8] >> shift) & ((1u << b.bitCount) - 1);
    // A palette may hold fewer entries than the depth can index; a pixel beyond its end becomes 0.
    if (index * 4 + 3 >= b.palette.size()) return 0;
    const auto* p = &b.palette[index * 4];
    return (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

bool masked(const Bitmap& b, int sourceRow, int x) {
    const auto row = b.mask.subspan(rowBytes(b.width, 1) * sourceRow);
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

platform::PointerImage toImage(const Bitmap& b) {
    platform::PointerImage image;
    image.width = b.width;
    image.height = b.height;
    image.pixels.resize(static_cast<size_t>(b.width) * b.height);
    // One pixel with a non-zero alpha is enough to keep the image's own alpha everywhere and
    // ignore the mask.
    bool anyAlpha = false;
    for (int y = 0; y < b.height; ++y) {
        const int sourceRow = b.height - 1 - y;
        const auto row = b.colours.subspan(rowBytes(b.width, b.bitCount) * sourceRow);
        for (int x = 0; x < b.width; ++x) {
            std::uint32_t pixel = colourAt(b, row, x);
            anyAlpha = anyAlpha || (pixel >> 24) != 0;
            image.pixels[static_cast<size_t>(y) * b.width + x] = pixel;
        }
    }
    // Without an alpha channel of its own, the AND mask tells what shows.
    for (int y = 0; y < b.height && !anyAlpha; ++y)
        for (int x = 0; x < b.width; ++x) {
            std::uint32_t& pixel = image.pixels[static_cast<size_t>(y) * b.width + x];
            // A set mask bit makes the pixel fully transparent and drops its colour; the others
            // become opaque.
            pixel = masked(b, b.height - 1 - y, x) ? 0 : (pixel | 0xFF000000u);
        }
    return image;
}

}  // namespace

std::optional<platform::PointerImage> decodeCursorFile(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    constexpr size_t kDirectorySize = 6, kEntrySize = 16;
    if (!r.has(0, kDirectorySize + kEntrySize)) return std::nullopt;
    const std::uint32_t type = r.u16(2);
    if (r.u16(0) != 0 || (type != 1 && type != 2) || r.u16(4) == 0) return std::nullopt;
    const size_t entry = kDirectorySize;
    const std::uint32_t size = r.u32(entry + 8), offset = r.u32(entry + 12);
    if (!r.has(offset, size)) return std::nullopt;
    auto bitmap = readBitmap(bytes.subspan(offset, size));
    if (!bitmap) return std::nullopt;
    platform::PointerImage image = toImage(*bitmap);
    // Only type 2 entries are read for a hot spot. It is held inside the picture: 40 in a width of
    // 32 becomes 31.
    if (type == 2) {
        image.hotX = std::min(static_cast<int>(r.u16(entry + 4)), image.width - 1);
        image.hotY = std::min(static_cast<int>(r.u16(entry + 6)), image.height - 1);
    }
    return image;
}
