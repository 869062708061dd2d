// The decoders on generated tones of every coding, and on damaged headers.
#include <algorithm>

#include "resources/mixer.h"
#include "resources/sound_decoders.h"
#include "sound_test_support.h"

namespace {

using namespace sound_test;

// The span only points into the string, so the string must outlive it. A temporary as argument
// works in the calls below because it lives until the full expression, decodeSound included, has
// ended.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Over frames FROM..TO of the first channel.
double rmsOf(const MixSound& sound, size_t from, size_t to) {
    const size_t c = static_cast<size_t>(sound.channels);
    double sum = 0;
    // The end is cut to the frames the sound has. When nothing is left between the two bounds the
    // result is 0, not a division by zero.
    to = std::min(to, sound.samples.size() / c);
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(sound.samples[c * i]) * sound.samples[c * i];
    // The result is a fraction of full scale: a sine of amplitude 0.5 gives 0.5 / sqrt(2) =
    // 0.3536.
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) / 32768.0 : 0;
}

// Raw WAV sample data in the given width. Integers are written low byte first by hand, while
// floats are copied from memory and so take the byte order of the host. A float width other than 4
// is written as 8 bytes.
std::string samplesAs(const std::vector<std::int16_t>& samples, int bytes, bool isFloat) {
    std::string out;
    for (std::int16_t v : samples) {
        if (isFloat && bytes == 4) {
            const float f = v / 32768.0f;
            out.append(reinterpret_cast<const char*>(&f), 4);
        } else if (isFloat) {
            const double d = v / 32768.0;
            out.append(reinterpret_cast<const char*>(&d), 8);
        } else if (bytes == 1) {
            // 8-bit WAV samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128
            // and 32767 becomes 255.
            out += static_cast<char>((v >> 8) + 128);
        } else {
            // The 16-bit value moves to the top of the wider sample, which keeps its loudness. For
            // 3 bytes 0x1234 becomes 0x123400, written as 00 34 12.
            const std::int32_t wide = static_cast<std::int32_t>(v) << (8 * (bytes - 2));
            for (int i = 0; i < bytes; ++i) out += static_cast<char>((wide >> (8 * i)) & 0xFF);
        }
    }
    return out;
}

// IMA ADPCM, blocks of BLOCK bytes, with the decoder's own steps.
std::string imaAdpcm(const std::vector<std::int16_t>& mono, int block) {
    static const int steps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,
                                  23,    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,
                                  73,    80,    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,
                                  230,   253,   279,   307,   337,   371,   408,   449,   494,   544,   598,   658,
                                  724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
                                  2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,
                                  7132,  7845,  8630,  9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350,
                                  22385, 24623, 27086, 29794, 32767};
    static const int indexSteps[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    // A block has a 4-byte header that carries one sample, then two samples in each byte: 256
    // bytes hold 252 * 2 + 1 = 505.
    const size_t perBlock = static_cast<size_t>(block - 4) * 2 + 1;
    std::string out;
    for (size_t at = 0; at < mono.size(); at += perBlock) {
        // The first sample goes into the header unchanged and the step index restarts at 0, so
        // each block decodes without the one before it.
        int predictor = mono[at], index = 0;
        std::string b;
        put16(b, static_cast<std::uint16_t>(predictor));
        // The step index, 0 to match the start above, then the header's reserved byte.
        b += '\0';
        b += '\0';
        std::vector<int> nibbles;
        for (size_t i = at + 1; i < at + perBlock; ++i) {
            // The last block is filled up with silence. The 6615 samples of 300 ms at 22050 Hz
            // need 14 blocks, or 7070 samples, which is 910 frames too many at 44100 Hz; the
            // length tolerance of 1100 allows for that.
            const int sample = i < mono.size() ? mono[i] : 0;
            int diff = sample - predictor, nibble = 0;
            if (diff < 0) {
                nibble = 8;
                diff = -diff;
            }
            // delta gathers what the decoder will add for this nibble: step/8, plus step, step/2
            // and step/4 for the bits 4, 2 and 1. With step 16 and a difference of 21, bits 4 and
            // 1 are set and delta is 2 + 16 + 4 = 22.
            int step = steps[index], delta = step >> 3;
            if (diff >= step) { nibble |= 4; diff -= step; delta += step; }
            step >>= 1;
            if (diff >= step) { nibble |= 2; diff -= step; delta += step; }
            step >>= 1;
            if (diff >= step) { nibble |= 1; delta += step; }
            // The next difference is taken from the decoded value, not from the true sample.
            // Encoder and decoder thus stay in step and rounding errors do not add up.
            predictor = std::clamp(nibble & 8 ? predictor - delta : predictor + delta, -32768, 32767);
            // Large nibbles raise the step and small ones lower it; the limits are the ends of the
            // 89-entry table.
            index = std::clamp(index + indexSteps[nibble & 7], 0, 88);
            nibbles.push_back(nibble);
        }
        // The earlier sample goes into the low half of the byte: nibbles 5 and 12 give 0xC5. The
        // condition amounts to i < nibbles.size().
        for (size_t i = 0; i + 1 < nibbles.size() + 1; i += 2)
            b += static_cast<char>(nibbles[i] | ((i + 1 < nibbles.size() ? nibbles[i + 1] : 0) << 4));
        out += b;
    }
    return out;
}

