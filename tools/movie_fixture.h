// Small movies made with libavcodec's encoders, for the tests, the demo and
// the benchmark: every picture is one flat colour that names its number
// (frameColor), under a steady tone.  Header-only, so that the tool, the
// tests and the benchmark share it without a library of their own.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace movie_fixture {

// Turns a recipe into a finished movie file, and lets a test recognise a decoded picture by its
// colour. For each picture, write fills one reused frame, sends it through the video encoder and
// then adds the sound that fits before the picture's end. Both streams pass through the same drain
// helper, which moves finished packets into the container. After the last picture the encoders are
// flushed, and only then is the trailer written.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Picture N: red and green count N in eighths (64 numbers), blue half.
inline Rgb frameColor(int n) { return {(n % 8) * 32 + 16, ((n / 8) % 8) * 32 + 16, 128}; }

// The number a colour names; -1 when it names none (farther than a step).
inline int frameNumberOf(Rgb c) {
    // Undoes frameColor: picture 10 is red 80, green 48, so r = 64 / 32 = 2, g = 32 / 32 = 1 and
    // the number is 2 + 8 = 10. Rounding lets each channel be off by just under 16 after lossy
    // coding. Numbers repeat after 64 pictures, so picture 64 reads as 0.
    const int r = static_cast<int>(std::lround((c.r - 16) / 32.0)), g = static_cast<int>(std::lround((c.g - 16) / 32.0));
    // Blue carries no number and serves as a check. White fails by its blue of 255, and black by
    // red, as -0.5 rounds to -1.
    if (r < 0 || r > 7 || g < 0 || g > 7 || std::abs(c.b - 128) > 20) return -1;
    return r + 8 * g;
}

// fps must be positive, since it is the denominator of the time base and divides the sample
// counts. Width and height should be even, because the colour planes have half the size in both
// directions.
struct Recipe {
    std::string path;
    std::string videoCodec = "mpeg1video";  // "mpeg1video", "mpeg4", "libx264"
    std::string container;                  // empty: from the path's extension
    int width = 64, height = 48;
    int frames = 50;
    int fps = 25;
    int toneHz = 440;  // 0: no sound
    // Pictures with a moving pattern instead of flat colours (the benchmark).
    bool pattern = false;
};

namespace detail {

inline void fillPicture(AVFrame* f, int n, bool pattern) {
    // The encoder may still hold a reference to the buffers of the picture sent before. This gives
    // the frame buffers of its own when they are shared, so that filling it does not change a
    // picture waiting to be coded.
    av_frame_make_writable(f);
    const Rgb c = frameColor(n);
    // BT.601 limited range, as the encoders expect.
    const int y = static_cast<int>(16 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256);
    // For picture 0, with colour 16, 16, 128, the three formulas give y = 40, u = 177 and v = 120.
    const int u = static_cast<int>(128 + (-37.945 * c.r - 74.494 * c.g + 112.439 * c.b) / 256);
    const int v = static_cast<int>(128 + (112.439 * c.r - 94.154 * c.g - 18.285 * c.b) / 256);
    // Rows are linesize bytes apart, which may be more than the width because of padding. The
    // pattern is a diagonal ramp that shifts by 4 with each picture.
    for (int row = 0; row < f->height; ++row)
        for (int col = 0; col < f->width; ++col)
            f->data[0][row * f->linesize[0] + col] =
                static_cast<std::uint8_t>(pattern ? ((col + row + n * 4) & 0xFF) : y);
    // In 4:2:0 one U and one V sample cover a block of 2 x 2 pixels.
    for (int row = 0; row < f->height / 2; ++row)
        for (int col = 0; col < f->width / 2; ++col) {
            f->data[1][row * f->linesize[1] + col] = static_cast<std::uint8_t>(pattern ? (col * 2 + n) & 0xFF : u);
            f->data[2][row * f->linesize[2] + col] = static_cast<std::uint8_t>(pattern ? (row * 2 + n) & 0xFF : v);
        }
}

// Sends one frame and writes every packet that is ready, which may be none, as encoders can hold
// frames back. A null frame starts the flush and brings out the rest.
inline bool drain(AVCodecContext* codec, AVFrame* frame, AVFormatContext* out, AVStream* stream) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    // Ends on a negative result, which is also how the encoder says that it wants more input or
    // has been emptied.
    while (avcodec_receive_packet(codec, packet) >= 0) {
        // The encoder counts in its own time base, but the muxer may have chosen another for the
        // stream when the header was written. With 1/25 and 1/90000, time 1 becomes 3600.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The call takes over the packet's data and leaves it blank, so the same packet can serve
        // the next round.
        av_interleaved_write_frame(out, packet);
    }
    av_packet_free(&packet);
    return true;
}

}  // namespace detail

