/*
 * Turns BMP bytes into a DibImage and back. The file and offset readers fetch bytes and hand them
 * to readBmpMemory, which parses both headers, has the image allocated from them, then fills
 * palette and pixels. Rows end up bottom-up in memory whatever their order in the data, so
 * encodeBmp can write the bits out unchanged under a positive height.
 */
#include "graphics/bmp.h"

#include <algorithm>
#include <cstring>

#include "graphics/image_limits.h"
#include "platform/files.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr std::uint16_t kBmpSignature = 0x4D42;  // "BM"

// Values are put together byte by byte from little-endian data, so neither the alignment of P nor
// the host's byte order matters. The caller must have checked that the bytes exist.
std::uint16_t read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t read32(const std::uint8_t* p) {
    // The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 does
    // not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

BitmapFileHeader parseFileHeader(const std::uint8_t* p) {
    // Read at fixed offsets rather than copied as a struct: the 32-bit fields at 2 and 10 are not
    // 4-byte aligned, so a compiler would normally pad the struct.
    return {read16(p), read32(p + 2), read16(p + 6), read16(p + 8), read32(p + 10)};
}

BitmapInfoHeader parseInfoHeader(const std::uint8_t* p) {
    BitmapInfoHeader h;
    h.size = read32(p);
    h.width = static_cast<std::int32_t>(read32(p + 4));
    h.height = static_cast<std::int32_t>(read32(p + 8));
    h.planes = read16(p + 12);
    h.bitCount = read16(p + 14);
    h.compression = read32(p + 16);
    h.sizeImage = read32(p + 20);
    h.xPelsPerMeter = static_cast<std::int32_t>(read32(p + 24));
    h.yPelsPerMeter = static_cast<std::int32_t>(read32(p + 28));
    h.clrUsed = read32(p + 32);
    h.clrImportant = read32(p + 36);
    return h;
}

// Rows stored top-down (negative height) are turned into the bottom-up layout.
void copyPixels(DibImage& image, const std::uint8_t* pixels, size_t available, bool topDown) {
    const size_t stride = static_cast<size_t>(image.stride);
    for (int fileRow = 0; fileRow < image.height; ++fileRow) {
        const size_t start = stride * fileRow;
        // When the data ends early, the part of a row that is there is still copied and the rows
        // after it keep what create left in them.
        if (start >= available) break;
        const size_t count = std::min(stride, available - start);
        // With a height of 3, file row 0 of a top-down picture goes to memory row 2.
        const int memoryRow = topDown ? image.height - 1 - fileRow : fileRow;
        std::memcpy(image.bits.data() + stride * memoryRow, pixels + start, count);
    }
}

}  // namespace

bool readBmpMemory(DibImage& image, const std::uint8_t* data, size_t size) {
    image.clear();
    if (!data || size < kFileHeaderSize + kInfoHeaderSize) return false;
    const BitmapFileHeader fileHeader = parseFileHeader(data);
    BitmapInfoHeader info = parseInfoHeader(data + kFileHeaderSize);
    // Longer (V4, V5) headers are read at their real size; shorter ones are
    // an older format we do not read.
    if (info.size < kInfoHeaderSize || info.size > size - kFileHeaderSize) return false;
    const bool topDown = info.height < 0;
    // Negated in 64 bits because the lowest 32-bit height has no positive int. The cap below makes
    // the value fit an int yet leaves an oversized height above kMaxImageSide.
    const std::int64_t height = topDown ? -static_cast<std::int64_t>(info.height) : info.height;
    if (!image.create(info.width, static_cast<int>(std::min<std::int64_t>(height, kMaxImageSide + 1)),
                      info.bitCount))
        return false;

    // position cannot pass size: the header length was checked above and the loop steps over whole
    // entries only. With a 40-byte header and 16 colours used of 256, the pixels start at 14 + 40
    // + 64 = 118.
    size_t position = kFileHeaderSize + info.size;
    const size_t wanted = info.clrUsed != 0 ? info.clrUsed : static_cast<size_t>(image.paletteCount);
    const size_t entries = std::min(wanted, static_cast<size_t>(image.paletteCount));
    for (size_t i = 0; i < entries && position + 4 <= size; ++i, position += 4)
        image.palette[i] = {data[position], data[position + 1], data[position + 2], data[position + 3]};
    if (position > size) position = size;

    image.fileHeader = fileHeader;
    // The stored header describes the picture in memory, so a longer header size, a negative
    // height or a wrong image size from the data is replaced.
    info.size = kInfoHeaderSize;
    info.height = image.height;
    info.sizeImage = static_cast<std::uint32_t>(image.imageSize);
    image.infoHeader = info;
    if (info.compression == 0) copyPixels(image, data + position, size - position, topDown);
    return true;
}

bool readBmpFile(DibImage& image, std::string_view name) {
    auto path = platform::resolveExisting(name);
    if (!path) return false;
    auto bytes = platform::readFile(*path);
    if (!bytes) {
        image.clear();
        return false;
    }
    return readBmpMemory(image, bytes->data(), bytes->size());
}

bool readBmpAt(DibImage& image, const std::filesystem::path& path, std::uint64_t offset) {
    platform::File file;
    if (!file.open(path, "rb")) return false;
    auto total = platform::fileSize(path);
    image.clear();
    if (!total || *total < offset || !file.seek(offset)) return false;
    // The length of the embedded BMP is not known here, so everything up to the end of the file is
    // read; copyPixels stops after the last row.
    std::vector<std::uint8_t> bytes(static_cast<size_t>(*total - offset));
    // A short read shrinks the buffer, so that bytes that were not read are not taken for pixels.
    bytes.resize(file.read(bytes.data(), bytes.size()));
    return readBmpMemory(image, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> encodeBmp(const DibImage& image) {
    const size_t entries =
        image.paletteCount == 0
            ? 0
            : std::min<size_t>(image.infoHeader.clrUsed != 0 ? image.infoHeader.clrUsed : image.paletteCount,
                               image.paletteCount);
    // The pixels must follow the palette directly, as readBmpMemory expects. With 256 entries the
    // offset is 54 + 1024 = 1078, with none it is 54.
    const std::uint32_t offBits = static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + 4 * entries);
    std::vector<std::uint8_t> out;
    out.reserve(offBits + image.bits.size());
    put16(out, kBmpSignature);
    put32(out, offBits + static_cast<std::uint32_t>(image.imageSize));
    put16(out, 0);
    put16(out, 0);
    put32(out, offBits);

    put32(out, kInfoHeaderSize);
    put32(out, static_cast<std::uint32_t>(image.width));
    put32(out, static_cast<std::uint32_t>(image.height));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(image.bitCount));
    put32(out, 0);  // no compression
    put32(out, 0);  // biSizeImage
    put32(out, static_cast<std::uint32_t>(image.infoHeader.xPelsPerMeter));
    put32(out, static_cast<std::uint32_t>(image.infoHeader.yPelsPerMeter));
    put32(out, image.paletteCount == 0 ? 0 : image.infoHeader.clrUsed);
    put32(out, 0);  // biClrImportant

    for (size_t i = 0; i < entries; ++i) {
        const PaletteEntry& p = image.palette[i];
        out.insert(out.end(), {p.blue, p.green, p.red, p.reserved});
    }
    out.insert(out.end(), image.bits.begin(), image.bits.end());
    return out;
}

bool writeBmpFile(const DibImage& image, const std::filesystem::path& path) {
    if (!image.hasImage()) return false;
    const auto bytes = encodeBmp(image);
    return platform::writeFile(path, bytes.data(), bytes.size());
}
