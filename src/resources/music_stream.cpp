/*
 * Decodes music files held in memory to 16-bit stereo at the mixer's rate and hands them over as a
 * stream. A Source decodes one format at its own rate; the Renderer pulls pieces from it, converts
 * them, rewinds it for loops and keeps to a frame limit. A MixStream owns the renderer and runs it
 * either when the mixer asks or on a decoder thread that fills a ring. openMusic builds the first
 * two layers and makeMusicStream the last. Lengths are counted in frames, and between source and
 * renderer a count of 0 means the end.
 */
#include "resources/music_stream.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}
#include <fluidsynth.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "platform/sound_font.h"
#include "resources/archive_names.h"
#include "resources/sound_decoders.h"

namespace {

constexpr int kMaxChannels = 8;
constexpr long kMinRate = 1000, kMaxRate = 384000;

// The Ogg and MP3 sources adopt a format only if it passes here. Their channel count stays 0
// otherwise, which is what ok() tests, so nothing later divides by a count of 0.
bool acceptable(int channels, long rate) {
    return channels >= 1 && channels <= kMaxChannels && rate >= kMinRate && rate <= kMaxRate;
}

// A source at its own rate and channel count.
class Source {
public:
    virtual ~Source() = default;
    virtual int channels() const = 0;
    virtual long rate() const = 0;
    // Up to FRAMES interleaved frames; 0 at the end.
    virtual int read(std::int16_t* out, int frames) = 0;
    // Back to the first frame; false when it cannot.
    virtual bool rewind() = 0;
};

// ---- Ogg Vorbis over the bytes in memory, seekable so that a loop is a seek.

struct Memory {
    platform::Bytes bytes;
    size_t position = 0;
};

// Works like fread and hands out whole items only: with 10 bytes left, a request for 5 items of 4
// bytes copies 8 bytes and returns 2.
size_t memoryRead(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    const size_t n = std::min(count, (m->bytes.size() - m->position) / size);
    if (n == 0) return 0;  // an empty file has no data to copy from
    std::memcpy(out, m->bytes.data() + m->position, n * size);
    m->position += n * size;
    return n;
}

// Works like fseek. The end itself is a valid position, which lets the library measure the file; a
// target outside the bytes returns -1 and leaves the position unchanged.
int memorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->position)
                                                                   : static_cast<ogg_int64_t>(m->bytes.size());
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(m->bytes.size())) return -1;
    m->position = static_cast<size_t>(to);
    return 0;
}

long memoryTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->position); }

class OggSource final : public Source {
public:
    explicit OggSource(platform::Bytes bytes) : memory_{std::move(bytes)} {
        // The library keeps the address of memory_, so the object must stay where it was built.
        // There is no close callback, because the bytes belong to this source.
        const ov_callbacks callbacks{memoryRead, memorySeek, nullptr, memoryTell};
        open_ = ov_open_callbacks(&memory_, &file_, nullptr, 0, callbacks) == 0;
        if (!open_) return;
        const vorbis_info* info = ov_info(&file_, -1);
        // The file stays open in this case and the destructor clears it; only ok() reports the
        // refusal.
        if (!info || !acceptable(info->channels, info->rate)) return;
        channels_ = info->channels;
        rate_ = info->rate;
    }
    ~OggSource() override {
        if (open_) ov_clear(&file_);
    }
    bool ok() const { return channels_ > 0; }
    int channels() const override { return channels_; }
    long rate() const override { return rate_; }

    int read(std::int16_t* out, int frames) override {
        const int bytesWanted = frames * channels_ * 2;
        int done = 0;
        while (done < bytesWanted) {
            int section = 0;
            // The arguments ask for little-endian, 2-byte, signed samples. One call may return far
            // less than was asked for, hence the loop.
            const long got = ov_read(&file_, reinterpret_cast<char*>(out) + done, bytesWanted - done, 0, 2, 1, &section);
            // A hole is a gap in the data, not the end, so decoding goes on behind it.
            if (got == OV_HOLE) continue;
            if (got <= 0) break;
            // A chained stream that changes its format ends the music there.
            const vorbis_info* now = ov_info(&file_, section);
            // The bytes just decoded are dropped, as done has not moved past them yet.
            if (!now || now->channels != channels_ || now->rate != rate_) break;
            done += static_cast<int>(got);
        }
        return done / (channels_ * 2);
    }

