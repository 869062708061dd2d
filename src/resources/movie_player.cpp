/*
 * Decodes a movie on a thread of its own and hands out pictures and sound separately. run() reads
 * packets, converts pictures to the output size for a bounded queue and resamples sound into a
 * lock-free ring. The interpreter thread takes pictures by time with takeFrameDue(), while the
 * audio thread drains the ring through render(). The count of sound frames played gives the clock
 * that pictures can follow. The order of use is open(), start(), then any number of takes and
 * rewinds, and stop(), which the destructor also calls.
 */
#include "resources/movie_player.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr size_t kQueuedFrames = 8;
// While the sound lags behind the pictures in the file, more pictures may
// wait, up to this many bytes, so that the sound is reached in time.
constexpr size_t kMaxQueuedBytes = 64u << 20;
// Half a second, 22050 frames: with this much sound waiting, the picture queue gets no more than
// its usual length.
constexpr std::uint64_t kSoundAheadFrames = platform::kAudioRate / 2;
// What a run on the virtual clock wants decoded before the mix moves on.
constexpr std::uint64_t kSoundWantedFrames = platform::kAudioRate / 5;
constexpr int kIoBufferBytes = 32 * 1024;
// Two seconds of sound: more than any interleaving of a sane file.
constexpr size_t kAudioRingFrames = 2 * platform::kAudioRate;

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The bytes of the movie: a range of one file, read in place.
struct RangeReader {
    platform::File file;
    std::uint64_t begin = 0;
    std::uint64_t size = 0;
    std::uint64_t position = 0;  // may lie past the end: reads then find nothing

    static int read(void* opaque, std::uint8_t* buffer, int wanted) {
        auto& r = *static_cast<RangeReader*>(opaque);
        // FFmpeg expects the end of custom input as AVERROR_EOF, not as a count of 0.
        if (wanted <= 0 || r.position >= r.size) return AVERROR_EOF;
        const size_t count = static_cast<size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), r.size - r.position));
        // The file is positioned before every read, so seek() below needs only to change a number
        // and never touches the file.
        if (!r.file.seek(r.begin + r.position)) return AVERROR(EIO);
        const size_t got = r.file.read(buffer, count);
        if (got == 0) return AVERROR_EOF;
        r.position += got;
        return static_cast<int>(got);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto& r = *static_cast<RangeReader*>(opaque);
        // The force flag is only a hint and would spoil the comparisons below.
        whence &= ~AVSEEK_FORCE;
        // A question about the size, which must leave the position alone.
        if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(r.size);
        std::int64_t base = 0;
        if (whence == SEEK_CUR) base = static_cast<std::int64_t>(r.position);
        else if (whence == SEEK_END) base = static_cast<std::int64_t>(r.size);
        else if (whence != SEEK_SET) return AVERROR(EINVAL);
        // Refuses a sum that would overflow and a place before the start. With size 1000, -200
        // from the end gives 800, and -1200 is an error.
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return AVERROR(EINVAL);
        r.position = static_cast<std::uint64_t>(base + offset);
        return base + offset;
    }
};

