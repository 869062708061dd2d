// Tones and their Ogg Vorbis and MP3 encodings, made on the spot by the
// sound tests and benchmarks instead of stored binaries.
#pragma once

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sound_test {

constexpr int kRate = 44100;

// Interleaved samples of a sine of FREQUENCY at AMPLITUDE (of full scale).
inline std::vector<std::int16_t> tone(int ms, int rate = kRate, int channels = 1, double frequency = 441,
                                      double amplitude = 0.5) {
    // Multiplying before dividing keeps short tones exact: 50 ms at 44100 Hz are 2205 frames. At
    // the default 441 Hz a cycle is 100 frames, so a tone of whole tens of milliseconds ends on a
    // full cycle and loops smoothly.
    const size_t frames = static_cast<size_t>(ms) * static_cast<size_t>(rate) / 1000;
    std::vector<std::int16_t> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        const double v = amplitude * 32767.0 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate);
        // Every channel gets the same value, so a level can be measured on either side.
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = static_cast<std::int16_t>(std::lround(v));
    }
    return samples;
}

// Ogg Vorbis of SAMPLES (interleaved 16-bit) through libvorbisenc.
inline std::string oggFile(const std::vector<std::int16_t>& samples, int rate, int channels) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::string out;
    ogg_page og;
    ogg_packet op;
    // Without flush only pages that libogg considers full come out; with it the rest is forced out
    // too. The page points into the stream's own memory, so it is copied before the next call.
    auto drainPages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
            out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
        }
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing here makes the audio begin on a fresh page, as Ogg Vorbis requires after its three
    // header packets.
    drainPages(true);
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    // The loop runs once more after the last samples, with n = 0: 2205 frames go in as 1024, 1024,
    // 157 and 0.
    for (size_t at = 0;; at += 1024) {
        const size_t n = at < frames ? std::min<size_t>(1024, frames - at) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // libvorbis wants one float array per channel, so the interleaved samples are
            // separated and scaled to -1..1.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
        }
        // A count of 0 tells the encoder that the stream has ended. The blocks it still holds then
        // come out below, which is why the loop breaks only after draining them.
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                drainPages(false);
            }
        }
        if (n == 0) break;
    }
    drainPages(true);
    // The states are cleared in reverse order of their setup, with vorbis_info last because the
    // others refer to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// MP3 of SAMPLES through LAME.
inline std::string mp3File(const std::vector<std::int16_t>& samples, int rate, int channels) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_init_params(lame);
    const int frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
    // Room for LAME's worst case of 1.25 bytes per sample plus 7200, and a further 16384 for the
    // flush: 13230 frames get 40121 bytes.
    std::vector<unsigned char> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    std::vector<std::int16_t> copy(samples);
    // Mono passes the same buffer as left and right; stereo goes in interleaved.
    int n = channels == 1 ? lame_encode_buffer(lame, copy.data(), copy.data(), frames, out.data(), static_cast<int>(out.size()))
                          : lame_encode_buffer_interleaved(lame, copy.data(), frames, out.data(), static_cast<int>(out.size()));
    // LAME holds back the last frames until the flush, which appends them after the n bytes
    // already written and so must come before the close.
    n += lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    lame_close(lame);
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

}  // namespace sound_test