// MS ADPCM with the first predictor (the previous sample), mono.
std::string msAdpcm(const std::vector<std::int16_t>& mono, int block) {
    // Factors in 256ths, indexed by the nibble as an unsigned 4-bit code, so entries 8 to 15
    // belong to -8 to -1. The step can triple (768) or shrink to about nine tenths (230).
    static const int adapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
    // The 7-byte header carries two samples and each later byte two more: 256 bytes hold 249 * 2 +
    // 2 = 500.
    const size_t perBlock = static_cast<size_t>(block - 7) * 2 + 2;
    std::string out;
    // A block needs two real samples for its header, so a single one left at the end is dropped.
    for (size_t at = 0; at + 2 <= mono.size(); at += perBlock) {
        // s2 is the older sample and s1 the newer, yet the header stores s1 first. The decoder
        // puts them out in time order again.
        int s2 = mono[at], s1 = mono[at + 1], delta = 16;
        std::string b(1, '\0');
        put16(b, static_cast<std::uint16_t>(delta));
        put16(b, static_cast<std::uint16_t>(s1));
        put16(b, static_cast<std::uint16_t>(s2));
        int high = -1;
        for (size_t i = at + 2; i < at + perBlock; ++i) {
            const int sample = i < mono.size() ? mono[i] : 0;
            // The first coefficient pair is 256 and 0, so the prediction (s1 * 256 + s2 * 0) / 256
            // is simply s1.
            const int predicted = s1;
            // The error in whole steps, limited to a signed nibble. With delta 16 an error of 200
            // would need 13 steps, gets 7 and so decodes as 112; delta then grows to 614 * 16 /
            // 256 = 38 to catch up.
            int nibble = std::clamp(static_cast<int>(std::lround(static_cast<double>(sample - predicted) / delta)), -8, 7);
            const int decoded = std::clamp(predicted + nibble * delta, -32768, 32767);
            s2 = s1;
            s1 = decoded;
            // The sign is folded into four bits (-3 becomes 13) only after the decoded value was
            // computed from the signed number. The table and the packing below need the unsigned
            // code.
            nibble &= 15;
            delta = std::max(16, adapt[nibble] * delta / 256);
            // Here the earlier sample takes the high half, the reverse of IMA. -1 marks an empty
            // slot because 0 is a valid nibble. A block has an even number of nibbles, so none is
            // left waiting at its end.
            if (high < 0) high = nibble;
            else {
                b += static_cast<char>((high << 4) | nibble);
                high = -1;
            }
        }
        out += b;
    }
    return out;
}

