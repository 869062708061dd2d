// A typical composed frame (a background, three standing pictures in mask
// mode, twenty small sprites, the text window's colour multiply and a text
// layer) at 640 x 480 and 800 x 600, one crossfade frame and one
// mask-crossfade frame, each beside pixman doing the same layers on the same
// buffers and memcpy of the same bytes.  The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "time_ratios.h"
#include "engine/engine_state.h"
#include "graphics/blend.h"
#include "graphics/compose_scene.h"
#include "graphics/effect_kernels.h"
#include "graphics/surface_blit.h"

namespace {

// Both benchmarks draw these same layers; changing a count or size here changes the work on both
// sides.
constexpr int kSprites = 20, kSpriteSize = 64;
constexpr int kStandingWidth = 240;

Bgr patternAt(int x, int y) {
    return {static_cast<std::uint8_t>(x * 3 + y), static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(y * 5)};
}

// A picture in mask mode: the picture on the left, a soft-edged mask on the right.
void makeMasked(Surface& s, int width, int height) {
    // The surface is twice as wide as the picture, to hold the mask beside it.
    s.createBlank(2 * width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            writePixel(s.image, x, y, patternAt(x + 7, y));
            // The distance to the nearest edge makes the soft border: 0 at the edge gives mask 255
            // (transparent), 8 gives 127, and from 16 inwards the mask is 0 (opaque).
            const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
            const auto m = static_cast<std::uint8_t>(edge >= 16 ? 0 : 255 - edge * 16);
            // The mask is grey, so reading any one channel gives its value; PixmanPicture reads
            // blue.
            writePixel(s.image, width + x, y, {m, m, m});
        }
    s.transMode = kTransAlphaMask;
}

// The layer callbacks set in typicalScreen hold a reference to this object, so it must outlive the
// engine state and stay where it is. The benchmarks declare it before the state for that reason.
struct Frame {
    int width, height;
    // Right and bottom are inclusive, which is why widths and heights taken from it add 1.
    ClipRect window;  // the text window
    std::uint32_t windowColour = 0x808080;
    std::vector<std::uint8_t> coverage;  // text coverage per screen pixel
    Surface sprites[kSprites];
    int spriteX[kSprites], spriteY[kSprites];
};

// The state of a typical screen.
std::unique_ptr<EngineState> typicalScreen(int width, int height, Frame& f) {
    auto s = std::make_unique<EngineState>();
    s->script.screenWidth = width;
    s->script.screenHeight = height;
    // The surfaces must exist at screen size before the loops below write to their pixels.
    s->surfaces.createAtScreenSize(width, height);
    s->scene.resetPerRun(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            writePixel(s->surfaces.background.image, x, y, patternAt(x, y));
            // The text layer is one flat colour; where text appears is decided by coverage alone.
            writePixel(s->surfaces.textLayer.image, x, y, {240, 240, 240});
        }
    for (int i = 0; i < kStandingCount; ++i) {
        StandingPicture& picture = s->scene.standing[static_cast<size_t>(i)];
        // The pictures are 400 pixels high on a 480-line screen and 500 on a 600-line one.
        makeMasked(picture.surface, kStandingWidth, height * 5 / 6);
        picture.tag = "picture";
        // Centres the picture on its standing position, 120 pixels to each side; the next line
        // puts its lower edge at the bottom of the screen.
        picture.x = s->scene.centres[static_cast<size_t>(i)] - kStandingWidth / 2;
        picture.y = height - picture.surface.image.height;
    }
    f.width = width;
    f.height = height;
    // At 640 x 480 this is x 20 to 619 and y 320 to 459.
    f.window = {20, height * 2 / 3, width - 21, height - 21};
    f.coverage.assign(static_cast<size_t>(width) * height, 0);
    // Marks about two fifths of the area inside a 10-pixel margin as text, in blocks 3 wide and 4
    // high that form diagonals. At (39, 330), 13 + 82 = 95 leaves 0 and is covered; at (30, 330),
    // 92 leaves 2 and is not.
    for (int y = f.window.top + 10; y < f.window.bottom - 10; ++y)
        for (int x = f.window.left + 10; x < f.window.right - 10; ++x)
            if ((x / 3 + y / 4) % 5 < 2) f.coverage[static_cast<size_t>(y) * width + x] = 255;
    for (int i = 0; i < kSprites; ++i) {
        makeMasked(f.sprites[i], kSpriteSize, kSpriteSize);
        f.spriteX[i] = (i * 97) % (width - kSpriteSize);
        // The sprites stay above the text window: at 480 lines the lowest possible top is 239, so
        // the last line is 302, and the window starts at 320.
        f.spriteY[i] = (i * 53) % (height / 2);
    }
    // Stand-ins for the sprite and text-window layers that land with their parts.
    s->scene.layers.drawSprite = [&f](EngineState& st, int n, Surface& scene, const ClipRect& clip) {
        // The composer may ask for sprite numbers beyond those in the frame, so these are ignored
        // rather than read past the array.
        if (n < kSprites) drawSurfaceCell(f.sprites[n], scene, clip, f.spriteX[n], f.spriteY[n], screenSizeOf(st));
    };
    s->scene.layers.drawTextWindow = [&f](EngineState& st, Surface& scene, const ClipRect& clip) {
        const ClipRect w = f.window;
        const Bgr colour = bgrFromColorRef(f.windowColour);
        // Limits the work to the overlap of window and clip. Without an overlap the bounds cross
        // and the loops do not run.
        const int left = std::max(w.left, clip.left), right = std::min(w.right, clip.right);
        for (int y = std::max(w.top, clip.top); y <= std::min(w.bottom, clip.bottom); ++y) {
            std::uint8_t* p = scene.image.row(y) + static_cast<size_t>(left) * 3;
            const std::uint8_t* t = st.surfaces.textLayer.image.row(y) + static_cast<size_t>(left) * 3;
            // Coverage has one byte per pixel where the images have three, so it is indexed by x
            // while p and t advance by 3.
            const std::uint8_t* c = f.coverage.data() + static_cast<size_t>(y) * f.width + left;
            for (int x = 0; x < right - left + 1; ++x, p += 3, t += 3) {
                // The scene is darkened by the window colour first and the text is blended over
                // the result. A channel of 200 times 128 / 255 gives 100; coverage 0 leaves 100
                // and coverage 255 gives the text's 240.
                p[0] = blendOver(c[x], t[0], multiplyDiv255(p[0], colour.blue));
                p[1] = blendOver(c[x], t[1], multiplyDiv255(p[1], colour.green));
                p[2] = blendOver(c[x], t[2], multiplyDiv255(p[2], colour.red));
            }
        }
    };
    return s;
}

void Quillorn_ComposeFrame(benchmark::State& state) {
    Frame f;
    auto s = typicalScreen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), f);
    for (auto _ : state) {
        // No clip is passed, so the whole frame is composed each time.
        composeScene(*s, std::nullopt);
        benchmark::DoNotOptimize(s->surfaces.scene.image.bits.data());
    }
    // Counts the bytes of one finished frame, however many layers went into it: 921600 at 640 x
    // 480, the same amount that Memcpy_Frame copies.
    state.SetBytesProcessed(state.iterations() * f.width * f.height * 3);
}

