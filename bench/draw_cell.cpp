// DrawSurfaceCell over a full 800 x 600 picture in each transparency mode,
// beside pixman compositing the same buffers (OVER with the matching mask)
// and memcpy of the same bytes; and JPEG and PNG decoding through the
// program beside the bare libraries.  The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "time_ratios.h"
#include "graphics/draw_cell.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/png_decoder.h"
#include "graphics/png_writer.h"
#include "graphics/surface_blit.h"

namespace {

// A 24-bit row is 800 * 3 = 2400 bytes, already a multiple of four, so DIB row alignment adds no
// padding and kWidth * kHeight * 3 is exactly one frame of 1,440,000 bytes.
constexpr int kWidth = 800, kHeight = 600;
constexpr ScreenSize kScreen{kWidth, kHeight};

// The casts wrap each channel modulo 256. At x = 100, y = 10 the three values are 310 - 256 = 54,
// 100 ^ 10 = 110 and 50. Nothing is random, so both sides of a comparison get the same pixels.
Bgr patternAt(int x, int y) {
    return {static_cast<std::uint8_t>(x * 3 + y), static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(y * 5)};
}

// The picture; in mask mode twice as wide, with a gradient mask on the right.
Surface picture(int mode) {
    Surface s;
    s.createBlank(mode == kTransAlphaMask ? 2 * kWidth : kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            writePixel(s.image, x, y, patternAt(x, y));
            if (mode == kTransAlphaMask) {
                // The gradient runs along the diagonals and repeats every 256 pixels, so all
                // levels from 0 to 255 occur; at (200, 100) it is 300 & 255 = 44. The three
                // channels are equal, so it does not matter which one a blend reads.
                const auto m = static_cast<std::uint8_t>((x + y) & 255);
                writePixel(s.image, kWidth + x, y, {m, m, m});
            }
        }
    if (mode == kTransKeyColor) {
        // The key must be the same black that the next loop writes. That loop marks one pixel in
        // every third row, 200 in all, so nearly the whole picture is still drawn. pixmanComposite
        // repeats this rule in its Key mask; change both together.
        s.keyRed = 0, s.keyGreen = 0, s.keyBlue = 0;
        for (int y = 0; y < kHeight; y += 3) writePixel(s.image, y % kWidth, y, {0, 0, 0});
    }
    s.transMode = mode;
    return s;
}

Surface screen() {
    Surface s;
    s.createBlank(kWidth, kHeight, 24);
    std::fill(s.image.bits.begin(), s.image.bits.end(), 90);
    return s;
}

void drawMode(benchmark::State& state, int mode, int alpha) {
    Surface source = picture(mode);
    source.alpha = alpha;
    // The target is made once and not refilled between passes, which would add to the measured
    // time. Blending modes therefore read what the previous pass left, and the pixman side works
    // the same way.
    Surface target = screen();
    for (auto _ : state) {
        drawSurfaceCell(source, target, std::nullopt, 0, 0, kScreen);
        // Letting the pointer escape keeps the compiler from dropping the drawing as unused work.
        benchmark::DoNotOptimize(target.image.bits.data());
    }
    // The rate counts bytes of the target. In mask mode the source is twice as wide, but the
    // figure still stands for one 800 x 600 frame, so the modes stay comparable.
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

void Quillorn_Copy(benchmark::State& state) { drawMode(state, kTransCopy, -1); }
void Quillorn_Key(benchmark::State& state) { drawMode(state, kTransKeyColor, -1); }
void Quillorn_Mask(benchmark::State& state) { drawMode(state, kTransAlphaMask, -1); }
void Quillorn_Alpha(benchmark::State& state) { drawMode(state, kTransCopy, 128); }

// ---- pixman on the same 24-bit buffers.

pixman_image_t* wrap24(DibImage& image) {
    return pixman_image_create_bits(PIXMAN_r8g8b8, image.width, image.height,
                                    reinterpret_cast<std::uint32_t*>(image.bits.data()), image.stride);
}

enum class PixmanMask { None, Solid, Picture, Key };

void pixmanComposite(benchmark::State& state, pixman_op_t op, PixmanMask maskKind) {
    // The plain picture serves all mask kinds, because pixman takes its mask as a separate image
    // and not as a right half of the source.
    Surface source = picture(kTransCopy);
    Surface target = screen();
    pixman_image_t* src = wrap24(source.image);
    pixman_image_t* dst = wrap24(target.image);
    std::vector<std::uint8_t> maskBytes(static_cast<size_t>(kWidth) * kHeight);
    // In an a8 mask 255 is opaque and 0 leaves the target alone. Key puts 0 on the pixels that
    // picture() paints black. The gradient is the inverse of the one in picture(): at (200, 100)
    // that one holds 44 and this one 211.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            maskBytes[static_cast<size_t>(y) * kWidth + x] =
                maskKind == PixmanMask::Key ? ((y % 3 == 0 && x == y % kWidth) ? 0 : 255) : static_cast<std::uint8_t>(255 - ((x + y) & 255));
    pixman_image_t* mask = nullptr;
    if (maskKind == PixmanMask::Solid) {
        // 0x8080 is 128 * 257, the 16-bit form of 128 out of 255, so it matches the alpha of 128
        // in Quillorn_Alpha.
        pixman_color_t half{0, 0, 0, 0x8080};
        mask = pixman_image_create_solid_fill(&half);
    } else if (maskKind != PixmanMask::None) {
        // The mask also borrows its memory, so maskBytes has to live until the unref below. One
        // byte per pixel gives a stride of 800, again a multiple of four.
        mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<std::uint32_t*>(maskBytes.data()), kWidth);
    }
    for (auto _ : state) {
        pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(target.image.bits.data());
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
    // Unref releases only pixman's own records; the pixel buffers belong to the surfaces and the
    // vector. With PixmanMask::None there is no mask to release.
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void Pixman_Copy(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_SRC, PixmanMask::None); }
void Pixman_Key(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_OVER, PixmanMask::Key); }
void Pixman_Mask(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_OVER, PixmanMask::Picture); }
void Pixman_Alpha(benchmark::State& state) { pixmanComposite(state, PIXMAN_OP_OVER, PixmanMask::Solid); }