// Sound at the mixer's format, from the decoding thread to the audio thread.
class AudioRing {
public:
    // One slot more than the capacity always stays empty, so that equal indices mean an empty ring
    // and never a full one.
    AudioRing() : samples_((kAudioRingFrames + 1) * 2) {}
    // Writes what fits; the rest is dropped (the sound never holds the picture up).
    size_t write(const std::int16_t* frames, size_t count) {
        const size_t capacity = kAudioRingFrames + 1;
        size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        // With 10 slots, head 3 and tail 7 this gives 13 % 10 = 3: slots 3, 4 and 5 may be filled
        // and slot 6 stays empty.
        size_t space = (tail + capacity - head - 1) % capacity;
        count = std::min(count, space);
        for (size_t i = 0; i < count; ++i) {
            samples_[head * 2] = frames[i * 2];
            samples_[head * 2 + 1] = frames[i * 2 + 1];
            head = (head + 1) % capacity;
        }
        // Published only after the samples are in place; the acquire in read() then guarantees
        // that the audio thread sees them.
        head_.store(head, std::memory_order_release);
        return count;
    }
    // Reads up to COUNT frames; gives how many there were.
    size_t read(std::int16_t* out, size_t count, float gain) {
        const size_t capacity = kAudioRingFrames + 1;
        size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t head = head_.load(std::memory_order_acquire);
        // With 10 slots, tail 8 and head 2 this gives 4 frames, in slots 8, 9, 0 and 1.
        const size_t available = (head + capacity - tail) % capacity;
        count = std::min(count, available);
        for (size_t i = 0; i < count; ++i) {
            out[i * 2] = static_cast<std::int16_t>(samples_[tail * 2] * gain);
            out[i * 2 + 1] = static_cast<std::int16_t>(samples_[tail * 2 + 1] * gain);
            tail = (tail + 1) % capacity;
        }
        // Gives the slots back only after they are copied out, as write() may overwrite them from
        // this moment.
        tail_.store(tail, std::memory_order_release);
        return count;
    }

private:
    std::vector<std::int16_t> samples_;
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

// Gives null on any failure; the smart pointer frees a context that was only partly set up.
CodecPtr openDecoder(AVStream* stream, const AVCodec* codec) {
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
    // The decoder needs the unit of the packet times to work with them.
    context->pkt_timebase = stream->time_base;
    context->thread_count = 0;  // as many as the machine has
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

// Applied to the output rectangle, to the size the stream declares and to every decoded picture,
// since a stream may change its size midway. The limit also bounds the memory of one picture.
bool sizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxMovieSide && height <= kMaxMovieSide;
}

}  // namespace

// The state three threads share. The decoding thread owns the FFmpeg objects once it runs; the
// queue and its flags are guarded by the mutex; the audio thread touches only the ring, the gain
// and the played count, so it never takes a lock.
struct MoviePlayer::Impl {
    RangeReader reader;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int videoStream = -1, audioStream = -1;
    CodecPtr video, audio;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVChannelLayout resampledLayout{};
    int resampledFormat = -1, resampledRate = 0;
    int outWidth = 0, outHeight = 0;
    double frameMs = 40;  // a picture's duration when the stream does not tell

    std::thread thread;
    std::mutex mutex;
    std::condition_variable decoderWake;   // room in the queue, a rewind, stop
    std::condition_variable consumerWake;  // a new picture, the end
    std::atomic<bool> stopping{false};
    bool rewindRequested = false;  // under mutex
    bool endReached = false;       // under mutex: the file is decoded to its end
    std::uint64_t generation = 0;  // under mutex: one per rewind
    std::deque<MovieFrame> frames; // under mutex
    std::int64_t lastTaken = -1;   // interpreter thread only

    AudioRing ring;
    std::atomic<float> gain{1.0f};
    std::atomic<std::uint64_t> audioPlayed{0};   // frames read from the ring
    std::atomic<std::uint64_t> audioWritten{0};  // frames put into it
    std::uint64_t audioPlayedAtRewind = 0;       // interpreter thread only
    std::vector<std::int16_t> converted;  // decoding thread only

    // The decoding thread must have been joined before this runs, as it uses everything freed
    // here.
    ~Impl() {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_channel_layout_uninit(&resampledLayout);
        video.reset();
        audio.reset();
        avformat_close_input(&format);
        // With custom input, closing the format leaves the I/O context to its owner. The buffer is
        // freed through the context and not through the pointer first allocated, because FFmpeg
        // may have replaced it.
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }

    // FFmpeg polls this during long operations and gives up on a nonzero result, so stop() need
    // not wait for them to complete.
    static int interrupt(void* opaque) {
        return static_cast<Impl*>(opaque)->stopping.load(std::memory_order_relaxed) ? 1 : 0;
    }

