// The music sources: a 3-minute Ogg Vorbis and MP3 decoded through the
// music renderer and stream, and a MIDI file rendered through FluidSynth
// there, beside bare ov_read, mpg123_read and fluid_synth_write_float loops
// on the same bytes and the same sound font.  The ratios are printed at the
// end (goal: the music source at most 1/0.9 of the bare time).
#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../tests/unit/sound_encoders.h"
#include "platform/audio_device.h"
#include "resources/music_stream.h"
#include "time_ratios.h"

namespace {

// kPeriod counts stereo frames: 1024 frames are 2048 samples or 4096 bytes of 16-bit sound, hence
// the factors 2 and 4 in the buffer sizes below.
constexpr int kSeconds = 180, kRate = 44100, kPeriod = 1024;
constexpr int kMidiSeconds = 60;

std::vector<std::int16_t> music() {
    std::vector<std::int16_t> samples(static_cast<size_t>(kSeconds) * kRate * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The amplitudes add up to at most 0.5, so the left channel stays within about 16383 and
        // the cast cannot overflow. The slow sine bends the second tone, so the signal does not
        // simply repeat; the right channel is scaled a little lower.
        const double v = 0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 331 * t * (1 + 0.01 * std::sin(t)));
        samples[2 * i] = static_cast<std::int16_t>(v * 32767);
        samples[2 * i + 1] = static_cast<std::int16_t>(v * 30000);
    }
    return samples;
}

const platform::Bytes& oggBytes() {
    // Encoding three minutes is slow, so the result is kept in a static. main calls this once
    // before the benchmarks, and later calls only return the reference.
    static const platform::Bytes bytes = [] {
        const std::string file = sound_test::oggFile(music(), kRate, 2);
        return platform::Bytes(file.begin(), file.end());
    }();
    return bytes;
}

const platform::Bytes& mp3Bytes() {
    static const platform::Bytes bytes = [] {
        const std::string file = sound_test::mp3File(music(), kRate, 2);
        return platform::Bytes(file.begin(), file.end());
    }();
    return bytes;
}

