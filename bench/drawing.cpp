// The screenshot reduction (800 x 600 to 160 x 120, as `getscreenshot`
// makes it) beside pixman's separable box filter on the same buffers, and
// 800 x 600 AVI frames beside write() of the same bytes.  The ratios are
// printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pixman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "time_ratios.h"
#include "graphics/avi_writer.h"
#include "graphics/halftone.h"
#include "graphics/surface.h"

namespace {

DibImage patterned(int width, int height) {
    DibImage image;
    image.create(width, height, 24);
    // The byte value wraps at 256. The i / 2400 term adds one for each row of an 800-pixel
    // picture: byte 2400, the first of the second row, is 16800 + 1, which wraps to 161.
    for (size_t i = 0; i < image.bits.size(); ++i) image.bits[i] = static_cast<std::uint8_t>(i * 7 + i / 2400);
    return image;
}

void BM_ScreenshotReduction(benchmark::State& state) {
    const DibImage source = patterned(800, 600);
    DibImage target;
    // Both sides shrink by exactly 5 each way, so 25 source pixels go into one target pixel. The
    // target is made outside the loop and its allocation is not timed.
    target.create(160, 120, 24);
    for (auto _ : state) {
        stretchHalftone(target, source);
        benchmark::DoNotOptimize(target.bits.data());
    }
}
BENCHMARK(BM_ScreenshotReduction);

void BM_PixmanBoxReduction(benchmark::State& state) {
    DibImage source = patterned(800, 600);
    DibImage target;
    target.create(160, 120, 24);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r8g8b8, 800, 600,
                                                   reinterpret_cast<std::uint32_t*>(source.bits.data()), source.stride);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r8g8b8, 160, 120,
                                                   reinterpret_cast<std::uint32_t*>(target.bits.data()), target.stride);
    pixman_transform_t transform;
    // A pixman transform maps target coordinates to source coordinates, so shrinking to a fifth
    // takes a scale of 5, not 0.2.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(5.0), pixman_double_to_fixed(5.0));
    pixman_image_set_transform(src, &transform);
    int count = 0;
    // The call allocates the parameter array and stores its length in count. The two closing zeros
    // ask for a single filter phase, which is enough because at a whole ratio of 5 each target
    // pixel falls on its source pixels in the same way.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(5.0), pixman_double_to_fixed(5.0), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 160, 120);
        benchmark::DoNotOptimize(target.bits.data());
    }
    // pixman_image_set_filter took its own copy, so this array still belongs to the caller.
    free(params);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanBoxReduction);

std::filesystem::path scratch(const char* name) {
    // The process id keeps two runs at the same time from writing to one file. Only the name is
    // built here; the caller creates and removes the file.
    return std::filesystem::temp_directory_path() / (std::string("quillorn-bench-") + std::to_string(getpid()) + name);
}

constexpr int kFrames = 200;  // per run: 288 MB of frames

void BM_AviFrames(benchmark::State& state) {
    const DibImage frame = patterned(800, 600);
    const auto path = scratch(".avi");
    AviWriter writer;
    // The stream is declared with kFrames pictures, so the benchmark is registered with exactly
    // kFrames iterations. Left to choose its own count, the library would write a different number
    // of frames.
    AviWriter::Stream stream{30, kFrames, 800, 600, frame.infoHeader};
    writer.open(path, stream);
    int n = 0;
    for (auto _ : state) writer.writeFrame(n++, frame.bits.data(), static_cast<std::uint32_t>(frame.imageSize));
    // Finishing and removing the file happen after the loop and are not timed. Each repetition
    // runs the function again, starting a new file at frame 0.
    writer.finish();
    std::filesystem::remove(path);
}
// Page-cache writeback makes single runs noisy: the median of five is compared.
BENCHMARK(BM_AviFrames)->Iterations(kFrames)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WriteSameBytes(benchmark::State& state) {
    const DibImage frame = patterned(800, 600);
    const auto path = scratch(".raw");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (auto _ : state) {
        // These eight bytes stand for the chunk header that goes before each AVI frame, so both
        // sides make small and large writes. Nothing reads the file back, so the size field stays
        // zero.
        const char head[8] = {'0', '0', 'd', 'b', 0, 0, 0, 0};
        benchmark::DoNotOptimize(::write(fd, head, sizeof head));
        benchmark::DoNotOptimize(::write(fd, frame.bits.data(), frame.bits.size()));
    }
    ::close(fd);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteSameBytes)->Iterations(kFrames)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Google Benchmark builds the long names from the iteration count, the repetitions and the
    // aggregate. Changing kFrames or Repetitions(5) means changing these strings too.
    return runWithTimeRatios(argc, argv,
                             {{"BM_ScreenshotReduction", "BM_PixmanBoxReduction"},
                              {"BM_AviFrames/iterations:200/repeats:5_median", "BM_WriteSameBytes/iterations:200/repeats:5_median"}});
}