// ---- pixman doing the same layers on the same 24-bit buffers.

pixman_image_t* wrap24(DibImage& image) {
    // The pixman image uses the DIB's own memory without copying it, so the DibImage must stay
    // alive and unresized until the image is released. The stride is given in bytes.
    return pixman_image_create_bits(PIXMAN_r8g8b8, image.width, image.height, reinterpret_cast<std::uint32_t*>(image.bits.data()),
                                    image.stride);
}

// The picture half of a mask-mode Surface and its mask as pixman alpha (255 - m).
struct PixmanPicture {
    // This wraps the full double-width surface; compositing only width columns from x = 0 keeps
    // the mask half out of the picture.
    pixman_image_t* colour;
    pixman_image_t* alpha;
    // The memory behind alpha. The object is held through unique_ptr and not copied, since a copy
    // would release both pixman images twice.
    std::vector<std::uint8_t> alphaBytes;
    int width, height;
    PixmanPicture(Surface& s) : width(s.cellWidth()), height(s.image.height) {
        // pixman needs rows that are a multiple of 4 bytes long.
        const int stride = (width + 3) / 4 * 4;
        alphaBytes.assign(static_cast<size_t>(stride) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                alphaBytes[static_cast<size_t>(y) * stride + x] = static_cast<std::uint8_t>(255 - readPixel(s.image, width + x, y).blue);
        colour = wrap24(s.image);
        alpha = pixman_image_create_bits(PIXMAN_a8, width, height, reinterpret_cast<std::uint32_t*>(alphaBytes.data()), stride);
    }
    ~PixmanPicture() {
        pixman_image_unref(colour);
        pixman_image_unref(alpha);
    }
};

void Pixman_ComposeFrame(benchmark::State& state) {
    Frame f;
    auto s = typicalScreen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), f);
    pixman_image_t* scene = wrap24(s->surfaces.scene.image);
    pixman_image_t* background = wrap24(s->surfaces.background.image);
    pixman_image_t* text = wrap24(s->surfaces.textLayer.image);
    pixman_image_t* coverage =
        pixman_image_create_bits(PIXMAN_a8, f.width, f.height, reinterpret_cast<std::uint32_t*>(f.coverage.data()), f.width);
    std::vector<std::unique_ptr<PixmanPicture>> standing, sprites;
    for (auto& picture : s->scene.standing) standing.push_back(std::make_unique<PixmanPicture>(picture.surface));
    for (auto& sprite : f.sprites) sprites.push_back(std::make_unique<PixmanPicture>(sprite));
    // pixman colours have 16 bits per channel, so 0x80 is repeated as 0x8080 to match the window
    // colour 0x808080.
    pixman_color_t grey{0x8080, 0x8080, 0x8080, 0xffff};
    pixman_image_t* windowColour = pixman_image_create_solid_fill(&grey);
    const ClipRect w = f.window;
    for (auto _ : state) {
        // SRC overwrites the previous frame. The layers then follow from back to front: standing
        // pictures, sprites, the window's multiply and the text.
        pixman_image_composite32(PIXMAN_OP_SRC, background, nullptr, scene, 0, 0, 0, 0, 0, 0, f.width, f.height);
        for (size_t i = 0; i < standing.size(); ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, standing[i]->colour, standing[i]->alpha, scene, 0, 0, 0, 0,
                                     s->scene.standing[i].x, s->scene.standing[i].y, standing[i]->width, standing[i]->height);
        // Counts down so that sprite 0 is drawn last and ends up on top.
        for (int i = kSprites - 1; i >= 0; --i)
            pixman_image_composite32(PIXMAN_OP_OVER, sprites[static_cast<size_t>(i)]->colour, sprites[static_cast<size_t>(i)]->alpha,
                                     scene, 0, 0, 0, 0, f.spriteX[i], f.spriteY[i], kSpriteSize, kSpriteSize);
        pixman_image_composite32(PIXMAN_OP_MULTIPLY, windowColour, nullptr, scene, 0, 0, 0, 0, w.left, w.top,
                                 w.right - w.left + 1, w.bottom - w.top + 1);
        // The text and its coverage are screen-sized, so their source offsets are the window's
        // corner as well; with 0, 0 they would be read from the top left of the screen.
        pixman_image_composite32(PIXMAN_OP_OVER, text, coverage, scene, w.left, w.top, w.left, w.top, w.left, w.top,
                                 w.right - w.left + 1, w.bottom - w.top + 1);
        benchmark::DoNotOptimize(s->surfaces.scene.image.bits.data());
    }
    state.SetBytesProcessed(state.iterations() * f.width * f.height * 3);
    // The images are released while the surfaces and coverage they point into still exist.
    for (pixman_image_t* image : {scene, background, text, coverage, windowColour}) pixman_image_unref(image);
}

