// Arbitrary bytes as music: Ogg, MP3, WAV or MIDI through the music
// renderer, looping or not, with a bound on the frames rendered.  The first
// byte picks the format and the loop; the rest is the file.
#include <cstdint>
#include <cstring>

#include "platform/audio_device.h"
#include "resources/music_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const MusicFormat formats[] = {MusicFormat::Ogg, MusicFormat::Mp3, MusicFormat::Wav, MusicFormat::Midi,
                                          MusicFormat::Unknown};
    const MusicFormat format = formats[(data[0] & 7) % 5];
    const bool loop = (data[0] & 8) != 0;
    platform::Bytes bytes(data + 1, data + size);
    // Two seconds at most, looping or not: a stream that loops on nothing
    // must still come to an end here.
    constexpr std::uint64_t kMaxFrames = 2 * platform::kAudioRate;
    auto renderer = openMusic(std::move(bytes), format, loop, kMaxFrames);
    if (!renderer) return 0;
    auto stream = makeMusicStream(std::move(renderer), false);
    std::int16_t out[platform::kAudioPeriodFrames * 2];
    std::uint64_t total = 0;
    while (!stream->ended() && total <= kMaxFrames) {
        const int got = stream->read(out, platform::kAudioPeriodFrames);
        total += static_cast<std::uint64_t>(got);
        if (got == 0) break;
    }
    stream->skip(platform::kAudioRate / 10);
    return 0;
}
