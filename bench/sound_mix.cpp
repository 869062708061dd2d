// The mixer: 32 playing channels of 200 loaded, mixed into 60 s of output in
// periods of 1024 frames, beside SDL_MixAudioFormat summing the same buffers
// at the same volumes; and loading a 10 s 44.1 kHz Ogg voice beside bare
// ov_read of the same bytes.  The ratios are printed at the end.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <random>
#include <vector>

#include "../tests/unit/sound_encoders.h"
#include "resources/mixer.h"
#include "resources/sound_decoders.h"
#include "time_ratios.h"

namespace {

// Sets mixing and Ogg decoding each beside a plain library call doing the same job. The mixing
// pair takes its samples and gains from sounds(), the decoding pair its encoded bytes from
// oggVoice(); each set is made once and kept for the whole run. Input and output stay in memory,
// so no audio device or file read enters the times.
constexpr int kLoaded = 200, kPlaying = 32, kSoundFrames = 3 * 44100, kPeriod = 1024;
constexpr long kOutputFrames = 60L * 44100;

struct Sounds {
    std::vector<std::vector<std::int16_t>> frames;  // stereo
    std::vector<float> gains;
    Sounds() {
        // The fixed seed gives the same samples on every run.
        std::mt19937 random(7);
        for (int i = 0; i < kLoaded; ++i) {
            std::vector<std::int16_t> f(static_cast<size_t>(kSoundFrames) * 2);
            // The remainder is made signed before the subtraction, which would wrap in unsigned
            // arithmetic; values run from -4000 to 3999.
            for (auto& v : f) v = static_cast<std::int16_t>(static_cast<int>(random() % 8000) - 4000);
            frames.push_back(std::move(f));
            // Attenuations 0..31 steps of -0.25 dB.
            gains.push_back(gainOfMillibels(-25 * (i % 32)));
        }
    }
};

const Sounds& sounds() {
    static const Sounds s;
    return s;
}

void BM_MixerMix(benchmark::State& state) {
    Mixer mixer;  // no device: this thread pulls it
    std::vector<MixVoice*> voices;
    for (int i = 0; i < kLoaded; ++i) {
        voices.push_back(mixer.createVoice({2, sounds().frames[static_cast<size_t>(i)]}));
        mixer.setGain(voices.back(), sounds().gains[static_cast<size_t>(i)]);
    }
    // Spreads the playing voices over the loaded ones: i = 0, 1, 2, 31 picks 0, 6, 12, 193. The
    // SDL side uses the same formula, so it sums the same sounds.
    for (int i = 0; i < kPlaying; ++i) mixer.play(voices[static_cast<size_t>(i * kLoaded / kPlaying)], true);
    std::vector<std::int16_t> out(kPeriod * 2);
    for (auto _ : state) {
        // Only whole periods are rendered: 2646000 frames take 2584 calls, 16 frames more than 60
        // s.
        for (long done = 0; done < kOutputFrames; done += kPeriod) mixer.render(out.data(), kPeriod);
        benchmark::DoNotOptimize(out.data());
    }
    for (MixVoice* v : voices) mixer.release(v);
    mixer.collect();
}

void BM_SdlMixAudioFormat(benchmark::State& state) {
    std::vector<int> volumes, positions(kPlaying, 0);
    for (int i = 0; i < kPlaying; ++i)
        volumes.push_back(static_cast<int>(sounds().gains[static_cast<size_t>(i * kLoaded / kPlaying)] * SDL_MIX_MAXVOLUME + 0.5f));
    std::vector<std::int16_t> out(kPeriod * 2);
    // A stereo frame of 16-bit samples is 4 bytes.
    const auto bytes = static_cast<Uint32>(kPeriod * 4);
    for (auto _ : state) {
        for (long done = 0; done < kOutputFrames; done += kPeriod) {
            // SDL_MixAudioFormat adds to what the buffer holds, so each period has to start from
            // silence.
            std::memset(out.data(), 0, bytes);
            for (int i = 0; i < kPlaying; ++i) {
                const auto& f = sounds().frames[static_cast<size_t>(i * kLoaded / kPlaying)];
                int& at = positions[static_cast<size_t>(i)];
                // A sound of 132300 frames gives 129 whole periods, and its last 204 frames are
                // skipped.
                if (at + kPeriod > kSoundFrames) at = 0;  // whole periods: the loop's wrap is left out
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(f.data() + at * 2),
                                   AUDIO_S16SYS, bytes, volumes[static_cast<size_t>(i)]);
                at += kPeriod;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}

const std::string& oggVoice() {
    static const std::string bytes = sound_test::oggFile(sound_test::tone(10000), 44100, 1);
    return bytes;
}

void BM_LoadOggVoice(benchmark::State& state) {
    const auto& ogg = oggVoice();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(ogg.data()), ogg.size());
    for (auto _ : state) {
        auto frames = decodeSound(bytes, SoundFileKind::Ogg);
        benchmark::DoNotOptimize(frames->samples.data());
    }
}

// A read position over bytes it does not own; the string must outlive it.
struct Memory {
    const std::string* bytes;
    size_t at = 0;
};

void BM_BareOvRead(benchmark::State& state) {
    // With no seek callback vorbisfile treats the data as a plain stream, and with no close
    // callback ov_clear leaves the source alone.
    const ov_callbacks callbacks{
        [](void* out, size_t size, size_t count, void* m) -> size_t {
            auto* mem = static_cast<Memory*>(m);
            // Clamped to what is left, so at the end the callback returns 0, which vorbisfile
            // takes as the end of the data.
            const size_t n = std::min(count * size, mem->bytes->size() - mem->at);
            std::memcpy(out, mem->bytes->data() + mem->at, n);
            mem->at += n;
            return n / size;
        },
        nullptr, nullptr, nullptr};
    for (auto _ : state) {
        // A new position for each pass, so decoding starts again at byte 0.
        Memory memory{&oggVoice()};
        OggVorbis_File file;
        ov_open_callbacks(&memory, &file, nullptr, 0, callbacks);
        std::vector<char> pcm;
        char buffer[8192];
        int section = 0;
        // Asks for little-endian, 16-bit, signed samples. ov_read returns the bytes written, 0 at
        // the end and a negative value on an error; the last two both stop the loop.
        for (long got; (got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;)
            pcm.insert(pcm.end(), buffer, buffer + got);
        ov_clear(&file);
        benchmark::DoNotOptimize(pcm.data());
    }
}

BENCHMARK(BM_MixerMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlMixAudioFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOggVoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOvRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithTimeRatios(argc, argv,
                             {{"BM_MixerMix", "BM_SdlMixAudioFormat"}, {"BM_LoadOggVoice", "BM_BareOvRead"}});
}