    MovieOpenFailure open(const MovieSource& source, std::string& text) {
        if (!reader.file.open(source.path, "rb")) return text = "cannot open the file", MovieOpenFailure::CannotOpen;
        auto fileSize = platform::fileSize(source.path).value_or(0);
        // An offset past the end gives an empty range: offset 5000 in a file of 4000 bytes becomes
        // begin 4000, size 0.
        reader.begin = std::min(source.offset, fileSize);
        reader.size = fileSize - reader.begin;
        // A source size of 0 means everything up to the end of the file.
        if (source.size) reader.size = std::min(reader.size, source.size);
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
        io = avio_alloc_context(buffer, kIoBufferBytes, 0, &reader, RangeReader::read, nullptr, RangeReader::seek);
        format = avformat_alloc_context();
        if (!io || !format) return text = "out of memory", MovieOpenFailure::CannotOpen;
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->interrupt_callback = {interrupt, this};
        // On failure this call frees the format and sets the pointer to null, so the destructor
        // does not free it twice.
        if (int r = avformat_open_input(&format, nullptr, nullptr, nullptr); r < 0)
            return text = errorText(r), MovieOpenFailure::CannotOpen;
        if (int r = avformat_find_stream_info(format, nullptr); r < 0)
            return text = errorText(r), MovieOpenFailure::CannotOpen;
        const AVCodec* videoCodec = nullptr;
        videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
        if (videoStream < 0) return text = errorText(videoStream), MovieOpenFailure::NoVideo;
        AVStream* vs = format->streams[videoStream];
        if (!sizeAllowed(vs->codecpar->width, vs->codecpar->height))
            return text = "picture too large", MovieOpenFailure::TooLarge;
        video = openDecoder(vs, videoCodec);
        if (!video) return text = "no decoder for the picture", MovieOpenFailure::NoVideo;
        // The average rate is preferred and the other used when it is unknown. A rate of
        // 30000/1001 gives about 33.37 ms a picture.
        AVRational rate = vs->avg_frame_rate.num ? vs->avg_frame_rate : vs->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) frameMs = 1000.0 * rate.den / rate.num;
        openSound();
        return MovieOpenFailure::None;
    }

    // A sound the player cannot decode leaves the movie silent.
    void openSound() {
        const AVCodec* codec = nullptr;
        // Passing the picture's stream makes FFmpeg prefer sound that belongs to the same program.
        audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoStream, &codec, 0);
        if (audioStream < 0) return;
        audio = openDecoder(format->streams[audioStream], codec);
        // Packet stream numbers are never negative, so run() now skips the packets of this sound.
        if (!audio) audioStream = -1;
    }

    // The resampler is made for the format of the sound decoded, which a
    // damaged stream may change from one frame to the next.
    bool resamplerFor(const AVFrame* frame) {
        if (frame->sample_rate <= 0 || frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0 ||
            !frame->extended_data || !frame->extended_data[0])
            return false;
        if (resampler && frame->format == resampledFormat && frame->sample_rate == resampledRate &&
            av_channel_layout_compare(&frame->ch_layout, &resampledLayout) == 0)
            return true;
        swr_free(&resampler);
        av_channel_layout_uninit(&resampledLayout);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (av_channel_layout_copy(&resampledLayout, &frame->ch_layout) < 0 ||
            swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, platform::kAudioRate, &resampledLayout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            // Both are cleared so that the next frame starts over instead of using a half-made
            // resampler.
            av_channel_layout_uninit(&resampledLayout);
            swr_free(&resampler);
            return false;
        }
        resampledFormat = frame->format;
        resampledRate = frame->sample_rate;
        return true;
    }

    // Gives a picture's time in milliseconds from the start of the picture stream. Without a
    // timestamp it is the previous time plus one duration, or 0 for the first picture. In a
    // 1/90000 time base, 3003 ticks after the start become 33 ms.
    std::int64_t timeOf(const AVFrame* frame, AVRational base, std::int64_t previous) const {
        std::int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) return previous < 0 ? 0 : previous + static_cast<std::int64_t>(frameMs);
        std::int64_t start = format->streams[videoStream]->start_time;
        if (start != AV_NOPTS_VALUE) ts -= start;
        return av_rescale_q(ts, base, AVRational{1, 1000});
    }

    // Converts FRAME and queues it, unless a rewind came meanwhile.
    void queuePicture(const AVFrame* frame, std::uint64_t mine, std::int64_t& previousTime) {
        if (!sizeAllowed(frame->width, frame->height)) return;
        // The scaler is reused as long as size and format stay the same and rebuilt when they
        // change.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      outWidth, outHeight, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return;
        MovieFrame picture;
        picture.timeMs = timeOf(frame, format->streams[videoStream]->time_base, previousTime);
        previousTime = picture.timeMs;
        picture.width = outWidth;
        picture.height = outHeight;
        picture.pixels.resize(static_cast<size_t>(outWidth) * outHeight * 3);
        std::uint8_t* planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {outWidth * 3, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        // Scaling is done before the lock is taken, so that the interpreter thread is not held up
        // by it.
        std::unique_lock lock(mutex);
        // The audio thread does not wake us when it takes sound: look again now and then.
        const size_t bytes = picture.pixels.size();
        // A stop or a rewind ends the wait as well as free room does; otherwise a full queue that
        // nobody empties would keep the thread here for good.
        while (!(stopping || generation != mine || roomForPicture(bytes)))
            decoderWake.wait_for(lock, std::chrono::milliseconds(5));
        // A picture decoded before a rewind must not land in the queue that the rewind has just
        // emptied.
        if (stopping || generation != mine) return;
        frames.push_back(std::move(picture));
        consumerWake.notify_all();
    }

    void queueSound(const AVFrame* frame) {
        if (!resamplerFor(frame)) return;
        // An upper bound that includes samples the resampler still holds from earlier frames; the
        // real count comes from the conversion.
        const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
        if (capacity <= 0) return;
        converted.resize(static_cast<size_t>(capacity) * 2);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(converted.data())};
        const int got = swr_convert(resampler, out, capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                                    frame->nb_samples);
        if (got <= 0) return;
        // Counts only what the ring accepted, so that dropped sound is not taken for buffered
        // sound.
        audioWritten += ring.write(converted.data(), static_cast<size_t>(got));
        // The count changes outside the mutex. Taking the lock before the notification keeps
        // waitForSound() from missing it between testing its condition and falling asleep.
        std::lock_guard lock(mutex);
        consumerWake.notify_all();
    }

    std::uint64_t soundBuffered() const { return audioWritten.load() - std::min(audioWritten.load(), audioPlayed.load()); }

    // Room for one more picture: a few always, more while the sound lags.
    bool roomForPicture(size_t pictureBytes) const {
        if (frames.size() < kQueuedFrames) return true;
        return audio && soundBuffered() < kSoundAheadFrames && (frames.size() + 1) * pictureBytes <= kMaxQueuedBytes;
    }

    void receive(AVCodecContext* codec, AVFrame* frame, std::uint64_t mine, std::int64_t& previousTime) {
        // One packet may yield no frame or several, so the decoder is emptied until it asks for
        // more input or reports its end.
        while (!stopping && avcodec_receive_frame(codec, frame) >= 0) {
            if (codec == video.get()) queuePicture(frame, mine, previousTime);
            else queueSound(frame);
            av_frame_unref(frame);
        }
    }

    void seekToStart() {
        av_seek_frame(format, -1, format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time, AVSEEK_FLAG_BACKWARD);
        // Flushing drops frames from before the seek. It also makes a decoder that was drained at
        // the end of the file accept packets again, without which a rewound movie would stay
        // empty.
        avcodec_flush_buffers(video.get());
        if (audio) avcodec_flush_buffers(audio.get());
    }

    // The body of the decoding thread: each round either answers a stop or a rewind, or decodes
    // one packet. MINE is the generation the packet belongs to, by which stale results are
    // recognised.
    void run() {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        std::int64_t previousTime = -1;
        std::uint64_t mine = 0;
        while (packet && frame) {
            {
                std::unique_lock lock(mutex);
                // After the end the thread sleeps here instead of leaving, so that a rewind can
                // set it to work again.
                decoderWake.wait(lock, [&] { return stopping || rewindRequested || !endReached; });
                if (stopping) break;
                if (rewindRequested) {
                    rewindRequested = false;
                    mine = generation;
                    // The seek may read the file, so it runs without the lock. The loop then
                    // starts over, as another rewind or a stop may have come meanwhile.
                    lock.unlock();
                    seekToStart();
                    previousTime = -1;
                    continue;
                }
                mine = generation;
            }
            if (av_read_frame(format, packet) < 0) {
                // The end (or a damaged file): what the decoders hold comes out.
                avcodec_send_packet(video.get(), nullptr);
                receive(video.get(), frame, mine, previousTime);
                if (audio) {
                    avcodec_send_packet(audio.get(), nullptr);
                    receive(audio.get(), frame, mine, previousTime);
                }
                std::lock_guard lock(mutex);
                // If a rewind came while the decoders were drained, the end belongs to the old
                // pass and must not be reported for the new one.
                if (generation == mine) endReached = true;
                consumerWake.notify_all();
                continue;
            }
            AVCodecContext* codec = packet->stream_index == videoStream ? video.get()
                                    : packet->stream_index == audioStream ? audio.get()
                                                                          : nullptr;
            // A packet the decoder refuses is skipped and decoding goes on with the next.
            if (codec && avcodec_send_packet(codec, packet) >= 0) receive(codec, frame, mine, previousTime);
            av_packet_unref(packet);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        // Reached on a stop, and also when the packet or the frame could not be allocated; setting
        // the end lets waiting callers go on.
        std::lock_guard lock(mutex);
        endReached = true;
        consumerWake.notify_all();
    }
};

