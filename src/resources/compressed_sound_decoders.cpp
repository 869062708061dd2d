// Ogg Vorbis through libvorbisfile and MP3 through libmpg123, both over
// bytes in memory.  The output grows as it is decoded: a stream's own claim of
// its length sizes nothing.
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "resources/sound_decoders.h"

namespace {

constexpr int kMinRate = 1000, kMaxRate = 384000, kMaxChannels = 8;

// The lower bounds matter as much as the upper ones: at least one channel is needed for the
// division into whole frames in both decoders, and the upper rate limit lets the rate fit an int.
bool acceptable(int channels, long rate) {
    return channels >= 1 && channels <= kMaxChannels && rate >= kMinRate && rate <= kMaxRate;
}

// Counts single samples, not frames: 44100 Hz stereo is allowed 88200 for each permitted second.
size_t maxSamples(int channels, long rate) {
    return static_cast<size_t>(kMaxSoundSeconds) * static_cast<size_t>(rate) * static_cast<size_t>(channels);
}

struct MemoryStream {
    std::span<const std::uint8_t> bytes;
    size_t position = 0;
};

// Follows the fread contract libvorbisfile expects: it returns whole items, and 0 at the end. With
// 10 bytes left, a request for 5 items of 4 bytes copies 8 bytes and returns 2. The position never
// passes the end, so the subtraction cannot wrap.
size_t readMemory(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<MemoryStream*>(source);
    if (size == 0) return 0;
    const size_t n = std::min(count, (m->bytes.size() - m->position) / size);
    std::memcpy(out, m->bytes.data() + m->position, n * size);
    m->position += n * size;
    return n;
}

// The library keeps the address of stream_, so an open object has to stay where it was built. The
// bytes are only viewed and must outlive it.
class VorbisFile {
public:
    explicit VorbisFile(std::span<const std::uint8_t> bytes) : stream_{bytes} {
        // Read as a stream, without seeking: the whole sound is decoded in
        // order, and an open that may seek first scans every page for links.
        const ov_callbacks callbacks{readMemory, nullptr, nullptr, nullptr};
        open_ = ov_open_callbacks(&stream_, &file_, nullptr, 0, callbacks) == 0;
    }
    ~VorbisFile() {
        if (open_) ov_clear(&file_);
    }
    bool isOpen() const { return open_; }
    OggVorbis_File* get() { return &file_; }

private:
    MemoryStream stream_;
    OggVorbis_File file_{};
    bool open_ = false;
};

}  // namespace

// Gives nothing if the stream cannot be opened, has an unacceptable format or exceeds the length
// limit. A read error later on ends the sound but keeps what was decoded so far.
std::optional<SourcePcm> decodeOgg(std::span<const std::uint8_t> bytes) {
    VorbisFile file(bytes);
    if (!file.isOpen()) return std::nullopt;
    const vorbis_info* info = ov_info(file.get(), -1);
    if (!info || !acceptable(info->channels, info->rate)) return std::nullopt;
    SourcePcm pcm{info->channels, static_cast<int>(info->rate), {}};
    const size_t limit = maxSamples(pcm.channels, pcm.rate);
    // Aligned because the bytes are read below as 16-bit samples.
    alignas(std::int16_t) char buffer[16384];
    for (;;) {
        int section = 0;
        // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples.
        const long got = ov_read(file.get(), buffer, sizeof buffer, 0, 2, 1, &section);
        // A hole is a gap in the data after which decoding can go on, so it must be told apart
        // from the other negative results, which end the loop.
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        // A chained stream that changes its format ends the sound there.
        const vorbis_info* now = ov_info(file.get(), section);
        if (!now || now->channels != pcm.channels || now->rate != pcm.rate) break;
        const size_t samples = static_cast<size_t>(got) / 2;
        if (pcm.samples.size() + samples > limit) return std::nullopt;
        const auto* first = reinterpret_cast<const std::int16_t*>(buffer);
        pcm.samples.insert(pcm.samples.end(), first, first + samples);
    }
    // Drops an incomplete last frame: 7 samples in stereo become 6.
    pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % static_cast<size_t>(pcm.channels));
    return pcm;
}

namespace {

// Any failure in the constructor leaves the handle null, so callers must test get() before use.
class Mpg123Handle {
public:
    Mpg123Handle() {
        // A static local runs the library's initialisation once per process; a failure is
        // remembered and not tried again.
        static const bool initialised = mpg123_init() == MPG123_OK;
        if (!initialised) return;
        handle_ = mpg123_new(nullptr, nullptr);
        if (!handle_) return;
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Signed 16-bit output at whatever rate and channel count the stream has.
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        // The formats were all cleared first, so 16-bit output is the only encoding left, which is
        // why decodeMp3 can ignore the encoding it is told.
        for (size_t i = 0; i < count; ++i) mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open_feed(handle_) != MPG123_OK) {
            mpg123_delete(handle_);
            handle_ = nullptr;
        }
    }
    ~Mpg123Handle() {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }
    mpg123_handle* get() const { return handle_; }

private:
    mpg123_handle* handle_ = nullptr;
};

}  // namespace

std::optional<SourcePcm> decodeMp3(std::span<const std::uint8_t> bytes) {
    Mpg123Handle mh;
    if (!mh.get() || bytes.empty()) return std::nullopt;
    // The whole input is fed at once. When the decoder later asks for more there is none, and that
    // ends the loop like any other result that is not a success.
    if (mpg123_feed(mh.get(), bytes.data(), bytes.size()) != MPG123_OK) return std::nullopt;
    SourcePcm pcm;
    size_t limit = 0;
    unsigned char buffer[16384];
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(mh.get(), buffer, sizeof buffer, &done);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh.get(), &rate, &channels, &encoding);
            // The first format report fixes channels, rate and limit; samples are taken only once
            // it has arrived.
            if (pcm.channels == 0) {
                if (!acceptable(channels, rate)) return std::nullopt;
                pcm.channels = channels;
                pcm.rate = static_cast<int>(rate);
                limit = maxSamples(channels, rate);
            } else if (channels != pcm.channels || rate != pcm.rate) {
                break;  // a change of format mid-stream ends the sound there
            }
        }
        // Handled before the result is tested, because a call that reports the end can still have
        // delivered samples.
        if (done > 0 && pcm.channels > 0) {
            const size_t samples = done / 2;
            if (pcm.samples.size() + samples > limit) return std::nullopt;
            const size_t at = pcm.samples.size();
            pcm.samples.resize(at + samples);
            // Copied as bytes, since this buffer is not aligned for 16-bit access.
            std::memcpy(pcm.samples.data() + at, buffer, samples * 2);
        }
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    }
    // Input that yields no samples counts as undecodable, unlike in decodeOgg, which can return an
    // empty sound.
    if (pcm.channels == 0 || pcm.samples.empty()) return std::nullopt;
    pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % static_cast<size_t>(pcm.channels));
    return pcm;
}