    bool rewind() override { return ov_seekable(&file_) && ov_pcm_seek(&file_, 0) == 0; }

private:
    Memory memory_;
    OggVorbis_File file_{};
    bool open_ = false;
    int channels_ = 0;
    long rate_ = 0;
};

// ---- MP3 through libmpg123, gapless (the encoder's delay and padding are
// cut), fed the whole file; a loop starts a new decoder on the same bytes.

class Mp3Source final : public Source {
public:
    explicit Mp3Source(platform::Bytes bytes) : bytes_(std::move(bytes)) {
        // The library is set up once for the whole process, by the first MP3 that is opened.
        static const bool initialised = mpg123_init() == MPG123_OK;
        if (!initialised || bytes_.empty() || !start()) return;
        // The format is known once the first frame is decoded.
        std::int16_t probe[2 * 1152 * 2];
        const int got = decode(probe, 1152);
        if (channels_ == 0) return;
        // The probe has used up the start of the music, so its frames are kept and read() hands
        // them out first.
        pending_.assign(probe, probe + got * channels_);
    }
    ~Mp3Source() override { close(); }
    bool ok() const { return channels_ > 0; }
    int channels() const override { return channels_; }
    long rate() const override { return rate_; }

    int read(std::int16_t* out, int frames) override {
        int done = 0;
        if (!pending_.empty()) {
            // The kept frames may be more than the caller has room for: with 1152 kept and 1000
            // asked for, 152 wait for the next call.
            const int n = std::min(frames, static_cast<int>(pending_.size()) / channels_);
            std::memcpy(out, pending_.data(), static_cast<size_t>(n * channels_) * 2);
            pending_.erase(pending_.begin(), pending_.begin() + n * channels_);
            done = n;
        }
        return done + decode(out + done * channels_, frames - done);
    }

    bool rewind() override {
        // The new decoder begins at the first frame again, so leftover probe frames would be heard
        // twice.
        pending_.clear();
        close();
        const int channels = channels_;
        const long rate = rate_;
        if (!start()) return false;
        // The same stream gives the same format again; anything else ends it.
        channels_ = channels;
        rate_ = rate;
        return true;
    }

private:
    bool start() {
        handle_ = mpg123_new(nullptr, nullptr);
        if (!handle_) return false;
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
        // Formats are cleared and then allowed one by one: each rate the library knows, mono or
        // stereo, always 16-bit. The file's own rate is kept, and the Renderer does the
        // resampling.
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i) mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open_feed(handle_) != MPG123_OK) return false;
        // The whole file goes in at once, so when the decoder later asks for more data, the music
        // is over.
        if (mpg123_feed(handle_, bytes_.data(), bytes_.size()) != MPG123_OK) return false;
        ended_ = false;
        return true;
    }
    void close() {
        if (!handle_) return;
        mpg123_close(handle_);
        mpg123_delete(handle_);
        handle_ = nullptr;
    }

    int decode(std::int16_t* out, int frames) {
        if (!handle_ || ended_ || frames <= 0) return 0;
        int done = 0;
        while (done < frames) {
            // While the channel count is unknown the room is that of a stereo piece: 1152 frames
            // make 4608 bytes, just the size of the constructor's probe buffer.
            const int room = channels_ ? (frames - done) * channels_ * 2 : frames * 4;
            size_t got = 0;
            const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + done * std::max(channels_, 1) * 2,
                                           static_cast<size_t>(room), &got);
            // The decoder reports the format before the first samples, and again after a rewind.
            // The first report sets the format; a later one that agrees changes nothing.
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                if (channels_ == 0 && acceptable(channels, rate)) {
                    channels_ = channels;
                    rate_ = rate;
                } else if (channels != channels_ || rate != rate_) {
                    ended_ = true;  // a change of format mid-stream ends the music there
                    break;
                }
            }
            if (channels_ == 0) {
                ended_ = true;
                break;
            }
            // Counted before the result is looked at, because the call that reports the end can
            // still deliver samples.
            done += static_cast<int>(got) / (channels_ * 2);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
                ended_ = true;
                break;
            }
        }
        return done;
    }

    platform::Bytes bytes_;
    mpg123_handle* handle_ = nullptr;
    std::vector<std::int16_t> pending_;
    int channels_ = 0;
    long rate_ = 0;
    bool ended_ = false;
};

// ---- WAV: decoded whole by the channel bank's decoder (it is already at the
// mixer's rate), then played from memory.