// Chooses the time pictures are shown by. With the clock at 2000 ms and the sound at 1800, the
// sound leads, less one device period. With the sound at 1400 it is 600 ms behind, more than the
// limit, so the clock is used and stalled or finished sound cannot freeze the picture.
std::int64_t pictureClock(std::int64_t byClock, std::optional<std::int64_t> bySound) {
    constexpr std::int64_t kDeviceLatencyMs = platform::kAudioPeriodFrames * 1000 / platform::kAudioRate;
    constexpr std::int64_t kSoundLagLimitMs = 500;
    if (!bySound || byClock - *bySound > kSoundLagLimitMs) return byClock;
    return std::max<std::int64_t>(0, *bySound - kDeviceLatencyMs);
}

MoviePlayer::MoviePlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The thread holds a bare pointer to the Impl, so it must be joined before the members are
// destroyed.
MoviePlayer::~MoviePlayer() { stop(); }

std::unique_ptr<MoviePlayer> MoviePlayer::open(const MovieSource& source, int width, int height,
                                               MovieOpenFailure& failure, std::string& text) {
    av_log_set_level(AV_LOG_QUIET);  // a damaged movie is the player's business, not stderr's
    auto impl = std::make_unique<Impl>();
    // WIDTH and HEIGHT are the size of the pictures handed out, whatever the size in the file;
    // they are checked before anything is opened.
    if (!sizeAllowed(width, height)) {
        failure = MovieOpenFailure::TooLarge;
        text = "rectangle too large";
        return nullptr;
    }
    impl->outWidth = width;
    impl->outHeight = height;
    failure = impl->open(source, text);
    if (failure != MovieOpenFailure::None) return nullptr;
    return std::unique_ptr<MoviePlayer>(new MoviePlayer(std::move(impl)));
}

