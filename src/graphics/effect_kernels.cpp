#include "graphics/effect_kernels.h"

#include <algorithm>
#include <cstring>

#include "graphics/blend.h"

namespace {

using Byte = std::uint8_t;

// GCC's cheapest vectoriser cost model (the one of -O2) leaves the strided
// crossfade loop scalar; it pays for itself many times over.
#if defined(__GNUC__) && !defined(__clang__)
#define QUILLORN_VECTORISE __attribute__((optimize("vect-cost-model=dynamic")))
#else
#define QUILLORN_VECTORISE
#endif

// floor(a * b / 255) in 16 bits, which vectorises more widely than 32.
inline std::uint16_t mul255(std::uint16_t a, std::uint16_t b) {
    const std::uint16_t x = static_cast<std::uint16_t>(a * b);
    return static_cast<std::uint16_t>((x + 1 + (x >> 8)) >> 8);
}

bool wholeImage(const DibImage& image, const ClipRect& clip) {
    return clip.left == 0 && clip.top == 0 && clip.right == image.width - 1 && clip.bottom == image.height - 1;
}

// The byte offset of CLIP's first pixel in each row, and the byte count.
template <typename Fn>
void forEachRow(const DibImage& image, const ClipRect& clip, Fn&& fn) {
    if (wholeImage(image, clip)) {
        fn(size_t{0}, static_cast<size_t>(image.imageSize));
        return;
    }
    const size_t count = static_cast<size_t>(clip.right - clip.left + 1) * 3;
    for (int y = clip.top; y <= clip.bottom; ++y)
        fn(static_cast<size_t>(image.stride) * static_cast<size_t>(image.height - 1 - y) +
               static_cast<size_t>(clip.left) * 3,
           count);
}

// Only every second byte, from FIRST (0 or 1) on: the others keep their value.
QUILLORN_VECTORISE void crossfadeBytes(Byte* __restrict out, const Byte* __restrict scene, const Byte* __restrict display, size_t n,
                    std::uint16_t level, size_t first) {
    const std::uint16_t inverse = static_cast<std::uint16_t>(255 - level);
    for (size_t i = first; i < n; i += 2)
        out[i] = static_cast<Byte>(mul255(level, scene[i]) + mul255(inverse, display[i]));
}

// The alpha of each byte of PIXELS pixels, from the first byte of each mask
// pixel; a pixel whose alpha reaches 255 is done from now on.
QUILLORN_VECTORISE void maskCrossfadeAlpha(Byte* __restrict alpha, Byte* __restrict flags, const Byte* __restrict mask,
                                           size_t pixels, int level) {
    for (size_t x = 0; x < pixels; ++x) {
        const int e = level - mask[x * 3];
        const int clamped = e < 0 ? 0 : (e > 255 ? 255 : e);
        const Byte a = flags[x] ? Byte{0} : static_cast<Byte>(clamped);
        flags[x] = static_cast<Byte>(flags[x] | (e > 254 ? 1 : 0));
        alpha[x * 3] = a;
        alpha[x * 3 + 1] = a;
        alpha[x * 3 + 2] = a;
    }
}

QUILLORN_VECTORISE void blendWhereAlpha(Byte* __restrict out, const Byte* __restrict scene, const Byte* __restrict old,
                                        const Byte* __restrict alpha, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const std::uint16_t a = alpha[i];
        const auto blended = static_cast<Byte>(mul255(a, scene[i]) + mul255(static_cast<std::uint16_t>(255 - a), old[i]));
        out[i] = a ? blended : out[i];
    }
}

}  // namespace

void crossfadeFrame(Surface& out, const Surface& scene, const Surface& display, const ClipRect& clip, unsigned level,
                    unsigned parity) {
    forEachRow(out.image, clip, [&](size_t offset, size_t count) {
        // The first byte of this run that has the frame's parity.
        const size_t first = (offset & 1) == (parity & 1) ? 0 : 1;
        crossfadeBytes(out.image.bits.data() + offset, scene.image.bits.data() + offset,
                       display.image.bits.data() + offset, count, static_cast<std::uint16_t>(level), first);
    });
}

// Each pixel's step, once per row in two passes: the first turns mask value
// and done flag into one alpha byte for each of the pixel's three bytes
// (0: the pixel keeps its value), the second blends byte by byte.  An alpha
// of 255 gives the scene's byte exactly, so a finished pixel needs no copy of
// its own, and the byte loop vectorises like the plain crossfade.
void maskCrossfadeFrame(Surface& display, const Surface& scene, const Surface& old, const Surface& mask,
                        std::vector<std::uint8_t>& done, const ClipRect& clip, int level) {
    const DibImage& image = display.image;
    if (clip.right < clip.left) return;
    const size_t first = static_cast<size_t>(clip.left);
    const size_t pixels = static_cast<size_t>(clip.right - clip.left + 1);
    std::vector<Byte> alpha(pixels * 3);
    for (int y = clip.top; y <= clip.bottom; ++y) {
        const size_t rowStart = static_cast<size_t>(image.stride) * static_cast<size_t>(image.height - 1 - y) + first * 3;
        Byte* flags = done.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) + first;
        maskCrossfadeAlpha(alpha.data(), flags, mask.image.bits.data() + rowStart, pixels, level);
        blendWhereAlpha(display.image.bits.data() + rowStart, scene.image.bits.data() + rowStart,
                        old.image.bits.data() + rowStart, alpha.data(), pixels * 3);
    }
}

void maskWipeFrame(Surface& display, const Surface& scene, Surface& mask, const ClipRect& clip, int level) {
    const DibImage& image = display.image;
    for (int y = clip.top; y <= clip.bottom; ++y) {
        const size_t rowStart = static_cast<size_t>(image.stride) * static_cast<size_t>(image.height - 1 - y);
        Byte* d = display.image.bits.data() + rowStart;
        const Byte* s = scene.image.bits.data() + rowStart;
        Byte* m = mask.image.bits.data() + rowStart;
        for (int x = clip.left; x <= clip.right; ++x) {
            const size_t p = static_cast<size_t>(x) * 3;
            if (m[p] > level) continue;
            std::memcpy(d + p, s + p, 3);
            m[p] = 255;
        }
    }
}

void mosaicFrame(DibImage& target, const DibImage& source, int block) {
    const int width = std::min(target.width, source.width), height = std::min(target.height, source.height);
    block = std::max(block, 1);
    // Memory rows are bottom-up, so memory row 0 is the picture's bottom row.
    for (int by = 0; by < height; by += block) {
        const Byte* colourRow = source.bits.data() + static_cast<size_t>(source.stride) * static_cast<size_t>(by);
        const int rows = std::min(block, height - by);
        Byte* first = target.bits.data() + static_cast<size_t>(target.stride) * static_cast<size_t>(by);
        for (int bx = 0; bx < width; bx += block) {
            const Byte* colour = colourRow + static_cast<size_t>(bx) * 3;
            const int columns = std::min(block, width - bx);
            Byte* p = first + static_cast<size_t>(bx) * 3;
            for (int i = 0; i < columns; ++i, p += 3) std::memcpy(p, colour, 3);
        }
        for (int r = 1; r < rows; ++r)
            std::memcpy(first + static_cast<size_t>(target.stride) * static_cast<size_t>(r), first,
                        static_cast<size_t>(width) * 3);
    }
}
