// RIFF WAV: the format record and the data found by searching for their
// chunk identifiers, then PCM, float, G.711 and the two ADPCM codings decoded
// here; MP3 inside WAV goes to the MP3 decoder.
#include <algorithm>
#include <array>
#include <cstring>

#include "resources/sound_decoders.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint16_t kTagPcm = 1, kTagMsAdpcm = 2, kTagFloat = 3, kTagAlaw = 6, kTagMulaw = 7, kTagImaAdpcm = 0x11,
                        kTagMp3 = 0x55, kTagExtensible = 0xFFFE;
constexpr size_t kMaxFormatBytes = 144;
// kMaxChannels also sizes the state and group arrays of decodeImaAdpcm; readFormat turns away
// larger counts before they can index past them.
constexpr int kMinRate = 1000, kMaxRate = 384000, kMaxChannels = 8;

// Little-endian, without a bounds check: the caller makes sure that AT + 1 is inside B.
std::uint16_t u16(Bytes b, size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t u32(Bytes b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int16_t s16(Bytes b, size_t at) { return static_cast<std::int16_t>(u16(b, at)); }

// Tries every byte offset instead of walking from chunk to chunk, so unknown chunks and odd
// padding don't matter. The result is the offset of the identifier; the chunk's size is at +4 and
// its body at +8. Writing the test as i + 4 keeps inputs under 4 bytes from wrapping an unsigned
// subtraction.
std::optional<size_t> find(Bytes bytes, size_t from, const char* id) {
    for (size_t i = from; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, id, 4) == 0) return i;
    return std::nullopt;
}

// The fields as read by readFormat; validBits then checks bits and blockAlign against the tag.
// RECORD is a view into the input, so it must not outlive those bytes.
struct WavFormat {
    std::uint16_t tag = 0;
    int channels = 0;
    int rate = 0;
    int blockAlign = 0;
    int bits = 0;
    Bytes record;  // the whole format record (at most 144 bytes)
};

std::int16_t clampSample(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

bool tooLong(size_t frames, int rate) { return frames > static_cast<size_t>(kMaxSoundSeconds) * static_cast<size_t>(rate); }

// Relies on validBits for a width of 1 to 4 bytes, so the division is never by zero. An 8-bit 0
// becomes -32768, 128 becomes 0 and 255 becomes 32512; the 24-bit bytes 56 34 12 (hex) become
// 0x1234, the lowest byte being dropped.
std::optional<SourcePcm> decodeInteger(const WavFormat& f, Bytes data) {
    const int bytesPerSample = f.bits / 8;
    SourcePcm pcm{f.channels, f.rate, {}};
    const size_t samples = data.size() / static_cast<size_t>(bytesPerSample);
    pcm.samples.resize(samples);
    for (size_t i = 0; i < samples; ++i) {
        const std::uint8_t* p = data.data() + i * bytesPerSample;
        // The top 16 bits of each sample; 8-bit samples are unsigned.
        int v = bytesPerSample == 1 ? (p[0] - 128) * 256 : static_cast<std::int16_t>(p[bytesPerSample - 2] | (p[bytesPerSample - 1] << 8));
        pcm.samples[i] = static_cast<std::int16_t>(v);
    }
    return pcm;
}

std::optional<SourcePcm> decodeFloat(const WavFormat& f, Bytes data) {
    const int bytesPerSample = f.bits / 8;
    SourcePcm pcm{f.channels, f.rate, {}};
    const size_t samples = data.size() / static_cast<size_t>(bytesPerSample);
    pcm.samples.resize(samples);
    for (size_t i = 0; i < samples; ++i) {
        double v = 0;
        if (bytesPerSample == 4) {
            float x;
            // Copied bytewise because the data may start at an address that isn't aligned for a
            // float.
            std::memcpy(&x, data.data() + i * 4, 4);
            v = x;
        } else {
            std::memcpy(&v, data.data() + i * 8, 8);
        }
        // Must come before the clamp, which lets NaN through, and converting NaN to int is
        // undefined. Infinities are handled by the clamp. The scale is 32767 both ways, so -1.0
        // gives -32767, and 0.5 is cut to 16383.
        if (!(v == v)) v = 0;  // NaN
        pcm.samples[i] = clampSample(static_cast<int>(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    return pcm;
}

// The byte is stored complemented. The low four bits with the bias 0x84 are shifted left by the
// three-bit segment, then the bias is taken off again: 0xFF gives 0, and 0x00 gives 132 - (252 <<
// 7) = -32124.
std::int16_t muLaw(std::uint8_t u) {
    u = static_cast<std::uint8_t>(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<std::int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

// Every other bit is stored inverted, hence the XOR. Segment 0 is linear and gets half a step (8)
// added; the others add 0x108, the same half step plus the leading bit. 0xD5 gives 8, 0x55 gives
// -8 and 0xAA gives (240 + 264) << 6 = 32256.
std::int16_t aLaw(std::uint8_t a) {
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    if (segment == 0) t += 8;
    else t = (t + 0x108) << (segment - 1);
    return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

std::optional<SourcePcm> decodeG711(const WavFormat& f, Bytes data) {
    SourcePcm pcm{f.channels, f.rate, {}};
    pcm.samples.resize(data.size());
    for (size_t i = 0; i < data.size(); ++i) pcm.samples[i] = f.tag == kTagAlaw ? aLaw(data[i]) : muLaw(data[i]);
    return pcm;
}

constexpr std::array<int, 89> kImaSteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Bit 3 of the nibble is the sign, so both halves are equal: magnitudes 0 to 3 move one step size
// down, 4 to 7 move two to eight up.
constexpr std::array<int, 16> kImaIndexSteps = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// The decoder state of one channel; INDEX must stay within 0 to 88, the range of kImaSteps.
struct ImaChannel {
    int predictor = 0;
    int index = 0;
    // Bits 2, 1 and 0 add the whole, half and quarter step to a fixed eighth. From predictor 0 and
    // index 0 (step 7), nibble 7 adds 0 + 1 + 3 + 7 = 11 and moves the index to 8, where the step
    // is 16. The shifts must stay separate, as each one rounds down by itself.
    std::int16_t next(int nibble) {
        const int step = kImaSteps[static_cast<size_t>(index)];
        int diff = step >> 3;
        if (nibble & 1) diff += step >> 2;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 4) diff += step;
        predictor = std::clamp(nibble & 8 ? predictor - diff : predictor + diff, -32768, 32767);
        index = std::clamp(index + kImaIndexSteps[static_cast<size_t>(nibble)], 0, 88);
        return static_cast<std::int16_t>(predictor);
    }
};

// Blocks of a 4-byte header per channel (first sample, step index), then
// groups of 4 bytes per channel in turn, 8 samples each, low nibble first.
std::optional<SourcePcm> decodeImaAdpcm(const WavFormat& f, Bytes data) {
    const size_t ch = static_cast<size_t>(f.channels);
    const size_t block = static_cast<size_t>(f.blockAlign);
    // The block must hold all channel headers and then whole groups; otherwise the channels could
    // not be told apart in its last bytes.
    if (block < 4 * ch || (block - 4 * ch) % (4 * ch) != 0) return std::nullopt;
    SourcePcm pcm{f.channels, f.rate, {}};
    // Frames in a full block, the header's sample included: a stereo block of 2048 bytes gives
    // 2040 * 2 / 2 + 1 = 2041.
    const size_t perBlock = (block - 4 * ch) * 2 / ch + 1;
    pcm.samples.reserve((data.size() / block + 1) * perBlock * ch);
    for (size_t at = 0; at + 4 * ch <= data.size(); at += block) {
        // The last block may be short. The loop condition guarantees its headers, and an
        // incomplete group at its end is dropped.
        const Bytes b = data.subspan(at, std::min(block, data.size() - at));
        std::array<ImaChannel, kMaxChannels> state{};
        for (size_t c = 0; c < ch; ++c) {
            state[c].predictor = s16(b, 4 * c);
            // The stored index is a whole byte, so it is capped before next() uses it to look up
            // the step.
            state[c].index = std::min<int>(b[4 * c + 2], 88);
            pcm.samples.push_back(static_cast<std::int16_t>(state[c].predictor));
        }
        const size_t groups = (b.size() - 4 * ch) / (4 * ch);
        std::array<std::int16_t, 8 * kMaxChannels> group{};
        for (size_t g = 0; g < groups; ++g) {
            for (size_t c = 0; c < ch; ++c)
                for (size_t k = 0; k < 4; ++k) {
                    const std::uint8_t byte = b[4 * ch + g * 4 * ch + c * 4 + k];
                    // Each channel's eight samples lie together in the stream, while the output
                    // wants them interleaved. In stereo, the high nibble of byte 2 of channel 1 is
                    // its sample 5 and lands at 5 * 2 + 1 = 11.
                    group[(2 * k) * ch + c] = state[c].next(byte & 0x0F);
                    group[(2 * k + 1) * ch + c] = state[c].next(byte >> 4);
                }
            pcm.samples.insert(pcm.samples.end(), group.begin(), group.begin() + static_cast<long>(8 * ch));
        }
    }
    return pcm;
}

// Factors in 256ths, looked up by the raw nibble: small values shrink the step to 230/256, and
// nibble 8 (that is, -8) triples it.
constexpr std::array<int, 16> kMsAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                               768, 614, 512, 409, 307, 230, 230, 230};
constexpr std::array<std::array<int, 2>, 7> kMsDefaultCoefficients = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

// The step grows by up to three times a sample; a damaged stream could
// drive it past any integer, so it stops at a bound no real stream reaches.
constexpr int kMaxMsDelta = 1 << 20;

// One channel's predictor pair, step and last two samples, S1 being the newer.
struct MsChannel {
    int c1 = 256, c2 = 0, delta = 16, s1 = 0, s2 = 0;
    // The prediction is a weighted sum of the last two samples, in 256ths, plus the signed nibble
    // times the step. With the pair 512, -256 and samples 100 and 50 it is 150; nibble 15 counts
    // as -1, so at step 16 the sample is 134. The sum is 64-bit because coefficients read from the
    // file can reach 16 bits in size, like the samples.
    std::int16_t next(int nibble) {
        const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        const long long predicted =
            (static_cast<long long>(s1) * c1 + static_cast<long long>(s2) * c2) / 256 + static_cast<long long>(signedNibble) * delta;
        const int sample = static_cast<int>(std::clamp<long long>(predicted, -32768, 32767));
        s2 = s1;
        s1 = sample;
        // 768 times kMaxMsDelta is 805306368, which still fits an int; raising the bound much
        // further would overflow here.
        delta = std::clamp(kMsAdaptation[static_cast<size_t>(nibble)] * delta / 256, 16, kMaxMsDelta);
        return static_cast<std::int16_t>(sample);
    }
};

// Blocks of a header per channel (predictor, delta, two samples), the
// second sample first, then nibbles, high first, channels in turn.
std::optional<SourcePcm> decodeMsAdpcm(const WavFormat& f, Bytes data) {
    const size_t ch = static_cast<size_t>(f.channels);
    const size_t block = static_cast<size_t>(f.blockAlign);
    // STATE below has room for two channels, and a full block must at least hold their 7-byte
    // headers.
    if (ch > 2 || block < 7 * ch) return std::nullopt;
    std::vector<std::array<int, 2>> coefficients(kMsDefaultCoefficients.begin(), kMsDefaultCoefficients.end());
    if (f.record.size() >= 22) {
        const size_t count = u16(f.record, 20);
        // A table of count pairs starts at byte 22, 4 bytes a pair, so the seven usual ones need a
        // record of 50 bytes. A zero count, or one that runs past the record, leaves the defaults
        // in place and the list never empty.
        if (count >= 1 && 22 + count * 4 <= f.record.size()) {
            coefficients.clear();
            for (size_t i = 0; i < count; ++i) coefficients.push_back({s16(f.record, 22 + 4 * i), s16(f.record, 24 + 4 * i)});
        }
    }
    SourcePcm pcm{f.channels, f.rate, {}};
    pcm.samples.reserve((data.size() / block + 1) * ((block - 7 * ch) * 2 / ch + 2) * ch);
    for (size_t at = 0; at + 7 * ch <= data.size(); at += block) {
        const Bytes b = data.subspan(at, std::min(block, data.size() - at));
        std::array<MsChannel, 2> state{};
        for (size_t c = 0; c < ch; ++c) {
            // A predictor number beyond the table takes the last pair instead of reading outside
            // it.
            const auto& coefficient = coefficients[std::min<size_t>(b[c], coefficients.size() - 1)];
            state[c].c1 = coefficient[0];
            state[c].c2 = coefficient[1];
            // Fields are grouped by kind, not by channel. In stereo the predictors are at 0 and 1,
            // the deltas at 2 and 4, the newer samples at 6 and 8, the older at 10 and 12. A
            // negative delta is raised to 16.
            state[c].delta = std::clamp<int>(s16(b, ch + 2 * c), 16, kMaxMsDelta);
            state[c].s1 = s16(b, 3 * ch + 2 * c);
            state[c].s2 = s16(b, 5 * ch + 2 * c);
        }
        for (size_t c = 0; c < ch; ++c) pcm.samples.push_back(static_cast<std::int16_t>(state[c].s2));
        for (size_t c = 0; c < ch; ++c) pcm.samples.push_back(static_cast<std::int16_t>(state[c].s1));
        size_t c = 0;
        for (size_t i = 7 * ch; i < b.size(); ++i) {
            pcm.samples.push_back(state[c].next(b[i] >> 4));
            // In mono C stays 0 and both nibbles follow each other in time; in stereo the high
            // nibble is the first channel's and the low one the second's.
            c = (c + 1) % ch;
            pcm.samples.push_back(state[c].next(b[i] & 0x0F));
            c = (c + 1) % ch;
        }
    }
    return pcm;
}

// Sets AFTER only on success, to the end of the record as declared, so that the search for the
// data does not match bytes inside it. Sizes below 16 and records cut off before 16 bytes are
// refused, which makes the fixed reads below valid.
std::optional<WavFormat> readFormat(Bytes bytes, size_t& after) {
    auto fmt = find(bytes, 0, "fmt ");
    if (!fmt || *fmt + 8 > bytes.size()) return std::nullopt;
    const std::uint32_t size = u32(bytes, *fmt + 4);
    const size_t body = *fmt + 8;
    if (size < 16 || body + 16 > bytes.size()) return std::nullopt;
    WavFormat f;
    f.record = bytes.subspan(body, std::min<size_t>({size, kMaxFormatBytes, bytes.size() - body}));
    f.tag = u16(f.record, 0);
    f.channels = u16(f.record, 2);
    // Capped first, so that a huge value doesn't turn negative in the int; the range check below
    // then refuses it.
    f.rate = static_cast<int>(std::min<std::uint32_t>(u32(f.record, 4), 0x7fffffff));
    f.blockAlign = u16(f.record, 12);
    f.bits = u16(f.record, 14);
    if (f.tag == kTagExtensible) {
        if (f.record.size() < 26) return std::nullopt;
        f.tag = u16(f.record, 24);  // the first two bytes of the sub-format GUID
    }
    if (f.channels < 1 || f.channels > kMaxChannels || f.rate < kMinRate || f.rate > kMaxRate) return std::nullopt;
    after = std::min<size_t>(body + size, bytes.size());
    return f;
}

// Sets up what the decoders divide by: whole, nonzero sample sizes for the linear codings and a
// nonzero block for ADPCM. MP3 passes with anything, since its decoder is handed only the data.
bool validBits(const WavFormat& f) {
    switch (f.tag) {
        case kTagPcm: return f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
        case kTagFloat: return f.bits == 32 || f.bits == 64;
        case kTagAlaw:
        case kTagMulaw: return f.bits == 8;
        case kTagMsAdpcm:
        case kTagImaAdpcm: return f.bits == 4 && f.blockAlign > 0;
        case kTagMp3: return true;
        default: return false;
    }
}

}  // namespace

// Checks come in the order the decoders need them: format, bit width, data chunk, then length,
// which is tested before memory is taken for the samples.
std::optional<SourcePcm> decodeWav(Bytes bytes) {
    size_t afterFormat = 0;
    auto format = readFormat(bytes, afterFormat);
    if (!format || !validBits(*format)) return std::nullopt;
    auto dataChunk = find(bytes, afterFormat, "data");
    if (!dataChunk || *dataChunk + 8 > bytes.size()) return std::nullopt;
    const size_t body = *dataChunk + 8;
    // A declared size beyond the end of the file is cut to the bytes that are there.
    size_t size = std::min<size_t>(u32(bytes, *dataChunk + 4), bytes.size() - body);
    WavFormat& f = *format;
    // Whole frames only.
    if (f.tag == kTagPcm || f.tag == kTagFloat || f.tag == kTagAlaw || f.tag == kTagMulaw) {
        const size_t frame = static_cast<size_t>(f.channels) * static_cast<size_t>(f.bits / 8);
        // With 16-bit stereo a frame is 4 bytes, so 1003 bytes become 1000.
        size -= size % frame;
        if (tooLong(size / frame, f.rate)) return std::nullopt;
    } else if (f.tag != kTagMp3) {
        // Four bits a sample at most doubles the byte count per channel.
        if (tooLong(size * 2 / static_cast<size_t>(f.channels), f.rate)) return std::nullopt;
    }
    const Bytes data = bytes.subspan(body, size);
    switch (f.tag) {
        case kTagPcm: return decodeInteger(f, data);
        case kTagFloat: return decodeFloat(f, data);
        case kTagAlaw:
        case kTagMulaw: return decodeG711(f, data);
        case kTagImaAdpcm: return decodeImaAdpcm(f, data);
        case kTagMsAdpcm: return decodeMsAdpcm(f, data);
        case kTagMp3: return decodeMp3(data);
        default: return std::nullopt;
    }
}