// Chords on four channels, a new one every quarter second, for a minute.
const platform::Bytes& midiBytes() {
    static const platform::Bytes bytes = [] {
        // MIDI delta times are written in groups of seven bits, the highest group first, with the
        // top bit set on all but the last byte. 240 becomes 0x81 0x70, and 0 is a single zero
        // byte.
        auto vlq = [](std::uint32_t v, std::vector<std::uint8_t>& out) {
            std::vector<std::uint8_t> b{static_cast<std::uint8_t>(v & 0x7F)};
            while (v >>= 7) b.insert(b.begin(), static_cast<std::uint8_t>((v & 0x7F) | 0x80));
            out.insert(out.end(), b.begin(), b.end());
        };
        std::vector<std::uint8_t> track;
        for (int c = 0; c < 4; ++c) {
            vlq(0, track);
            // Program change on channel c, choosing programs 0, 8, 16 and 24, so that each channel
            // has a different instrument.
            track.insert(track.end(), {static_cast<std::uint8_t>(0xC0 | c), static_cast<std::uint8_t>(c * 8)});
        }
        for (int beat = 0; beat < kMidiSeconds * 4; ++beat) {
            for (int c = 0; c < 4; ++c) {
                vlq(0, track);
                // Note on with velocity 90. The channels lie seven semitones apart and the chord
                // climbs through twelve steps: channel 1 at beat 13 plays 48 + 7 + 1 = 56. The
                // highest note is 48 + 21 + 11 = 80, within MIDI's limit of 127.
                track.insert(track.end(), {static_cast<std::uint8_t>(0x90 | c), static_cast<std::uint8_t>(48 + c * 7 + beat % 12), 90});
            }
            for (int c = 0; c < 4; ++c) {
                // Only the first note-off carries the wait of 240 ticks; the other three follow at
                // 0, so the chord ends together. At 480 ticks per quarter note and the default
                // tempo of 120, 240 ticks are a quarter of a second, and 240 chords fill the
                // minute.
                vlq(c == 0 ? 240 : 0, track);
                track.insert(track.end(), {static_cast<std::uint8_t>(0x80 | c), static_cast<std::uint8_t>(48 + c * 7 + beat % 12), 0});
            }
        }
        vlq(0, track);
        track.insert(track.end(), {0xFF, 0x2F, 0x00});
        // The header declares format 0, one track and 0x01E0 = 480 ticks per quarter note. The
        // track's length comes next in big-endian order, so the track has to be complete, end
        // marker included, before the file is put together.
        platform::Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
        const auto n = static_cast<std::uint32_t>(track.size());
        file.insert(file.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                 static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
        file.insert(file.end(), track.begin(), track.end());
        return file;
    }();
    return bytes;
}

// Through the music source: the renderer under the stream the mixer reads.
std::uint64_t throughStream(const platform::Bytes& bytes, MusicFormat format) {
    // Opening the music is part of each pass, as it is in the bare loops. Reading goes on until
    // the stream reports its end, and the frame count is returned so that the work has a used
    // result.
    auto stream = makeMusicStream(openMusic(bytes, format, false), false);
    std::vector<std::int16_t> out(kPeriod * 2);
    std::uint64_t frames = 0;
    while (!stream->ended()) frames += static_cast<std::uint64_t>(stream->read(out.data(), kPeriod));
    return frames;
}

void BM_MusicOgg(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(throughStream(oggBytes(), MusicFormat::Ogg));
}

// The read position for vorbisfile's callback. The bytes are borrowed, and a new Memory in each
// pass starts again at 0.
struct Memory {
    const platform::Bytes* bytes;
    size_t at = 0;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    // This follows fread: only whole items are copied and their number is returned. With items of
    // one byte, 8500 asked for and 100 left, it gives 100, and the next call gives 0, which
    // vorbisfile takes as the end.
    const size_t n = std::min(count, (m->bytes->size() - m->at) / size);
    std::memcpy(out, m->bytes->data() + m->at, n * size);
    m->at += n * size;
    return n;
}

void BM_BareOvRead(benchmark::State& state) {
    for (auto _ : state) {
        Memory memory{&oggBytes()};
        OggVorbis_File file;
        // Without seek and tell callbacks vorbisfile reads the data as a plain stream from front
        // to back. With no close callback, ov_clear frees only the decoder's state.
        ov_open_callbacks(&memory, &file, nullptr, 0, ov_callbacks{readMemory, nullptr, nullptr, nullptr});
        char buffer[kPeriod * 4];
        int section = 0;
        long total = 0;
        // The arguments ask for little-endian, two-byte, signed samples. ov_read returns bytes,
        // often fewer than the buffer holds; zero at the end or a negative error stops the loop.
        for (long got; (got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) total += got;
        ov_clear(&file);
        benchmark::DoNotOptimize(total);
    }
}

void BM_MusicMp3(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(throughStream(mp3Bytes(), MusicFormat::Mp3));
}

void BM_BareMpg123Read(benchmark::State& state) {
    mpg123_init();
    for (auto _ : state) {
        mpg123_handle* mh = mpg123_new(nullptr, nullptr);
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
        // Clearing the format list and then allowing one entry fixes the output at 44100 Hz,
        // stereo, 16 bits.
        mpg123_format_none(mh);
        mpg123_format(mh, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(mh);
        mpg123_feed(mh, mp3Bytes().data(), mp3Bytes().size());
        unsigned char buffer[kPeriod * 4];
        size_t total = 0, done = 0;
        // MPG123_NEW_FORMAT only announces the output format, so the loop goes on after it. The
        // whole file was fed at once, so when the data runs out mpg123 asks for more, and that
        // code ends the loop.
        for (int r; (r = mpg123_read(mh, buffer, sizeof buffer, &done)) == MPG123_OK || r == MPG123_NEW_FORMAT;) total += done;
        mpg123_delete(mh);
        benchmark::DoNotOptimize(total);
    }
}

void BM_MusicMidi(benchmark::State& state) {
    // Both MIDI benchmarks check for the sound font in the same way, so without one they are
    // skipped together.
    if (!midiSoundFont()) return state.SkipWithError("no General MIDI sound font");
    for (auto _ : state) benchmark::DoNotOptimize(throughStream(midiBytes(), MusicFormat::Midi));
}

void BM_BareFluidSynth(benchmark::State& state) {
    auto font = midiSoundFont();
    if (!font) return state.SkipWithError("no General MIDI sound font");
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    for (auto _ : state) {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", kRate);
        // With the sample timer the player advances by the samples rendered. The system timer
        // would tie the notes to real time, while this loop renders faster than that.
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        // One thread uses the synth here, so its locking is turned off. The settings have to be in
        // place before new_fluid_synth reads them.
        fluid_settings_setint(settings, "synth.threadsafe-api", 0);
        fluid_synth_t* synth = new_fluid_synth(settings);
        fluid_synth_sfload(synth, font->c_str(), 1);
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add_mem(player, midiBytes().data(), midiBytes().size());
        fluid_player_play(player);
        std::vector<float> left(kPeriod), right(kPeriod);
        const long frames = static_cast<long>(kMidiSeconds) * kRate;
        // The loop covers 60 * 44100 = 2,646,000 frames in 2584 calls; the last one runs 16 frames
        // past the minute. Each call overwrites the same two buffers.
        for (long done = 0; done < frames; done += kPeriod)
            fluid_synth_write_float(synth, kPeriod, left.data(), 0, 1, right.data(), 0, 1);
        benchmark::DoNotOptimize(left.data());
        // The player uses the synth and the synth uses the settings, so they are deleted in that
        // order.
        delete_fluid_player(player);
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
}

}  // namespace

BENCHMARK(BM_MusicOgg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOvRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MusicMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMpg123Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MusicMidi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFluidSynth)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The files are made before timing starts: encoding is not decoding.
    oggBytes();
    mp3Bytes();
    midiBytes();
    // The names must match the registered functions, with the program's source first in each pair.
    return runWithTimeRatios(argc, argv,
                             {{"BM_MusicOgg", "BM_BareOvRead"},
                              {"BM_MusicMp3", "BM_BareMpg123Read"},
                              {"BM_MusicMidi", "BM_BareFluidSynth"}});
}
