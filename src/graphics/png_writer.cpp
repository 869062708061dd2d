/*
 * Encodes 24-bit bitmaps as PNG, in memory or to a file. The pixels are never turned over:
 * encodeBgrBottomUpPng builds a table of row pointers from the last stored row to the first, and
 * runEncoder passes it to libpng, which appends its output to a vector. An empty vector stands for
 * failure, and the file writer tests for that before it touches the disk. Surfaces of other depths
 * are redrawn in 24 bits first.
 */
#include "graphics/png_writer.h"

#include <png.h>

#include <csetjmp>

#include "graphics/surface_blit.h"
#include "platform/files.h"

namespace {

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// With a null flush callback libpng would use its own, which treats the io pointer as a FILE; here
// that pointer is a vector.
void noFlush(png_structp) {}

// ROWS are top-down RGB rows; OUT is owned by the caller, outside the frame
// libpng may jump out of.
bool runEncoder(png_bytep* rows, int width, int height, std::vector<std::uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendToVector, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // The header promises RGB while the rows hold BGR. The swap has to be requested after
    // png_write_info and before the first row.
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodeBgrBottomUpPng(const std::uint8_t* pixels, int width, int height, int stride) {
    std::vector<std::uint8_t> out;
    // Each row must hold 3 bytes per pixel: a width of 5 needs a stride of at least 15, and 16
    // with padding is fine.
    if (!pixels || width <= 0 || height <= 0 || stride < 3 * width) return out;
    // For 3 rows with a stride of 16 the pointers are at offsets 32, 16 and 0.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(pixels + static_cast<size_t>(stride) * (height - 1 - y));
    // A failed run may already have appended some bytes, so they are dropped to keep empty as the
    // sign of failure.
    if (!runEncoder(rows.data(), width, height, out)) out.clear();
    return out;
}

bool writeBgrBottomUpPng(const std::uint8_t* pixels, int width, int height, int stride,
                         const std::filesystem::path& path) {
    const auto bytes = encodeBgrBottomUpPng(pixels, width, height, stride);
    return !bytes.empty() && platform::writeFile(path, bytes.data(), bytes.size());
}

bool writeSurfacePng(const Surface& surface, const std::filesystem::path& path) {
    const DibImage& image = surface.image;
    if (!image.hasImage()) return false;
    if (image.bitCount == 24) return writeBgrBottomUpPng(image.bits.data(), image.width, image.height, image.stride, path);
    DibImage converted;
    if (!converted.create(image.width, image.height, 24)) return false;
    bitBlt(converted, 0, 0, image.width, image.height, image, 0, 0);
    return writeBgrBottomUpPng(converted.bits.data(), converted.width, converted.height, converted.stride, path);
}