// Writes the movie; false when an encoder or the container is missing.
inline bool write(const Recipe& recipe) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* out = nullptr;
    // A null format name makes libavformat guess the container from the path's extension.
    if (avformat_alloc_output_context2(&out, nullptr, recipe.container.empty() ? nullptr : recipe.container.c_str(),
                                       recipe.path.c_str()) < 0)
        return false;
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(recipe.videoCodec.c_str());
    if (!videoCodec) return avformat_free_context(out), false;
    AVStream* videoStream = avformat_new_stream(out, nullptr);
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = recipe.width;
    video->height = recipe.height;
    video->time_base = {1, recipe.fps};
    video->framerate = {recipe.fps, 1};
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->gop_size = 12;
    // Half a bit for each pixel plus a fixed 200000: the default recipe gets 38400 + 200000 =
    // 238400 bits a second. The cast comes first so that the product is formed in 64 bits.
    video->bit_rate = static_cast<std::int64_t>(recipe.width) * recipe.height * recipe.fps / 2 + 200000;
    // Without B-frames the packets come out in the order in which the pictures are shown.
    if (recipe.videoCodec == "mpeg1video" || recipe.videoCodec == "mpeg4") video->max_b_frames = 0;
    if (recipe.videoCodec == "libx264") av_opt_set(video->priv_data, "preset", "veryfast", 0);
    // Some containers keep the codec headers once for the whole file and not in the stream. The
    // flag has to be set before the encoder is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video, videoCodec, nullptr) < 0) return avcodec_free_context(&video), avformat_free_context(out), false;
    // Copied after opening, because the encoder fills in its header data only then.
    avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = video->time_base;

    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    // With toneHz at 0, audio stays null and the sound steps below are skipped.
    if (recipe.toneHz > 0) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        audioStream = avformat_new_stream(out, nullptr);
        audio = avcodec_alloc_context3(audioCodec);
        audio->sample_rate = 44100;
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        audio->bit_rate = 128000;
        audio->time_base = {1, 44100};
        if (out->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        avcodec_open2(audio, audioCodec, nullptr);
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
    }
    if (!(out->oformat->flags & AVFMT_NOFILE) && avio_open(&out->pb, recipe.path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(out, nullptr) < 0) return false;

    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = recipe.width;
    picture->height = recipe.height;
    av_frame_get_buffer(picture, 0);
    AVFrame* sound = nullptr;
    std::int64_t soundSamples = 0;
    if (audio) {
        sound = av_frame_alloc();
        sound->format = AV_SAMPLE_FMT_S16;
        sound->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        sound->sample_rate = 44100;
        // The encoder accepts blocks of a fixed size, which is known once it is open.
        sound->nb_samples = audio->frame_size;
        av_frame_get_buffer(sound, 0);
    }
    const std::int64_t totalSamples = static_cast<std::int64_t>(recipe.frames) * 44100 / recipe.fps;
    for (int n = 0; n < recipe.frames; ++n) {
        detail::fillPicture(picture, n, recipe.pattern);
        picture->pts = n;
        detail::drain(video, picture, out, videoStream);
        // The sound up to the end of this picture.
        const std::int64_t until = static_cast<std::int64_t>(n + 1) * 44100 / recipe.fps;
        // Adds whole blocks as long as they end within the picture. At 25 pictures a second the
        // first ends at sample 1764, so one MP2 block of 1152 fits, and the second picture, ending
        // at 3528, brings the total to 3456. This keeps the streams close together in the file. A
        // last piece shorter than a block is left out.
        while (audio && soundSamples + sound->nb_samples <= until && soundSamples < totalSamples) {
            av_frame_make_writable(sound);
            auto* samples = reinterpret_cast<std::int16_t*>(sound->data[0]);
            for (int i = 0; i < sound->nb_samples; ++i) {
                // Time runs on from the total sample count, so the sine has no jump between
                // blocks.
                const double t = static_cast<double>(soundSamples + i) / 44100;
                const auto value = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * recipe.toneHz * t));
                // Left and right samples alternate in one plane, hence the doubled index.
                samples[i * 2] = samples[i * 2 + 1] = value;
            }
            sound->pts = soundSamples;
            soundSamples += sound->nb_samples;
            detail::drain(audio, sound, out, audioStream);
        }
    }
    // Both flushes must come before the trailer, since they still write packets.
    detail::drain(video, nullptr, out, videoStream);
    if (audio) detail::drain(audio, nullptr, out, audioStream);
    av_write_trailer(out);
    av_frame_free(&picture);
    // Sound and audio are null for a silent movie, which these free functions accept.
    av_frame_free(&sound);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (!(out->oformat->flags & AVFMT_NOFILE)) avio_closep(&out->pb);
    avformat_free_context(out);
    return true;
}

}  // namespace movie_fixture