// The format extension for msAdpcm; block must be the same in both, since the samples per block
// are derived from it. The size 32 is two 16-bit fields plus seven pairs of 4 bytes.
std::string msAdpcmExtra(int block) {
    std::string extra;
    put16(extra, 32);                                             // cbSize
    put16(extra, static_cast<unsigned>((block - 7) * 2 + 2));     // samples per block
    put16(extra, 7);
    for (auto [a, b] : {std::pair{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}) {
        put16(extra, static_cast<std::uint16_t>(a));
        put16(extra, static_cast<std::uint16_t>(b));
    }
    return extra;
}

// The 22 bytes after the size field are 2 for the valid bits, 4 for the channel mask and 16 for
// the sub-format, whose first two bytes are the real format tag.
std::string extensibleExtra(unsigned subTag) {
    std::string extra;
    put16(extra, 22);
    put16(extra, 16);  // valid bits
    put32(extra, 4);   // channel mask: front centre
    put16(extra, subTag);
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end.
    extra += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return extra;
}

TEST(SoundDecoding, EveryCodingGivesTheToneAtTheMixerRate) {
    const auto mono = tone(300, 22050, 1);
    const auto mono44 = tone(300, 44100, 1);
    struct Case {
        const char* name;
        std::string file;
        SoundFileKind kind;
        double tolerance;
        double lengthTolerance = 30;  // frames; ADPCM pads its last block, MP3 has the encoder's delay
    };
    // The IMA extension holds 0x01F9 = 505 samples per block, the count imaAdpcm packs into 256
    // bytes; a change of block size must change both.
    const std::vector<Case> cases = {
        {"Pcm8", wavFile({1, 1, 22050, 8, 0, {}}, samplesAs(mono, 1, false)), SoundFileKind::Wav, 0.01},
        {"Pcm16Stereo48k", pcm16Wav(tone(300, 48000, 2), 48000, 2), SoundFileKind::Wav, 0.01},
        {"Pcm24", wavFile({1, 1, 22050, 24, 0, {}}, samplesAs(mono, 3, false)), SoundFileKind::Wav, 0.01},
        {"Pcm32", wavFile({1, 1, 22050, 32, 0, {}}, samplesAs(mono, 4, false)), SoundFileKind::Wav, 0.01},
        {"Float32", wavFile({3, 1, 22050, 32, 0, {}}, samplesAs(mono, 4, true)), SoundFileKind::Wav, 0.01},
        {"Float64", wavFile({3, 1, 22050, 64, 0, {}}, samplesAs(mono, 8, true)), SoundFileKind::Wav, 0.01},
        {"Extensible", wavFile({0xFFFE, 1, 22050, 16, 0, extensibleExtra(1)}, pcm16Bytes(mono)), SoundFileKind::Wav, 0.01},
        {"ImaAdpcm", wavFile({0x11, 1, 22050, 4, 256, {"\x02\x00\xf9\x01", 4}}, imaAdpcm(mono, 256)), SoundFileKind::Wav, 0.02, 1100},
        {"MsAdpcm", wavFile({2, 1, 22050, 4, 256, msAdpcmExtra(256)}, msAdpcm(mono, 256)), SoundFileKind::Wav, 0.02, 1100},
        {"Mp3InWav", wavFile({0x55, 1, 44100, 0, 1, {}}, mp3File(mono44, 44100, 1)), SoundFileKind::Wav, 0.03, 3000},
        {"Mp3", mp3File(mono44, 44100, 1), SoundFileKind::Mp3, 0.03, 3000},
        {"OggMono22k", oggFile(mono, 22050, 1), SoundFileKind::Ogg, 0.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto frames = decodeSound(bytesOf(c.file), c.kind);
        ASSERT_TRUE(frames);
        const size_t count = frames->samples.size() / static_cast<size_t>(frames->channels);
        // 300 ms; an MP3 carries its encoder's delay and padding.
        EXPECT_NEAR(static_cast<double>(count), 13230.0, c.lengthTolerance);
        // The window leaves out the start and the end, where encoder delay and padding would lower
        // the level.
        EXPECT_NEAR(rmsOf(*frames, 3000, 10000), 0.3536, c.tolerance);
        // Mono stays mono (played on both sides); stereo stays stereo.
        EXPECT_EQ(frames->channels, std::string(c.name) == "Pcm16Stereo48k" ? 2 : 1);
    }
}

TEST(SoundDecoding, G711CodesGiveTheirLinearValues) {
    // mu-law: 0xFF and 0x7F are zero, 0x80 and 0x00 the extremes; A-law:
    // 0xD5 / 0x55 the smallest steps, 0xAA / 0x2A the extremes.
    const std::string ulaw("\xFF\x7F\x80\x00", 4), alaw("\xD5\x55\xAA\x2A", 4);
    // At 44100 Hz, the mixer's rate, no resampling blurs the values, so they can be compared
    // exactly.
    auto u = decodeSound(bytesOf(wavFile({7, 1, 44100, 8, 0, {}}, ulaw)), SoundFileKind::Wav);
    auto a = decodeSound(bytesOf(wavFile({6, 1, 44100, 8, 0, {}}, alaw)), SoundFileKind::Wav);
    ASSERT_TRUE(u && a);
    EXPECT_EQ(u->samples, (std::vector<std::int16_t>{0, 0, 32124, -32124}));
    EXPECT_EQ(a->samples, (std::vector<std::int16_t>{8, -8, 32256, -32256}));
}

TEST(SoundDecoding, A44kMonoPcmFileIsCopiedExactly) {
    const auto mono = tone(50);
    auto frames = decodeSound(bytesOf(pcm16Wav(mono)), SoundFileKind::Wav);
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->channels, 1);
    EXPECT_EQ(frames->samples, mono);
}

TEST(SoundDecoding, DamagedHeadersAreRefusedOrCut) {
    const std::string good = pcm16Wav(tone(100));
    // The format record starts at byte 20, after the 12-byte RIFF header and the 8-byte chunk
    // header. Offsets within it are 0 for the tag, 2 for channels, 4 for the rate and 14 for the
    // bits.
    auto withFormatField = [&](size_t offset, unsigned value, int bytes) {
        std::string file = good;
        for (int i = 0; i < bytes; ++i) file[20 + offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return file;
    };
    std::string shortFormat = good;
    shortFormat[16] = 8;  // a format record of 8 bytes
    // 36 bytes are the RIFF header and the format chunk, so the file ends just before its data
    // chunk.
    std::string noData = good.substr(0, 36);
    std::string claimsTooMuch = good;
    claimsTooMuch[40] = claimsTooMuch[41] = claimsTooMuch[42] = claimsTooMuch[43] = '\xFF';
    // One byte less leaves 8819 bytes of data: 4409 whole frames and half of another.
    const std::string halfFrame = good.substr(0, good.size() - 1);
    // 8-bit mono at 1000 Hz for just over 30 minutes.
    const std::string tooLong = wavFile({1, 1, 1000, 8, 0, {}}, std::string(1000 * (kMaxSoundSeconds + 1), '\x80'));
    struct Case {
        const char* name;
        std::string file;
        std::optional<size_t> frames;  // nothing: refused
    };
    const std::vector<Case> cases = {
        {"FormatUnder16Bytes", shortFormat, std::nullopt},
        {"NoChannels", withFormatField(2, 0, 2), std::nullopt},
        {"AbsurdChannels", withFormatField(2, 300, 2), std::nullopt},
        {"NoRate", withFormatField(4, 0, 4), std::nullopt},
        {"AbsurdRate", withFormatField(4, 100000000, 4), std::nullopt},
        {"OddBits", withFormatField(14, 12, 2), std::nullopt},
        {"UnknownTag", withFormatField(0, 0x99, 2), std::nullopt},
        {"NoDataChunk", noData, std::nullopt},
        {"Empty", "", std::nullopt},
        {"NotRiff", "hello world, no sound here", std::nullopt},
        {"OverThirtyMinutes", tooLong, std::nullopt},
        {"DataSizeCutToTheBytes", claimsTooMuch, 4410},
        {"WholeFramesOnly", halfFrame, 4409},
        {"ZeroFrames", pcm16Wav({}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto frames = decodeSound(bytesOf(c.file), SoundFileKind::Wav);
        // Refused and empty are different results: ZeroFrames must decode to a sound of 0 frames.
        // Stopping on a mismatch also keeps the *c.frames below valid.
        ASSERT_EQ(frames.has_value(), c.frames.has_value());
        if (frames) {
            EXPECT_EQ(frames->samples.size() / static_cast<size_t>(frames->channels), *c.frames);
        }
    }
    EXPECT_FALSE(decodeSound(bytesOf(good), SoundFileKind::Ogg));
    EXPECT_FALSE(decodeSound(bytesOf(std::string(5000, 'x')), SoundFileKind::Mp3));
}

TEST(SoundMixer, GainsFollowTheMillibelScale) {
    struct Case {
        int millibels;
        float gain;
    };
    // The gain is 10^(millibels / 2000), so -2000, which is -20 dB, gives 0.1.
    for (const Case c : {Case{0, 1.0f}, Case{-2000, 0.1f}, Case{-1000, 0.316228f}, Case{-9999, 1.0001e-5f},
                         Case{-10000, 0.0f}, Case{-20000, 0.0f}}) {
        EXPECT_NEAR(gainOfMillibels(c.millibels), c.gain, 1e-5) << c.millibels;
    }
}

TEST(SoundMixer, SumsSaturateAndOneShotsEnd) {
    Mixer mixer;  // no device: commands apply at once
    // 200 stereo samples are 100 frames, as long as the mono voice below. Frame 149 is past the
    // end of both, so only the looping voice can sound there.
    MixVoice* a = mixer.createVoice({2, std::vector<std::int16_t>(200, 30000)});
    MixVoice* b = mixer.createVoice({1, std::vector<std::int16_t>(100, 30000)});
    mixer.play(a, false);
    mixer.play(b, true);
    std::vector<std::int16_t> out(2 * 150);
    mixer.render(out.data(), 150);
    EXPECT_EQ(out[0], 32767);  // 60000 saturates
    EXPECT_EQ(out[2 * 149], 30000);  // the one-shot of 100 frames ended; the loop goes on
    EXPECT_TRUE(mixer.finished(a));
    EXPECT_FALSE(mixer.finished(b));
    mixer.release(a);
    mixer.release(b);
    mixer.collect();
}

TEST(SoundMixer, AFadeRampsInDecibelsAndAGainChangeWithinAPeriod) {
    Mixer mixer;
    MixVoice* v = mixer.createVoice({1, std::vector<std::int16_t>(44100, 10000)});
    mixer.play(v, true);
    // -40 dB to 0 dB over 4096 frames: at the middle -20 dB, a tenth.
    mixer.fade(v, -4000, 0, 4096 * 1000 / 44100 + 1);
    std::vector<std::int16_t> out(2 * 1024);
    std::vector<int> ends;
    // The fade lasts 92 + 1 = 93 ms, about 4101 frames, so five blocks of 1024 run past its end.
    // Block 1 ends at frame 2047, close to its middle.
    for (int block = 0; block < 5; ++block) {
        mixer.render(out.data(), 1024);
        ends.push_back(out[2 * 1023]);
    }
    EXPECT_NEAR(ends[1], 1000, 60);   // half way: -20 dB
    EXPECT_NEAR(ends[4], 10000, 2);   // done
    // A gain change reaches its value by the end of the next period.
    mixer.setGain(v, 0.5f);
    mixer.render(out.data(), 1024);
    // The first frame is still above the new level, so the gain slides there instead of jumping,
    // which would click.
    EXPECT_GT(out[0], 5000);
    EXPECT_EQ(out[2 * 1023], 5000);
    mixer.release(v);
    mixer.collect();
}

}  // namespace