bool MoviePlayer::hasAudio() const { return impl_->audio != nullptr; }

void MoviePlayer::start() {
    // A second call while the thread exists does nothing. After stop() a new thread would leave at
    // once, as the stop flag is never cleared.
    if (!impl_->thread.joinable()) impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

// Hands out the latest picture due at T and drops the earlier ones: with 0, 40, 80 and 120 queued
// and T = 90, OUT gets 80 and 120 stays. With WAIT it blocks until a later picture or the end
// shows that nothing more is due, so the result does not depend on decoding speed.
bool MoviePlayer::takeFrameDue(std::int64_t t, bool wait, MovieFrame& out) {
    Impl& m = *impl_;
    std::unique_lock lock(m.mutex);
    bool taken = false;
    for (;;) {
        while (!m.frames.empty() && m.frames.front().timeMs <= t) {
            out = std::move(m.frames.front());
            m.frames.pop_front();
            taken = true;
            // Each picture taken makes room for the decoding thread, which may be waiting with its
            // next one.
            m.decoderWake.notify_all();
        }
        if (!wait || m.stopping || m.endReached || !m.frames.empty() || !m.thread.joinable()) break;
        m.consumerWake.wait(lock);
    }
    if (taken) m.lastTaken = out.timeMs;
    return taken;
}

bool MoviePlayer::finished(std::int64_t t, bool wait) {
    Impl& m = *impl_;
    std::unique_lock lock(m.mutex);
    if (wait && m.thread.joinable())
        m.consumerWake.wait(lock, [&] { return m.stopping || m.endReached || !m.frames.empty(); });
    // The last picture stays up for its own duration: taken at 960 with 40 ms a picture, the movie
    // ends at 1000. A movie that gave no picture ends at 0.
    const std::int64_t end = m.lastTaken < 0 ? 0 : m.lastTaken + static_cast<std::int64_t>(m.frameMs + 0.5);
    return m.endReached && m.frames.empty() && !m.rewindRequested && t >= end;
}

void MoviePlayer::rewind() {
    Impl& m = *impl_;
    std::lock_guard lock(m.mutex);
    // The new generation makes the decoding thread discard the picture it is working on. The seek
    // itself is left to that thread, since it owns the format and the decoders.
    ++m.generation;
    m.frames.clear();
    m.endReached = false;
    m.rewindRequested = true;
    m.lastTaken = -1;
    // The played count never goes back, so its present value becomes the new zero of
    // soundClockMs().
    m.audioPlayedAtRewind = m.audioPlayed.load();
    m.decoderWake.notify_all();
}

void MoviePlayer::stop() {
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.mutex);
        // Set under the mutex, so that a thread that has just tested its condition cannot fall
        // asleep past the notification.
        m.stopping = true;
        m.decoderWake.notify_all();
        m.consumerWake.notify_all();
    }
    // Joined after the lock is released, because run() takes the same mutex on its way out.
    if (m.thread.joinable()) m.thread.join();
}

