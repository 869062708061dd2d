// The movie player decoding and converting a 10 s 1280 x 720 H.264 clip
// (made here with libavcodec's encoder) with presentation off, beside a bare
// libavformat + libavcodec + libswscale loop over the same file doing the
// same work.  The ratio of their times is printed at the end (goal: the
// player takes at most 1 / 0.9 of the bare loop's time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "movie_fixture.h"
#include "platform/files.h"
#include "platform/temp_folder.h"
#include "resources/movie_player.h"
#include "time_ratios.h"

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/imgutils.h>
}

namespace {

// 10 * 25 gives 250 pictures, the number both fps counters multiply by the iterations.
constexpr int kWidth = 1280, kHeight = 720, kFps = 25, kFrames = 10 * kFps;

const std::string& clip() {
    // The clip is encoded on the first call and its path kept, so both benchmarks read the same
    // file. They call this before their loops, which keeps encoding out of the timing.
    static const std::string path = [] {
        std::string p = platform::uniqueTempPath(".mp4").string();
        movie_fixture::Recipe recipe;
        recipe.path = p;
        recipe.videoCodec = "libx264";
        recipe.width = kWidth;
        recipe.height = kHeight;
        recipe.frames = kFrames;
        recipe.fps = kFps;
        recipe.pattern = true;
        if (!movie_fixture::write(recipe)) {
            std::fprintf(stderr, "movie_decode: no H.264 encoder; MPEG-4 instead\n");
            // Only the codec changes; path, size and pattern stay. Both benchmarks then decode the
            // MPEG-4 clip, so the ratio still compares like with like.
            recipe.videoCodec = "mpeg4";
            movie_fixture::write(recipe);
        }
        return p;
    }();
    return path;
}

void BM_PlayerDecode(benchmark::State& state) {
    const std::string& path = clip();
    for (auto _ : state) {
        MovieOpenFailure failure = MovieOpenFailure::None;
        std::string text;
        // The player is opened anew for each pass, so opening and closing the file count here as
        // they do in the bare loop.
        auto player = MoviePlayer::open({path, 0, 0}, kWidth, kHeight, failure, text);
        if (!player) return state.SkipWithError("the player cannot open the clip");
        player->start();
        MovieFrame frame;
        // This time lies far beyond the clip's ten seconds, so each picture is already due and the
        // loop does not wait for a clock. Half the maximum leaves room to add to it without
        // overflow.
        constexpr std::int64_t kAll = INT64_MAX / 2;
        while (!player->finished(kAll, true)) player->takeFrameDue(kAll, true, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}
// Wall time is compared because decoding may run on other threads, whose work the CPU time of the
// calling thread would miss. MinTime also becomes part of the benchmark's name, which main spells
// out.
BENCHMARK(BM_PlayerDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_BareDecode(benchmark::State& state) {
    const std::string& path = clip();
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return state.SkipWithError("open");
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = nullptr;
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* video = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(video, format->streams[stream]->codecpar);
        // Zero lets libavcodec choose the number of threads; it has to be set before
        // avcodec_open2.
        video->thread_count = 0;
        avcodec_open2(video, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* scaler = nullptr;
        std::vector<std::uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
        auto convert = [&] {
            // One packet may yield no picture or several, so this takes pictures until the decoder
            // returns a negative code, for needing more input or for the end.
            while (avcodec_receive_frame(video, frame) >= 0) {
                // The scaler is created at the first picture, when size and pixel format are
                // known, and reused while they stay the same.
                scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                              static_cast<AVPixelFormat>(frame->format), kWidth, kHeight,
                                              AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                std::vector<std::uint8_t> picture(pixels.size());  // the player keeps each picture too
                std::uint8_t* planes[4] = {picture.data(), nullptr, nullptr, nullptr};
                int strides[4] = {kWidth * 3, 0, 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
                // The newest picture moves to pixels, and the one before it is freed at the end of
                // this round.
                pixels.swap(picture);
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(video, packet) >= 0) convert();
            av_packet_unref(packet);
        }
        // A null packet starts draining. The decoder holds back pictures for reordering and
        // threading, and without this step the last ones would be lost and the bare loop would do
        // less work.
        avcodec_send_packet(video, nullptr);
        convert();
        benchmark::DoNotOptimize(pixels.data());
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avformat_close_input(&format);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    const int status = runWithTimeRatios(argc, argv, {{"BM_PlayerDecode/min_time:2.000/real_time", "BM_BareDecode/min_time:2.000/real_time"}});
    // This comes after the run because both benchmarks need the file. If a filter selected neither
    // of them, this call first makes the clip and then deletes it.
    std::remove(clip().c_str());
    return status;
}