void Memcpy_Frame(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(1)) * 3;
    // Filling both buffers beforehand touches their memory, so the first access is not part of the
    // timing.
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// ---- Effect frames at 640 x 480.

struct EffectBuffers {
    Surface scene, display, out, mask;
    std::vector<std::uint8_t> done;
    EffectBuffers() {
        for (Surface* s : {&scene, &display, &out, &mask}) s->createBlank(640, 480, 24);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                writePixel(scene.image, x, y, patternAt(x, y));
                // Swapping x and y gives the displayed picture different content from the scene,
                // so the crossfade has two pictures to mix.
                writePixel(display.image, x, y, patternAt(y, x));
                // Spreads mask values over 0 to 255 in slanting bands: at (10, 20) the value is 70
                // + 60 = 130.
                const auto m = static_cast<std::uint8_t>((x * 7 + y * 3) & 255);
                writePixel(mask.image, x, y, {m, m, m});
            }
        done.assign(640 * 480, 0);
    }
};

// The edges are inclusive, so this covers all 640 by 480 pixels.
const ClipRect kWhole{0, 0, 639, 479};
constexpr std::int64_t kEffectBytes = 640 * 480 * 3;

void Quillorn_CrossfadeFrame(benchmark::State& state) {
    EffectBuffers b;
    unsigned parity = 0;
    for (auto _ : state) {
        // The parity argument alternates 1, 0, 1 and so on, so successive frames do not all use
        // the same value.
        crossfadeFrame(b.out, b.scene, b.display, kWhole, 128, parity ^= 1);
        benchmark::DoNotOptimize(b.out.image.bits.data());
    }
    state.SetBytesProcessed(state.iterations() * kEffectBytes);
}

