// The step effects: blinds, comb wipes and scrolls.  Each step copies part of
// the scene into the window picture (EffectSurface, which starts as what the
// window shows) and takes a fixed share of the duration.
#include <cstdlib>
#include <cstring>

#include "engine/engine_state.h"
#include "graphics/effect_frames.h"
#include "graphics/surface_blit.h"

namespace {

using Byte = std::uint8_t;

void copyColumn(Surface& window, const Surface& scene, int x, const ClipRect& r) {
    if (x < r.left || x > r.right) return;
    for (int y = r.top; y <= r.bottom; ++y)
        std::memcpy(window.image.row(y) + static_cast<size_t>(x) * 3, scene.image.row(y) + static_cast<size_t>(x) * 3, 3);
}

void copyRow(Surface& window, const Surface& scene, int y, const ClipRect& r) {
    if (y < r.top || y > r.bottom) return;
    const size_t from = static_cast<size_t>(r.left) * 3;
    std::memcpy(window.image.row(y) + from, scene.image.row(y) + from, static_cast<size_t>(r.right - r.left + 1) * 3);
}

void copyLine(EffectRun& run, bool columns, int at) {
    Surface& window = run.s.surfaces.effect;
    const Surface& scene = run.s.surfaces.scene;
    if (columns) copyColumn(window, scene, at, run.r);
    else copyRow(window, scene, at, run.r);
}

// The window picture starts as what the window shows.
void startWindowPicture(EffectRun& run) {
    SurfaceSet& set = run.s.surfaces;
    blitInto(set.effect, 0, 0, run.screen.width, run.screen.height, set.display, 0, 0);
}

// Step K (0-based) of STEPS ends at (K + 1) * numerator / denominator ms.
std::int64_t stepEnd(std::int64_t k, std::int64_t numerator, std::int64_t denominator) {
    return (k + 1) * numerator / denominator;
}

}  // namespace

// 2, 3: columns r.left + s, + 16, ...; 4, 5: rows.  Each of the 16 steps d / 16.
void runBlinds(EffectRun& run, int type) {
    const bool columns = type == 2 || type == 3;
    const bool reverse = type == 3 || type == 5;
    const int first = columns ? run.r.left : run.r.top;
    const int last = columns ? run.r.right : run.r.bottom;
    startWindowPicture(run);
    for (int k = 0; k < 16; ++k) {
        const int offset = reverse ? 15 - k : k;
        for (int at = first + offset; at <= last; at += 16) copyLine(run, columns, at);
        run.show(run.s.surfaces.effect);
        if (!run.paceTo(stepEnd(k, run.duration, 16))) return;
    }
}

// 6..9: comb wipes.  Each step copies the 24 lines k - 23 j (j = 0..23).
void runCombWipe(EffectRun& run, int type) {
    const bool columns = type == 6 || type == 7;
    const bool reverse = type == 7 || type == 9;
    const std::int64_t size = columns ? run.screen.width : run.screen.height;
    const std::int64_t limit = columns ? size * 1170 / 640 - 1 : size * 1010 / 480 - 1;
    const std::int64_t stepTimeNumerator = run.duration * size;
    const std::int64_t stepTimeDenominator = columns ? 30720 : 20160;
    std::int64_t step = 0;
    startWindowPicture(run);
    auto runStep = [&](std::int64_t k) {
        for (int j = 0; j < 24; ++j) copyLine(run, columns, static_cast<int>(k - 23 * j));
        run.show(run.s.surfaces.effect);
        return run.paceTo(stepEnd(step++, stepTimeNumerator, stepTimeDenominator));
    };
    if (!reverse) {
        for (std::int64_t k = 0; k <= limit; k += 24)
            if (!runStep(k)) return;
    } else {
        for (std::int64_t k = limit; k >= 0; k -= 24)
            if (!runStep(k)) return;
    }
}

namespace {

// The window picture moved by (dx, dy) pixels; what is uncovered keeps its bytes.
void scrollWindow(Surface& window, int dx, int dy) {
    DibImage& image = window.image;
    const int width = image.width, height = image.height;
    if (dx != 0) {
        const size_t moved = static_cast<size_t>(width - std::abs(dx)) * 3;
        for (int y = 0; y < height; ++y) {
            Byte* row = image.row(y);
            if (dx > 0) std::memmove(row + static_cast<size_t>(dx) * 3, row, moved);
            else std::memmove(row, row - static_cast<std::ptrdiff_t>(dx) * 3, moved);
        }
    }
    if (dy > 0)
        for (int y = height - 1; y >= dy; --y) std::memcpy(image.row(y), image.row(y - dy), static_cast<size_t>(image.stride));
    if (dy < 0)
        for (int y = 0; y < height + dy; ++y) std::memcpy(image.row(y), image.row(y - dy), static_cast<size_t>(image.stride));
}

void copyBlock(Surface& window, const Surface& scene, int toX, int toY, int fromX, int fromY, int w, int h) {
    for (int i = 0; i < h; ++i)
        std::memcpy(window.image.row(toY + i) + static_cast<size_t>(toX) * 3,
                    scene.image.row(fromY + i) + static_cast<size_t>(fromX) * 3, static_cast<size_t>(w) * 3);
}

}  // namespace

// 11..14: the whole window scrolls by 8 columns or 6 rows a step while the
// scene comes in from the opposite edge.
void runScroll(EffectRun& run, int type) {
    Surface& window = run.s.surfaces.effect;
    const Surface& scene = run.s.surfaces.scene;
    const int W = run.screen.width, H = run.screen.height;
    const bool horizontal = type == 11 || type == 12;
    const std::int64_t numerator = run.duration * (horizontal ? W : H);
    const std::int64_t denominator = horizontal ? 51200 : 38400;
    std::int64_t step = 0;
    startWindowPicture(run);
    auto frame = [&](int n) {
        switch (type) {
            case 11: scrollWindow(window, 8, 0); copyBlock(window, scene, 0, 0, n, 0, 8, H); break;
            case 12: scrollWindow(window, -8, 0); copyBlock(window, scene, W - 8, 0, n, 0, 8, H); break;
            case 13: scrollWindow(window, 0, 6); copyBlock(window, scene, 0, 0, 0, n, W, 6); break;
            default: scrollWindow(window, 0, -6); copyBlock(window, scene, 0, H - 6, 0, n, W, 6); break;
        }
        run.show(window);
        return run.paceTo(stepEnd(step++, numerator, denominator));
    };
    switch (type) {
        case 11: for (int n = W - 8; n >= 0; n -= 8) if (!frame(n)) return; break;
        case 12: for (int n = 0; n < W - 7; n += 8) if (!frame(n)) return; break;
        case 13: for (int n = H - 6; n >= 0; n -= 6) if (!frame(n)) return; break;
        default: for (int n = 0; n <= H - 6; n += 6) if (!frame(n)) return; break;
    }
}
