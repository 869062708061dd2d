// Sound files into the mixer's form: 44100 Hz 16-bit frames, mono or stereo.
//
// WAV (PCM of 8 to 32 bits, float, WAVE_FORMAT_EXTENSIBLE, MS and IMA ADPCM,
// A-law, mu-law, and MP3 inside WAV), MP3 and Ogg Vorbis.  The bytes come
// from files and archives the program does not control: every size in a
// header is checked against the bytes present, and a sound longer than
// kMaxSoundSeconds is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "resources/mixer.h"

enum class SoundFileKind { Wav, Ogg, Mp3 };

constexpr int kMaxSoundSeconds = 30 * 60;

// By the name's extension: "ogg" and "mp3" (any case); everything else is WAV.
SoundFileKind soundFileKindOfName(std::string_view name);

// Interleaved 16-bit samples at a source rate, before conversion.
struct SourcePcm {
    int channels = 0;
    int rate = 0;
    std::vector<std::int16_t> samples;
};

std::optional<SourcePcm> decodeWav(std::span<const std::uint8_t> bytes);
std::optional<SourcePcm> decodeOgg(std::span<const std::uint8_t> bytes);
std::optional<SourcePcm> decodeMp3(std::span<const std::uint8_t> bytes);

// To 44100 Hz; mono stays mono, more than two channels become stereo.
std::optional<MixSound> toMixerFrames(SourcePcm pcm);

// The whole way: nothing when the bytes cannot be decoded.
std::optional<MixSound> decodeSound(std::span<const std::uint8_t> bytes, SoundFileKind kind);
