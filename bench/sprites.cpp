// DrawTransformedCell of a 512 x 512 mask-mode sprite at 37 degrees and
// 150 % in each blend, and of a full-screen sprite at 45 degrees, beside
// pixman on the same buffers (affine transform, nearest filter: OVER for the
// normal blend, ADD for the additive one; the subtractive one against
// pixman's transform into a scratch box and a plain vectorised saturating
// subtract).  And AnimationTick over 1000 loaded sprites of which 10
// animate, beside 10 sprites that all animate.  The ratios are printed at
// the end.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "time_ratios.h"
#include "engine/engine_state.h"
#include "graphics/animation.h"
#include "graphics/scene_commands.h"
#include "graphics/sprite_commands.h"
#include "graphics/surface_blit.h"
#include "graphics/transformed_cell.h"
#include "platform/platform.h"

namespace {

// Times drawTransformedCell and animationTick, each beside a yardstick. For the transform that is
// pixman, fed the same picture from patternAt and maskAt and a matrix that placement derives from
// the engine's own inverse mapping. For the tick it is the same call with only the ten animated
// sprites loaded, so the ratio shows what the 990 still ones cost. Targets are not cleared between
// passes, so each blend works on the result of the one before.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kSide = 512;

// The casts keep the low byte, so the pattern repeats: at (300, 5) the first component is 905,
// stored as 137.
Bgr patternAt(int x, int y) {
    return {static_cast<std::uint8_t>(x * 3 + y), static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(y * 5)};
}

// A soft border: 255 on the outermost pixels, 8 less with each pixel inward, 7 at distance 31 and
// 0 from 32 on. Without the cut at 32 the next step would be -1, which wraps to 255. x and y must
// lie within 0..kSide - 1.
std::uint8_t maskAt(int x, int y) {
    const int edge = std::min({x, y, kSide - 1 - x, kSide - 1 - y});
    return static_cast<std::uint8_t>(edge >= 32 ? 0 : 255 - edge * 8);
}

// The bitmap is twice as wide as the sprite: the picture fills the left half, and the right half
// holds the mask, its value repeated in all three components.
Surface maskedSprite() {
    Surface s;
    s.createBlank(2 * kSide, kSide, 24);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            writePixel(s.image, x, y, patternAt(x, y));
            const std::uint8_t m = maskAt(x, y);
            writePixel(s.image, kSide + x, y, {m, m, m});
        }
    s.transMode = kTransAlphaMask;
    s.alpha = 255;
    return s;
}

Surface screen(int width, int height) {
    Surface s;
    s.createBlank(width, height, 24);
    std::fill(s.image.bits.begin(), s.image.bits.end(), 90);
    return s;
}

// blend is 0 for normal, 1 for additive and 2 for subtractive. At 150 % the turned sprite reaches
// past all four sides of the 800 x 600 target, so clipping is part of what is timed.
void drawTransformed(benchmark::State& state, int blend) {
    const Surface sprite = maskedSprite();
    Surface target = screen(kWidth, kHeight);
    for (auto _ : state) {
        drawTransformedCell(sprite, target, kWidth / 2, kHeight / 2, 150, 150, 37, blend);
        benchmark::DoNotOptimize(target.image.bits.data());
    }
}

void Quillorn_Lsp2Normal(benchmark::State& state) { drawTransformed(state, 0); }
void Quillorn_Lsp2Add(benchmark::State& state) { drawTransformed(state, 1); }
void Quillorn_Lsp2Sub(benchmark::State& state) { drawTransformed(state, 2); }

// Every source pixel is opaque here, but the turned picture does not reach the target's corners.
void Quillorn_FullScreen45(benchmark::State& state) {
    Surface sprite = screen(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) writePixel(sprite.image, x, y, patternAt(x, y));
    sprite.transMode = kTransCopy;
    sprite.alpha = 255;
    Surface target = screen(640, 480);
    for (auto _ : state) {
        drawTransformedCell(sprite, target, 320, 240, 100, 100, 45, 0);
        benchmark::DoNotOptimize(target.image.bits.data());
    }
}

// ---- pixman with the same inverse mapping.

pixman_image_t* wrap24(DibImage& image) {
    // The pixman image works directly on the surface's bytes, so the surface must outlive it and
    // keep its buffer. On a little-endian machine r8g8b8 lies in memory as blue, green, red.
    return pixman_image_create_bits(PIXMAN_r8g8b8, image.width, image.height,
                                    reinterpret_cast<std::uint32_t*>(image.bits.data()), image.stride);
}

// The picture with its mask as alpha, 32 bits a pixel.
std::vector<std::uint32_t> argbSprite() {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Bgr c = patternAt(x, y);
            // The mask counts the other way from alpha: 255 at the border becomes 0, and 0 in the
            // middle becomes 255.
            const std::uint32_t a = 255u - maskAt(x, y);
            pixels[static_cast<size_t>(y) * kSide + x] = a << 24 | std::uint32_t{c.red} << 16 | c.green << 8 | c.blue;
        }
    return pixels;
}