void Pixman_CrossfadeFrame(benchmark::State& state) {
    EffectBuffers b;
    pixman_image_t* scene = wrap24(b.scene.image);
    pixman_image_t* out = wrap24(b.out.image);
    // Only the alpha counts when this fill is used as a mask: 0x8080 is 128 of 255, the same level
    // that crossfadeFrame is given.
    pixman_color_t half{0, 0, 0, 0x8080};
    pixman_image_t* level = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        // Blends the scene into out in place, where crossfadeFrame reads two pictures and writes a
        // third.
        pixman_image_composite32(PIXMAN_OP_OVER, scene, level, out, 0, 0, 0, 0, 0, 0, 640, 480);
        benchmark::DoNotOptimize(b.out.image.bits.data());
    }
    state.SetBytesProcessed(state.iterations() * kEffectBytes);
    for (pixman_image_t* image : {scene, out, level}) pixman_image_unref(image);
}

void Quillorn_MaskCrossfadeFrame(benchmark::State& state) {
    EffectBuffers b;
    for (auto _ : state) {
        maskCrossfadeFrame(b.out, b.scene, b.display, b.mask, b.done, kWhole, 200);
        benchmark::DoNotOptimize(b.out.image.bits.data());
    }
    state.SetBytesProcessed(state.iterations() * kEffectBytes);
}

void Pixman_MaskCrossfadeFrame(benchmark::State& state) {
    EffectBuffers b;
    std::vector<std::uint8_t> alpha(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) alpha[static_cast<size_t>(y) * 640 + x] = static_cast<std::uint8_t>(std::max(0, 200 - readPixel(b.mask.image, x, y).blue));
    pixman_image_t* scene = wrap24(b.scene.image);
    pixman_image_t* out = wrap24(b.out.image);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, 640, 480, reinterpret_cast<std::uint32_t*>(alpha.data()), 640);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, scene, mask, out, 0, 0, 0, 0, 0, 0, 640, 480);
        benchmark::DoNotOptimize(b.out.image.bits.data());
    }
    state.SetBytesProcessed(state.iterations() * kEffectBytes);
    for (pixman_image_t* image : {scene, out, mask}) pixman_image_unref(image);
}

// The two arguments become the "/640/480" and "/800/600" endings of the benchmark names.
void Sizes(benchmark::internal::Benchmark* b) { b->Args({640, 480})->Args({800, 600}); }

BENCHMARK(Quillorn_ComposeFrame)->Apply(Sizes);
BENCHMARK(Pixman_ComposeFrame)->Apply(Sizes);
BENCHMARK(Memcpy_Frame)->Apply(Sizes);
// The effect benchmarks take no arguments, so their names have no size ending.
BENCHMARK(Quillorn_CrossfadeFrame);
BENCHMARK(Pixman_CrossfadeFrame);
BENCHMARK(Quillorn_MaskCrossfadeFrame);
BENCHMARK(Pixman_MaskCrossfadeFrame);

}  // namespace

int main(int argc, char** argv) {
    // The names must match the registered ones exactly, including the size. The effects work on
    // 640 by 480 buffers, so they are set against the memcpy of that size.
    return runWithTimeRatios(argc, argv, {
            {"Quillorn_ComposeFrame/640/480", "Pixman_ComposeFrame/640/480"},
            {"Quillorn_ComposeFrame/800/600", "Pixman_ComposeFrame/800/600"},
            {"Quillorn_ComposeFrame/640/480", "Memcpy_Frame/640/480"},
            {"Quillorn_ComposeFrame/800/600", "Memcpy_Frame/800/600"},
            {"Quillorn_CrossfadeFrame", "Pixman_CrossfadeFrame"},
            {"Quillorn_CrossfadeFrame", "Memcpy_Frame/640/480"},
            {"Quillorn_MaskCrossfadeFrame", "Pixman_MaskCrossfadeFrame"},
            {"Quillorn_MaskCrossfadeFrame", "Memcpy_Frame/640/480"},
    });
}
