// Pictures made by code for the graphics tests: Surfaces filled by a
// function, and the same pixels encoded as BMP, PNG (with alpha) and JPEG.
#pragma once

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/script_error.h"
#include "graphics/bmp.h"
#include "graphics/surface.h"
#include "graphics/surface_blit.h"
#include "platform/files.h"

namespace image_test {

// The script error an action raises; a test failure when it raises none.
inline ScriptErrorRaised errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ScriptErrorRaised& e) {
        return e;
    }
    // ADD_FAILURE records the failure without leaving the function, so the caller goes on with an
    // empty error. FAIL could not stand here, because it returns no value.
    ADD_FAILURE() << "no error";
    return {};
}

using PixelFn = std::function<Bgr(int x, int y)>;

// COLOUR is called once per pixel, row by row from y = 0, x running fastest.
inline Surface surface24(int width, int height, const PixelFn& colour) {
    Surface s;
    s.createBlank(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) writePixel(s.image, x, y, colour(x, y));
    return s;
}

inline Surface solid24(int width, int height, Bgr colour) {
    return surface24(width, height, [&](int, int) { return colour; });
}

inline Bgr at(const Surface& s, int x, int y) { return readPixel(s.image, x, y); }

inline std::string bmpFile(const DibImage& image) {
    auto bytes = encodeBmp(image);
    return std::string(bytes.begin(), bytes.end());
}

// RGBA rows, top-down.
inline std::string rgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    // The zeroed struct matters: libpng expects the opaque pointer to be null before a write.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only measures, leaving the needed byte count in size. The row
    // stride of 0 means tightly packed rows, so RGBA must hold width * height * 4 bytes.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// A JPEG of the Surface's pixels (lossy: compare with a tolerance).
inline std::string jpegOf(const Surface& s) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A null out lets the library allocate the buffer. The bottom-up flag matches rows stored last
    // line first, and 4:4:4 sampling keeps colour at full resolution, so neighbouring pixels bleed
    // less.
    tjCompress2(handle, s.image.bits.data(), s.image.width, s.image.stride, s.image.height, TJPF_BGR, &out, &size,
                TJSAMP_444, 95, TJFLAG_BOTTOMUP);
    // The bytes are copied before tjFree releases the library's buffer.
    std::string bytes(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// A GIF89a of one frame: INDICES top-down, a palette of up to 256 colours,
// TRANSPARENT the transparent index or -1.
inline std::string gifOf(int width, int height, const std::vector<std::uint8_t>& indices,
                         const std::vector<GifColorType>& colours, int transparent) {
    std::string out;
    auto write = [](GifFileType* gif, const GifByteType* data, int length) {
        // UserData is the address of out, given to EGifOpen. Returning the full length tells
        // giflib that the write succeeded.
        static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        return length;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write, &error);
    EGifSetGifVersion(gif, true);
    // GIF colour tables have a power of two entries: 5 colours give bits = 3 and a table of 8, the
    // rest filled with black. One or two colours stay at bits = 1.
    int bits = 1;
    while ((1 << bits) < static_cast<int>(colours.size())) ++bits;
    std::vector<GifColorType> padded(colours);
    padded.resize(static_cast<size_t>(1) << bits);
    ColorMapObject* map = GifMakeMapObject(1 << bits, padded.data());
    EGifPutScreenDesc(gif, width, height, bits, 0, map);
    if (transparent >= 0) {
        // This extension applies to the image that follows, so it must precede EGifPutImageDesc.
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    // EGifPutLine takes a mutable row and may mask it in place, hence a copy of the const INDICES.
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = indices[static_cast<size_t>(y * width + x)];
        EGifPutLine(gif, row.data(), width);
    }
    // Closing writes the trailer through the callback and frees gif, but map remains ours to free.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

inline bool near(Bgr a, Bgr b, int tolerance) {
    // The bound is inclusive both ways: with tolerance 5, 250 matches 245 and 255.
    auto close = [&](int p, int q) { return p - q <= tolerance && q - p <= tolerance; };
    return close(a.blue, b.blue) && close(a.green, b.green) && close(a.red, b.red);
}

}  // namespace image_test

// The int casts print channels as numbers, not characters.
inline std::ostream& operator<<(std::ostream& out, const Bgr& c) {
    return out << "(b" << int(c.blue) << " g" << int(c.green) << " r" << int(c.red) << ")";
}