// The square DrawTransformedCell walks, and pixman's transform from it.
struct Placement {
    // side is odd, 2r + 1, which puts the centre on a pixel; left and top may be negative.
    int left, top, side;
    pixman_transform_t transform;
};

// x and y are where the cell's centre lands on the target. The scale and rotation must be ones
// that have an inverse mapping, since the result is dereferenced at once.
Placement placement(int cellWidth, int height, int x, int y, int scale, int rotation) {
    const InverseMapping m = *inverseMappingFor(scale, scale, rotation);
    const std::int64_t r = transformedRadius(cellWidth, height, scale, scale);
    Placement p{static_cast<int>(x - r), static_cast<int>(y - r), static_cast<int>(2 * r + 1), {}};
    // Destination (0, 0) of the composite is (left, top).
    auto f = [](std::int64_t v) { return static_cast<pixman_fixed_t>(v); };
    // The box's corner as seen from the centre, so both equal -r.
    const std::int64_t du = p.left - x, dv = p.top - y;
    // Each third column entry is the source point, in 16.16 fixed point, that the box's corner
    // maps to: the cell's centre plus the corner's offset put through the matrix. With an
    // unscaled, unrotated mapping, a 512-wide cell and r = 300, x starts at 256 - 300 = -44. The
    // sums are made in 64 bits and must fit 32 when narrowed.
    p.transform = {{{f(m.a11), f(m.a12), f((std::int64_t{cellWidth / 2} << 16) + du * m.a11 + dv * m.a12)},
                    {f(m.a21), f(m.a22), f((std::int64_t{height / 2} << 16) + du * m.a21 + dv * m.a22)},
                    {0, 0, pixman_fixed_1}}};
    return p;
}