void Memcpy_Frame(benchmark::State& state) {
    Surface source = picture(kTransCopy);
    Surface target = screen();
    for (auto _ : state) {
        // Both surfaces are 800 x 600 at 24 bits, so the target's size is also the source's. A
        // picture made in mask mode would not fit this copy.
        std::memcpy(target.image.bits.data(), source.image.bits.data(), target.image.bits.size());
        benchmark::DoNotOptimize(target.image.bits.data());
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3);
}

// ---- Decoding an 800 x 600 picture.

const std::vector<std::uint8_t>& jpegFile() {
    // The static is filled on the first call, which both JPEG benchmarks make before their loops,
    // so encoding is not timed and both decode the same bytes.
    static const std::vector<std::uint8_t> bytes = [] {
        Surface s = picture(kTransCopy);
        tjhandle handle = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // A null buffer with size 0 makes TurboJPEG allocate the output, which is why tjFree
        // releases it once the bytes are copied. The bottom-up flag matches the row order of the
        // DIB.
        tjCompress2(handle, s.image.bits.data(), kWidth, s.image.stride, kHeight, TJPF_BGR, &out, &size, TJSAMP_420,
                    90, TJFLAG_BOTTOMUP);
        std::vector<std::uint8_t> data(out, out + size);
        tjFree(out);
        tjDestroy(handle);
        return data;
    }();
    return bytes;
}

const std::vector<std::uint8_t>& pngFile() {
    static const std::vector<std::uint8_t> bytes = [] {
        Surface s = picture(kTransCopy);
        return encodeBgrBottomUpPng(s.image.bits.data(), kWidth, kHeight, s.image.stride);
    }();
    return bytes;
}

void Quillorn_JpegDecode(benchmark::State& state) {
    const auto& file = jpegFile();
    for (auto _ : state) {
        // A new image for each pass makes the allocation part of the time, as the vector inside
        // the bare loop does.
        DibImage image;
        benchmark::DoNotOptimize(decodeJpeg(image, file.data(), file.size()));
    }
}

void Bare_JpegDecode(benchmark::State& state) {
    const auto& file = jpegFile();
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        std::vector<std::uint8_t> pixels(static_cast<size_t>(dibStride(kWidth, 24)) * kHeight);
        tjDecompress2(handle, file.data(), file.size(), pixels.data(), kWidth, dibStride(kWidth, 24), kHeight, TJPF_BGR,
                      TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
}

void Quillorn_PngDecode(benchmark::State& state) {
    const auto& file = pngFile();
    for (auto _ : state) {
        DibImage image;
        benchmark::DoNotOptimize(decodePng(image, file.data(), file.size(), false, 1));
    }
}

void Bare_PngDecode(benchmark::State& state) {
    const auto& file = pngFile();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // The format is set after begin_read, which fills in the header fields and would overwrite
        // it, and before PNG_IMAGE_SIZE, which computes 800 * 3 * 600 bytes from it.
        image.format = PNG_FORMAT_BGR;
        std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(Quillorn_Copy);
BENCHMARK(Pixman_Copy);
BENCHMARK(Quillorn_Key);
BENCHMARK(Pixman_Key);
BENCHMARK(Quillorn_Mask);
BENCHMARK(Pixman_Mask);
BENCHMARK(Quillorn_Alpha);
BENCHMARK(Pixman_Alpha);
BENCHMARK(Memcpy_Frame);
BENCHMARK(Quillorn_JpegDecode);
BENCHMARK(Bare_JpegDecode);
BENCHMARK(Quillorn_PngDecode);
BENCHMARK(Bare_PngDecode);

}  // namespace

int main(int argc, char** argv) {
    // In each pair the program comes first and its yardstick second. The strings must equal the
    // registered function names. Quillorn_Copy appears twice, against pixman and against memcpy.
    return runWithTimeRatios(argc, argv, {
            {"Quillorn_Copy", "Pixman_Copy"},
            {"Quillorn_Key", "Pixman_Key"},
            {"Quillorn_Mask", "Pixman_Mask"},
            {"Quillorn_Alpha", "Pixman_Alpha"},
            {"Quillorn_Copy", "Memcpy_Frame"},
            {"Quillorn_JpegDecode", "Bare_JpegDecode"},
            {"Quillorn_PngDecode", "Bare_PngDecode"},
    });
}