void MoviePlayer::setGain(float gain) { impl_->gain = gain; }

std::uint64_t MoviePlayer::audioFramesPlayed() const { return impl_->audioPlayed.load(); }

void MoviePlayer::render(std::int16_t* out, int frames) {
    const size_t got = impl_->ring.read(out, static_cast<size_t>(frames), impl_->gain.load(std::memory_order_relaxed));
    // Missing sound becomes silence and is not counted as played, so the sound clock stands still
    // while the ring is empty.
    std::fill(out + got * 2, out + static_cast<size_t>(frames) * 2, std::int16_t{0});
    impl_->audioPlayed.fetch_add(got);
}

std::optional<std::int64_t> MoviePlayer::soundClockMs() const {
    if (!impl_->audio) return std::nullopt;
    const std::uint64_t played = impl_->audioPlayed.load() - impl_->audioPlayedAtRewind;
    // Counted from the last rewind: 66150 frames at 44100 Hz are 1500 ms.
    return static_cast<std::int64_t>(played * 1000 / platform::kAudioRate);
}

void MoviePlayer::waitForSound() {
    Impl& m = *impl_;
    if (!m.audio) return;
    std::unique_lock lock(m.mutex);
    // A picture queue without room also ends the wait: the decoding thread is then stuck on a
    // picture and cannot reach more sound until one is taken, so waiting on would block both
    // sides.
    m.consumerWake.wait(lock, [&] {
        return m.stopping || m.endReached || !m.thread.joinable() || m.soundBuffered() >= kSoundWantedFrames ||
               !m.roomForPicture(static_cast<size_t>(m.outWidth) * m.outHeight * 3);
    });
}

// Passes time by rendering into a scratch block and throwing it away, so the ring and the played
// count move just as if the sound had been heard. The work is cut into periods because the scratch
// block holds only one.
void MoviePlayer::skip(std::uint64_t frames) {
    std::int16_t scratch[platform::kAudioPeriodFrames * 2];
    while (frames > 0) {
        const int step = static_cast<int>(std::min<std::uint64_t>(frames, platform::kAudioPeriodFrames));
        render(scratch, step);
        frames -= static_cast<std::uint64_t>(step);
    }
}