class WavSource final : public Source {
public:
    // The sound must have at least one channel, since read() divides by the count; openSource
    // turns away a sound without samples.
    explicit WavSource(MixSound sound) : sound_(std::move(sound)) {}
    int channels() const override { return sound_.channels; }
    long rate() const override { return platform::kAudioRate; }
    int read(std::int16_t* out, int frames) override {
        const size_t total = sound_.samples.size() / static_cast<size_t>(sound_.channels);
        // Limited to what is left, so at the end this is 0 and nothing is copied.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(frames), total - position_));
        std::memcpy(out, sound_.samples.data() + position_ * static_cast<size_t>(sound_.channels),
                    static_cast<size_t>(n) * static_cast<size_t>(sound_.channels) * 2);
        position_ += static_cast<size_t>(n);
        return n;
    }
    bool rewind() override {
        position_ = 0;
        return true;
    }

private:
    MixSound sound_;
    size_t position_ = 0;
};

// ---- MIDI through FluidSynth: a synth of its own per file, with sample
// timing (the player's clock is the frames rendered), so that a render is
// the same every time.

void quietFluid() {
    static const bool done = [] {
        // A file it cannot read does nothing, without a word.
        fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

class MidiSource final : public Source {
public:
    // The synth's one gain: a General MIDI piece at full volume about as loud
    // as other music.
    static constexpr double kSynthGain = 0.5;

    MidiSource(platform::Bytes bytes, const std::string& font) : bytes_(std::move(bytes)) {
        quietFluid();
        // 14 bytes are the smallest complete header: "MThd", a 4-byte length and 6 bytes of data.
        if (bytes_.size() < 14 || std::memcmp(bytes_.data(), "MThd", 4) != 0) return;
        settings_ = new_fluid_settings();
        if (!settings_) return;
        fluid_settings_setnum(settings_, "synth.sample-rate", platform::kAudioRate);
        fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
        // This turns off the synth's own locking, so calls into it must not overlap. The source
        // belongs to one renderer, which is driven from one thread at a time.
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        synth_ = new_fluid_synth(settings_);
        // When a step fails, ok_ stays false and the destructor frees whatever was made up to
        // then.
        if (!synth_ || fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) return;
        ok_ = start();
    }
    ~MidiSource() override {
        // The player uses the synth and the synth uses the settings, so they are deleted in that
        // order.
        stopPlayer();
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }
    bool ok() const { return ok_; }
    int channels() const override { return 2; }
    long rate() const override { return platform::kAudioRate; }

    int read(std::int16_t* out, int frames) override {
        // The player may not say it is done once the last event has passed:
        // its tick past the last one is the end.
        if (!player_ || fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) return 0;
        const int total = fluid_player_get_total_ticks(player_);
        // A total of 0 ticks is not taken for the end; then the player's status alone decides.
        if (total > 0 && fluid_player_get_current_tick(player_) >= total) return 0;
        // Both channels go to the same buffer, left from index 0 and right from index 1, each in
        // steps of 2, which interleaves them.
        if (fluid_synth_write_s16(synth_, frames, out, 0, 2, out, 1, 2) != FLUID_OK) return 0;
        // A piece is rendered in full or not at all, so the last one can run on past the final
        // event, with notes dying away or silence.
        return frames;
    }

    // Every note is silenced and the piece starts again.
    bool rewind() override {
        stopPlayer();
        return start();
    }

private:
    bool start() {
        // Programs, controllers and other channel settings left by the last run are reset, so that
        // each loop begins like the first.
        fluid_synth_system_reset(synth_);
        player_ = new_fluid_player(synth_);
        if (!player_) return false;
        if (fluid_player_add_mem(player_, bytes_.data(), bytes_.size()) != FLUID_OK) return false;
        return fluid_player_play(player_) == FLUID_OK;
    }
    void stopPlayer() {
        if (!player_) return;
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
        // Without a player no note-off would come any more, and held notes would sound on.
        if (synth_) fluid_synth_all_sounds_off(synth_, -1);
    }

    platform::Bytes bytes_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    bool ok_ = false;
};

// ---- The source at the mixer's rate, stereo, looped at the sample.

class Renderer final : public MusicRenderer {
public:
    Renderer(std::unique_ptr<Source> source, bool loop, std::uint64_t maxFrames, LoopCount loops)
        : source_(std::move(source)), loop_(loop), maxFrames_(maxFrames), loops_(std::move(loops)) {}
    ~Renderer() override { swr_free(&swr_); }

    bool open() {
        // At the mixer's rate swr_ stays null, and convert() takes that as the sign to copy the
        // samples directly.
        if (source_->rate() == platform::kAudioRate) return true;
        AVChannelLayout in{}, out{};
        av_channel_layout_default(&in, source_->channels());
        av_channel_layout_default(&out, 2);
        // The resampler also changes the channel count, from the source's default layout to
        // stereo.
        const int failed = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, platform::kAudioRate, &in, AV_SAMPLE_FMT_S16,
                                               static_cast<int>(source_->rate()), 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        return !failed && swr_ && swr_init(swr_) >= 0;
    }

    int render(std::int16_t* out, int frames) override {
        // A limit of 0 means none. With a limit of 10000 and 8192 frames produced, a request for
        // 4096 is cut to 1808. As produced_ never passes the limit, the subtraction cannot go
        // below zero.
        if (maxFrames_ && produced_ + static_cast<std::uint64_t>(frames) > maxFrames_)
            frames = static_cast<int>(maxFrames_ - produced_);
        int done = 0;
        while (done < frames) {
            // ready_ holds two samples a frame, while readyAt_ counts frames. What one call leaves
            // over stays here for the next.
            if (ready_.size() / 2 > readyAt_) {
                const int n = std::min(frames - done, static_cast<int>(ready_.size() / 2 - readyAt_));
                std::memcpy(out + done * 2, ready_.data() + readyAt_ * 2, static_cast<size_t>(n) * 4);
                readyAt_ += static_cast<size_t>(n);
                done += n;
                continue;
            }
            // A refill can succeed and still leave ready_ empty, when the resampler holds its
            // input back; the loop then simply asks again.
            if (!refill()) break;
        }
        produced_ += static_cast<std::uint64_t>(done);
        return done;
    }

private:
    static constexpr int kPiece = 4096;

    // Decodes the next piece into ready_; false at the end.
    bool refill() {
        ready_.clear();
        readyAt_ = 0;
        if (ended_) return false;
        const int channels = source_->channels();
        raw_.resize(static_cast<size_t>(kPiece * channels));
        int got = source_->read(raw_.data(), kPiece);
        // The resampler is neither flushed nor reset at a loop, so the end of the piece runs into
        // its beginning without a gap.
        if (got == 0 && loop_ && !justRewound_ && source_->rewind()) {
            justRewound_ = true;  // an empty source does not loop for ever
            // Counted when the decoder wraps round. On a threaded stream that is ahead of what is
            // heard, by as much as the ring holds.
            if (loops_) loops_->fetch_add(1, std::memory_order_release);
            got = source_->read(raw_.data(), kPiece);
        }
        if (got > 0) justRewound_ = false;
        // Reached when the source has ended and does not loop, cannot rewind, or gives nothing
        // even after the rewind.
        if (got == 0) {
            ended_ = true;
            flush();
            // The resampler's tail is handed out as one last piece; the call after that finds
            // ended_ set and returns false.
            return !ready_.empty();
        }
        convert(raw_.data(), got);
        return true;
    }

    void convert(const std::int16_t* in, int frames) {
        const int channels = source_->channels();
        if (!swr_) {
            ready_.resize(static_cast<size_t>(frames) * 2);
            for (int i = 0; i < frames; ++i) {
                const std::int16_t left = in[i * channels];
                ready_[static_cast<size_t>(i) * 2] = left;
                // Mono goes to both sides. Of more than two channels, the first two are taken on
                // this path.
                ready_[static_cast<size_t>(i) * 2 + 1] = channels == 1 ? left : in[i * channels + 1];
            }
            return;
        }
        // An upper bound that includes samples still held inside the resampler; ready_ is cut to
        // the true count after the conversion.
        const int room = swr_get_out_samples(swr_, frames);
        if (room <= 0) return;
        ready_.resize(static_cast<size_t>(room) * 2);
        auto* outPlane = reinterpret_cast<std::uint8_t*>(ready_.data());
        const auto* inPlane = reinterpret_cast<const std::uint8_t*>(in);
        // A null input tells the resampler to give out what it still holds, which is how flush()
        // uses it.
        const int got = swr_convert(swr_, &outPlane, room, in ? &inPlane : nullptr, frames);
        ready_.resize(got > 0 ? static_cast<size_t>(got) * 2 : 0);
    }

    void flush() {
        if (swr_) convert(nullptr, 0);
    }

    std::unique_ptr<Source> source_;
    const bool loop_;
    const std::uint64_t maxFrames_;
    const LoopCount loops_;
    std::uint64_t produced_ = 0;
    SwrContext* swr_ = nullptr;
    std::vector<std::int16_t> raw_, ready_;
    size_t readyAt_ = 0;
    bool ended_ = false;
    bool justRewound_ = false;
};

// ---- The stream the mixer plays.

// Decoded on the thread that pulls the mixer.
class PulledStream final : public MixStream {
public:
    explicit PulledStream(std::unique_ptr<MusicRenderer> renderer) : renderer_(std::move(renderer)) {}
    int read(std::int16_t* out, int frames) override {
        const int got = ended_ ? 0 : renderer_->render(out, frames);
        // The renderer falls short only at its end, so one short read ends the stream, and the
        // renderer is not asked again.
        if (got < frames) ended_ = true;
        return got;
    }
    void skip(std::uint64_t frames) override {
        std::int16_t scratch[platform::kAudioPeriodFrames * 2];
        // The decoder can only go forward by decoding, so skipped frames are rendered into a
        // scratch buffer and dropped, one period at a time.
        while (frames > 0 && !ended_) {
            const int n = static_cast<int>(std::min<std::uint64_t>(frames, platform::kAudioPeriodFrames));
            read(scratch, n);
            frames -= static_cast<std::uint64_t>(n);
        }
    }
    bool ended() const override { return ended_; }

private:
    std::unique_ptr<MusicRenderer> renderer_;
    bool ended_ = false;
};

// A decoder thread keeps the ring about a second ahead; the reader (the
// audio thread) only copies out of it.
class ThreadedStream final : public MixStream {
public:
    static constexpr std::uint64_t kAhead = platform::kAudioRate;  // one second
    static constexpr int kPiece = 2048;

    explicit ThreadedStream(std::unique_ptr<MusicRenderer> renderer)
        : renderer_(std::move(renderer)), ring_((kAhead + kPiece) * 2) {
        // Started in the constructor's body, when every member the thread uses has been set up.
        decoder_ = std::thread([this] { decode(); });
    }
    ~ThreadedStream() override {
        // The thread uses the ring and the renderer, so it has to be joined before they are
        // destroyed. The wait is at most one sleep or one piece being rendered.
        stop_.store(true);
        decoder_.join();
    }

    int read(std::int16_t* out, int frames) override {
        const std::uint64_t written = written_.load(std::memory_order_acquire);
        const std::uint64_t read = read_.load(std::memory_order_relaxed);
        // Both counters only grow, and their difference is the number of frames waiting. When the
        // decoder is behind, the caller gets fewer frames than it asked for; that alone does not
        // mean the end.
        const int n = static_cast<int>(std::min<std::uint64_t>(written - read, static_cast<std::uint64_t>(frames)));
        const size_t capacity = ring_.size() / 2;
        for (int i = 0; i < n; ++i) {
            const size_t at = static_cast<size_t>((read + static_cast<std::uint64_t>(i)) % capacity) * 2;
            out[i * 2] = ring_[at];
            out[i * 2 + 1] = ring_[at + 1];
        }
        // Published after the copying, since the decoder may overwrite these places as soon as it
        // sees the new value.
        read_.store(read + static_cast<std::uint64_t>(n), std::memory_order_release);
        return n;
    }
    void skip(std::uint64_t frames) override {
        const std::uint64_t written = written_.load(std::memory_order_acquire);
        const std::uint64_t read = read_.load(std::memory_order_relaxed);
        // Goes no further than what is decoded: with 2048 frames waiting, a skip of 3000 moves
        // 2048. Past written_, the unsigned difference in read() would wrap to a huge number.
        read_.store(read + std::min(written - read, frames), std::memory_order_release);
    }
    bool ended() const override {
        // done_ is looked at first: once it is set, written_ no longer changes, so equal counters
        // mean that all has been played.
        return done_.load(std::memory_order_acquire) &&
               read_.load(std::memory_order_acquire) == written_.load(std::memory_order_acquire);
    }

private:
    void decode() {
        std::vector<std::int16_t> piece(kPiece * 2);
        const size_t capacity = ring_.size() / 2;
        while (!stop_.load()) {
            const std::uint64_t written = written_.load(std::memory_order_relaxed);
            // Waits until a whole piece fits. The ring has room for kAhead plus one piece, so
            // decoding pauses while more than kAhead frames are waiting.
            if (written - read_.load(std::memory_order_acquire) + kPiece > capacity) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const int got = renderer_->render(piece.data(), kPiece);
            for (int i = 0; i < got; ++i) {
                const size_t at = static_cast<size_t>((written + static_cast<std::uint64_t>(i)) % capacity) * 2;
                ring_[at] = piece[static_cast<size_t>(i) * 2];
                ring_[at + 1] = piece[static_cast<size_t>(i) * 2 + 1];
            }
            // Stored with release order after the samples, so a reader that sees the new count
            // also sees the samples behind it.
            written_.store(written + static_cast<std::uint64_t>(got), std::memory_order_release);
            // A short piece is the renderer's end, whether of the music or of the frame limit.
            if (got < kPiece) break;
        }
        done_.store(true, std::memory_order_release);
    }

    std::unique_ptr<MusicRenderer> renderer_;
    std::vector<std::int16_t> ring_;
    std::atomic<std::uint64_t> written_{0}, read_{0};
    std::atomic<bool> done_{false}, stop_{false};
    // This thread alone moves written_, and the reader alone moves read_; that is why the ring
    // needs no lock.
    std::thread decoder_;
};

// The constructors do not report failure themselves, so ok() is asked here and null stands for
// anything that cannot be played.
std::unique_ptr<Source> openSource(platform::Bytes bytes, MusicFormat format) {
    switch (format) {
        case MusicFormat::Ogg: {
            auto source = std::make_unique<OggSource>(std::move(bytes));
            if (source->ok()) return source;
            return nullptr;
        }
        case MusicFormat::Mp3: {
            auto source = std::make_unique<Mp3Source>(std::move(bytes));
            if (source->ok()) return source;
            return nullptr;
        }
        case MusicFormat::Wav: {
            // The result is already at the mixer's rate, so the Renderer needs no resampler for
            // it.
            auto sound = decodeSound(bytes, SoundFileKind::Wav);
            if (!sound || sound->samples.empty()) return nullptr;
            return std::make_unique<WavSource>(std::move(*sound));
        }
        case MusicFormat::Midi: {
            auto font = midiSoundFont();
            if (!font) return nullptr;
            auto source = std::make_unique<MidiSource>(std::move(bytes), *font);
            if (source->ok()) return source;
            return nullptr;
        }
        case MusicFormat::Unknown: break;
    }
    return nullptr;
}

}  // namespace

MusicFormat musicFormatOfName(std::string_view name) {
    const std::string_view file = archive_names::fileNamePart(name);
    const size_t dot = file.rfind('.');
    // Only the last extension counts: "a.ogg.mp3" is MP3. A name without a dot gives an empty
    // extension and so Unknown.
    const std::string extension = dot == std::string_view::npos ? std::string() : archive_names::foldCase(file.substr(dot + 1));
    if (extension == "ogg") return MusicFormat::Ogg;
    if (extension == "mp3") return MusicFormat::Mp3;
    if (extension == "wav") return MusicFormat::Wav;
    if (extension == "mid" || extension == "midi") return MusicFormat::Midi;
    return MusicFormat::Unknown;
}

std::optional<std::string> midiSoundFont() { return platform::midiSoundFontPath(); }

std::unique_ptr<MusicRenderer> openMusic(platform::Bytes bytes, MusicFormat format, bool loop, std::uint64_t maxFrames,
                                         LoopCount loops) {
    // The bytes are looked at only when the name says nothing; a known extension is taken at its
    // word. This must come before the bytes are moved away.
    if (format == MusicFormat::Unknown && bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
        format = MusicFormat::Wav;
    auto source = openSource(std::move(bytes), format);
    if (!source) return nullptr;
    auto renderer = std::make_unique<Renderer>(std::move(source), loop, maxFrames, std::move(loops));
    if (!renderer->open()) return nullptr;
    return renderer;
}

// Pulled decoding happens inside the mixer's own read, so what it gives depends only on the frames
// asked for; threaded decoding keeps the work off the reader, but can run short.
std::unique_ptr<MixStream> makeMusicStream(std::unique_ptr<MusicRenderer> renderer, bool threaded) {
    if (threaded) return std::make_unique<ThreadedStream>(std::move(renderer));
    return std::make_unique<PulledStream>(std::move(renderer));
}