void pixmanTransformed(benchmark::State& state, pixman_op_t op) {
    std::vector<std::uint32_t> argb = argbSprite();
    // The image reads argb in place, so the vector has to stay alive and unresized until the
    // unref.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, argb.data(), kSide * 4);
    Surface target = screen(kWidth, kHeight);
    pixman_image_t* dst = wrap24(target.image);
    Placement p = placement(kSide, kSide, kWidth / 2, kHeight / 2, 150, 37);
    pixman_image_set_transform(src, &p.transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // The box is clipped to the target by hand, and the part cut off becomes the source offset.
    // With r = 543, for example, p.left is -143, so drawing starts at column 0 of the target and
    // column 143 of the box, 800 wide.
    const int left = std::max(0, p.left), top = std::max(0, p.top);
    const int width = std::min(kWidth, p.left + p.side) - left, height = std::min(kHeight, p.top + p.side) - top;
    for (auto _ : state) {
        // The source offsets count in box coordinates, before the transform. Points that map
        // outside the sprite read as transparent, pixman's default, and leave the target as it was
        // under OVER and ADD.
        pixman_image_composite32(op, src, nullptr, dst, left - p.left, top - p.top, 0, 0, left, top, width, height);
        benchmark::DoNotOptimize(target.image.bits.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void Pixman_Lsp2Over(benchmark::State& state) { pixmanTransformed(state, PIXMAN_OP_OVER); }
void Pixman_Lsp2Add(benchmark::State& state) { pixmanTransformed(state, PIXMAN_OP_ADD); }

// Subtraction: pixman transforms into a scratch box, then one saturating
// subtract over the box's bytes.
void Pixman_Lsp2Sub(benchmark::State& state) {
    std::vector<std::uint32_t> argb = argbSprite();
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, argb.data(), kSide * 4);
    Surface target = screen(kWidth, kHeight);
    Placement p = placement(kSide, kSide, kWidth / 2, kHeight / 2, 150, 37);
    pixman_image_set_transform(src, &p.transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    const int left = std::max(0, p.left), top = std::max(0, p.top);
    const int width = std::min(kWidth, p.left + p.side) - left, height = std::min(kHeight, p.top + p.side) - top;
    // The scratch surface covers only the visible part of the box, so its row 0 belongs to the
    // target's row top.
    Surface scratch = screen(width, height);
    pixman_image_t* box = wrap24(scratch.image);
    for (auto _ : state) {
        // SRC replaces the whole scratch area, so nothing is carried over from the pass before;
        // outside the sprite it writes 0, which subtracts nothing.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, box, left - p.left, top - p.top, 0, 0, 0, 0, width,
                                 height);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* d = target.image.row(top + y) + 3 * left;
            const std::uint8_t* s = scratch.image.row(y);
            // Works byte by byte, as all three components are treated alike: 90 - 40 gives 50,
            // while 90 - 100 stops at 0 instead of wrapping.
            for (int i = 0; i < 3 * width; ++i) d[i] = static_cast<std::uint8_t>(d[i] > s[i] ? d[i] - s[i] : 0);
        }
        benchmark::DoNotOptimize(target.image.bits.data());
    }
    pixman_image_unref(box);
    pixman_image_unref(src);
}

void Pixman_FullScreen45(benchmark::State& state) {
    std::vector<std::uint32_t> argb(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Bgr c = patternAt(x, y);
            // Alpha is full everywhere, so OVER simply replaces the target wherever the sprite
            // covers it.
            argb[static_cast<size_t>(y) * 640 + x] = 0xFF000000u | std::uint32_t{c.red} << 16 | c.green << 8 | c.blue;
        }
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 640, 480, argb.data(), 640 * 4);
    Surface target = screen(640, 480);
    pixman_image_t* dst = wrap24(target.image);
    Placement p = placement(640, 480, 320, 240, 100, 45);
    pixman_image_set_transform(src, &p.transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        // The whole target is drawn, its pixel (0, 0) being column -p.left and row -p.top of the
        // box.
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, -p.left, -p.top, 0, 0, 0, 0, 640, 480);
        benchmark::DoNotOptimize(target.image.bits.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// ---- AnimationTick.

struct AnimatedScreen {
    // Declared before state so that it is destroyed after it: state keeps a bare pointer to the
    // platform.
    std::unique_ptr<platform::Platform> platform = platform::makeHeadlessPlatform(platform::HeadlessOptions{});
    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();

    // LOADED sprites in all, the first ANIMATED of them with three cells;
    // the still ones lie apart from the animated ones.
    AnimatedScreen(int loaded, int animated) {
        EngineState& s = *state;
        s.platform = platform.get();
        installSceneHooks(s);
        installSpriteHooks(s);
        s.surfaces.createAtScreenSize(640, 480);
        for (int n = 0; n < loaded; ++n) {
            SpriteSlot& slot = s.sprites.sprites[static_cast<size_t>(n)];
            const bool moving = n < animated;
            slot.tag = moving ? "animated" : "still";
            // An animated bitmap is three 16-pixel cells side by side, 48 wide; a still one is a
            // single cell.
            slot.surface.createBlank(moving ? 48 : 16, 16, 24);
            slot.surface.transMode = kTransCopy;
            slot.surface.cellCount = moving ? 3 : 1;
            slot.surface.animMode = 0;
            slot.surface.cellDelay = 100;
            slot.visible = 1;
            // Animated sprites stand in one row at the top, 20 pixels apart. Still ones fill rows
            // of 40 from y = 100 down: sprite 10 is at (160, 100) and sprite 999 at (624, 436), so
            // all of them lie on the 640 x 480 screen.
            slot.x = moving ? 20 * n : (n % 40) * 16;
            slot.y = moving ? 10 : 100 + (n / 40) * 14;
        }
        // Called once, after the slots have been filled directly.
        s.sprites.spritesChanged();
    }
};

// loaded counts the ten animated sprites too, so it must be at least 10.
void tick(benchmark::State& state, int loaded) {
    AnimatedScreen screen(loaded, 10);
    for (auto _ : state) {
        // 101 is just past the cellDelay of 100, so the animated sprites are due again on each
        // pass.
        screen.platform->sleep(101);
        animationTick(*screen.state);
    }
}

void Quillorn_Tick1000Loaded10Animated(benchmark::State& state) { tick(state, 1000); }
void Quillorn_Tick10Animated(benchmark::State& state) { tick(state, 10); }

BENCHMARK(Quillorn_Lsp2Normal);
BENCHMARK(Pixman_Lsp2Over);
BENCHMARK(Quillorn_Lsp2Add);
BENCHMARK(Pixman_Lsp2Add);
BENCHMARK(Quillorn_Lsp2Sub);
BENCHMARK(Pixman_Lsp2Sub);
BENCHMARK(Quillorn_FullScreen45);
BENCHMARK(Pixman_FullScreen45);
BENCHMARK(Quillorn_Tick1000Loaded10Animated);
BENCHMARK(Quillorn_Tick10Animated);

}  // namespace

int main(int argc, char** argv) {
    return runWithTimeRatios(argc, argv,
                             {{"Quillorn_Lsp2Normal", "Pixman_Lsp2Over"},
                              {"Quillorn_Lsp2Add", "Pixman_Lsp2Add"},
                              {"Quillorn_Lsp2Sub", "Pixman_Lsp2Sub"},
                              {"Quillorn_FullScreen45", "Pixman_FullScreen45"},
                              {"Quillorn_Tick1000Loaded10Animated", "Quillorn_Tick10Animated"}});
}
