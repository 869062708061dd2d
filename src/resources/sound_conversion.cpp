// Sounds into the mixer's rate and layout, once, at load: libswresample for
// other rates and layouts; 44100 Hz mono and stereo are only copied.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/audio_device.h"
#include "resources/sound_decoders.h"

namespace {

// Owns one libswresample context for one sound. Call open once, then convert for each piece in
// order, and last convert with nullptr to fetch the tail.
class Resampler {
public:
    // swr_free accepts a null context, so this also holds when open was never called or failed.
    ~Resampler() { swr_free(&swr_); }

    bool open(int channels, int rate) {
        AVChannelLayout in{}, out{};
        av_channel_layout_default(&in, channels);
        av_channel_layout_default(&out, channels == 1 ? 1 : 2);
        const int failed = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, platform::kAudioRate, &in,
                                               AV_SAMPLE_FMT_S16, rate, 0, nullptr);
        // Both layouts are released before the result is tested, so the failing path frees them
        // too.
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (failed || !swr_) return false;
        outChannels_ = channels == 1 ? 1 : 2;
        return swr_init(swr_) >= 0;
    }

    // Converts FRAMES frames of IN (nullptr: flush) onto the end of OUT.
    bool convert(const std::int16_t* in, int frames, std::vector<std::int16_t>& out) {
        // An upper bound that includes samples the library still holds back. OUT grows by it and
        // is then cut to what really came: with 1000 stereo values present, room 600 makes 2200,
        // and 580 frames received leave 1000 + 1160 = 2160.
        const int room = swr_get_out_samples(swr_, frames);
        if (room < 0) return false;
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(room) * outChannels_);
        auto* outPlane = reinterpret_cast<std::uint8_t*>(out.data() + at);
        const auto* inPlane = reinterpret_cast<const std::uint8_t*>(in);
        const int got = swr_convert(swr_, &outPlane, room, in ? &inPlane : nullptr, frames);
        if (got < 0) return false;
        out.resize(at + static_cast<size_t>(got) * outChannels_);
        return true;
    }

private:
    SwrContext* swr_ = nullptr;
    size_t outChannels_ = 2;
};

}  // namespace

std::optional<MixSound> toMixerFrames(SourcePcm pcm) {
    // Keeps the division below from meeting zero channels.
    if (pcm.channels < 1) return std::nullopt;
    // Counts whole frames; 7 stereo samples are 3 frames, and the odd one is not converted.
    const size_t frames = pcm.samples.size() / static_cast<size_t>(pcm.channels);
    if (pcm.rate == platform::kAudioRate && pcm.channels <= 2) return MixSound{pcm.channels, std::move(pcm.samples)};
    // The length after conversion, worked out before anything is allocated: 11025 frames at 22050
    // Hz become 22050. The limit is 1800 s * 44100 = 79,380,000 frames.
    const long double outFrames = static_cast<long double>(frames) * platform::kAudioRate / pcm.rate;
    if (outFrames > static_cast<long double>(kMaxSoundSeconds) * platform::kAudioRate) return std::nullopt;
    Resampler resampler;
    if (!resampler.open(pcm.channels, pcm.rate)) return std::nullopt;
    const int outChannels = pcm.channels == 1 ? 1 : 2;
    std::vector<std::int16_t> out;
    // Only spares regrowth while the pieces are appended; convert resizes the vector itself.
    out.reserve(static_cast<size_t>(outFrames + 64) * static_cast<size_t>(outChannels));
    // In pieces, so that the library's own buffers stay small.
    constexpr size_t kPiece = 65536;
    // 100000 frames go in as 65536 and then 34464. The context keeps its state between pieces, so
    // the joins are not heard as breaks.
    for (size_t at = 0; at < frames; at += kPiece) {
        const int n = static_cast<int>(std::min(kPiece, frames - at));
        if (!resampler.convert(pcm.samples.data() + at * static_cast<size_t>(pcm.channels), n, out)) return std::nullopt;
    }
    // The resampler keeps back some input for its filter; without this flush the end of the sound
    // would be missing.
    if (!resampler.convert(nullptr, 0, out)) return std::nullopt;
    return MixSound{outChannels, std::move(out)};
}

SoundFileKind soundFileKindOfName(std::string_view name) {
    // Suffixes must be given in lower case, since only the name's side is folded. The cast to
    // unsigned char is needed because tolower is undefined for negative values, which bytes above
    // 127 can be.
    auto endsWith = [&](std::string_view suffix) {
        if (name.size() < suffix.size()) return false;
        for (size_t i = 0; i < suffix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + i])) != suffix[i]) return false;
        return true;
    };
    if (endsWith("ogg")) return SoundFileKind::Ogg;
    if (endsWith("mp3")) return SoundFileKind::Mp3;
    return SoundFileKind::Wav;
}

// KIND alone picks the decoder; the bytes are not probed for another format. The samples are moved
// onward, so a sound already at the mixer's rate needs no second buffer.
std::optional<MixSound> decodeSound(std::span<const std::uint8_t> bytes, SoundFileKind kind) {
    std::optional<SourcePcm> pcm;
    switch (kind) {
        case SoundFileKind::Wav: pcm = decodeWav(bytes); break;
        case SoundFileKind::Ogg: pcm = decodeOgg(bytes); break;
        case SoundFileKind::Mp3: pcm = decodeMp3(bytes); break;
    }
    if (!pcm) return std::nullopt;
    return toMixerFrames(std::move(*pcm));
}
