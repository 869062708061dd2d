#include "graphics/halftone.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/surface.h"

namespace {

// The source span [first, last) that target position I of N covers out of
// SOURCE positions; never empty, so an enlarged axis takes its nearest pixel.
struct Span {
    int first, last;
};
Span spanOf(int i, int n, int source) {
    const int first = static_cast<int>(static_cast<std::int64_t>(i) * source / n);
    const int last = static_cast<int>(static_cast<std::int64_t>(i + 1) * source / n);
    return {first, std::max(last, first + 1)};
}

}  // namespace

/* Separable: the rows of one target row's span are summed per source
   column first, then each target pixel sums its column span of those
   sums.  Each source byte is read once per target row it belongs to. */
void stretchHalftone(DibImage& target, const DibImage& source) {
    if (!target.hasImage() || !source.hasImage() || target.bitCount != 24 || source.bitCount != 24) return;
    if (target.width == source.width && target.height == source.height) {
        std::copy(source.bits.begin(), source.bits.end(), target.bits.begin());
        return;
    }
    std::vector<Span> columns(static_cast<size_t>(target.width));
    for (int x = 0; x < target.width; ++x) columns[static_cast<size_t>(x)] = spanOf(x, target.width, source.width);
    std::vector<std::uint32_t> sums(static_cast<size_t>(source.width) * 3);
    for (int y = 0; y < target.height; ++y) {
        const Span rows = spanOf(y, target.height, source.height);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = rows.first; sy < rows.last; ++sy) {
            const std::uint8_t* in = source.row(sy);
            for (size_t i = 0; i < sums.size(); ++i) sums[i] += in[i];
        }
        const std::uint32_t rowCount = static_cast<std::uint32_t>(rows.last - rows.first);
        std::uint8_t* out = target.row(y);
        for (int x = 0; x < target.width; ++x) {
            const Span span = columns[static_cast<size_t>(x)];
            std::uint64_t b = 0, g = 0, r = 0;
            for (int sx = span.first; sx < span.last; ++sx) {
                const std::uint32_t* p = &sums[static_cast<size_t>(sx) * 3];
                b += p[0];
                g += p[1];
                r += p[2];
            }
            const std::uint64_t count = std::uint64_t{rowCount} * static_cast<std::uint64_t>(span.last - span.first);
            out[0] = static_cast<std::uint8_t>((b + count / 2) / count);
            out[1] = static_cast<std::uint8_t>((g + count / 2) / count);
            out[2] = static_cast<std::uint8_t>((r + count / 2) / count);
            out += 3;
        }
    }
}
