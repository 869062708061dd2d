// Sound fixtures made on the spot: sine tones as WAV of every coding the
// decoders take, as Ogg Vorbis and as MP3; runs of the real executable with
// --audio-out, and measures of the mix it wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sound_encoders.h"
#include "platform/text_encoding.h"
#include "test_folder.h"

namespace sound_test {

inline void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

struct WavHeader {
    unsigned tag = 1;
    int channels = 1;
    int rate = kRate;
    int bits = 16;
    int blockAlign = 0;   // 0: channels * bits / 8
    std::string extra;    // after the 16 bytes of the format record
};

inline std::string wavFile(const WavHeader& h, const std::string& data) {
    const int align = h.blockAlign ? h.blockAlign : h.channels * h.bits / 8;
    std::string fmt;
    put16(fmt, h.tag);
    put16(fmt, static_cast<unsigned>(h.channels));
    put32(fmt, static_cast<std::uint32_t>(h.rate));
    put32(fmt, static_cast<std::uint32_t>(h.rate * align));
    put16(fmt, static_cast<unsigned>(align));
    put16(fmt, static_cast<unsigned>(h.bits));
    fmt += h.extra;
    std::string out = "RIFF";
    put32(out, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
    out += "WAVEfmt ";
    put32(out, static_cast<std::uint32_t>(fmt.size()));
    out += fmt;
    out += "data";
    put32(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

inline std::string pcm16Bytes(const std::vector<std::int16_t>& samples) {
    std::string data;
    for (std::int16_t v : samples) put16(data, static_cast<std::uint16_t>(v));
    return data;
}

inline std::string pcm16Wav(const std::vector<std::int16_t>& samples, int rate = kRate, int channels = 1) {
    return wavFile({1, channels, rate, 16, 0, {}}, pcm16Bytes(samples));
}

// A 44.1 kHz mono tone, as the tests mostly use.
inline std::string toneWav(int ms, double amplitude = 0.5) { return pcm16Wav(tone(ms, kRate, 1, 441, amplitude)); }

// The left channel of a 16-bit stereo WAV as written by --audio-out.
struct Mix {
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right;
    // RMS over [FROM, TO) milliseconds, of full scale.
    double rms(int fromMs, int toMs, bool rightSide = false) const {
        const auto& side = rightSide ? right : left;
        const size_t a = static_cast<size_t>(fromMs) * kRate / 1000, b = std::min(side.size(), static_cast<size_t>(toMs) * kRate / 1000);
        if (b <= a) return 0;
        double sum = 0;
        for (size_t i = a; i < b; ++i) sum += static_cast<double>(side[i]) * side[i];
        return std::sqrt(sum / static_cast<double>(b - a)) / 32768.0;
    }
    // The first and one past the last frame that is not silent.
    std::pair<size_t, size_t> soundingFrames() const {
        size_t first = left.size(), last = 0;
        for (size_t i = 0; i < left.size(); ++i)
            if (std::abs(left[i]) > 8) {
                first = std::min(first, i);
                last = i + 1;
            }
        return {first, last};
    }
    // The longest run of silent frames between FROM and TO milliseconds.
    size_t longestSilence(int fromMs, int toMs) const {
        size_t longest = 0, run = 0;
        const size_t b = std::min(left.size(), static_cast<size_t>(toMs) * kRate / 1000);
        for (size_t i = static_cast<size_t>(fromMs) * kRate / 1000; i < b; ++i) {
            run = std::abs(left[i]) <= 8 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
};

inline Mix readMix(const std::filesystem::path& path) {
    Mix mix;
    auto bytes = platform::readFile(path);
    if (!bytes || bytes->size() < 44) return mix;
    for (size_t at = 44; at + 4 <= bytes->size(); at += 4) {
        mix.left.push_back(static_cast<std::int16_t>((*bytes)[at] | ((*bytes)[at + 1] << 8)));
        mix.right.push_back(static_cast<std::int16_t>((*bytes)[at + 2] | ((*bytes)[at + 3] << 8)));
    }
    return mix;
}

struct GameRun {
    int status = -1;
    std::string out, err;
    std::vector<std::string> events;
    Mix mix;

    // The time of the first event line containing every one of PARTS; -1 if none.
    long timeOf(std::initializer_list<std::string> parts) const {
        for (const std::string& line : events) {
            bool all = true;
            for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
            if (all) return std::strtol(line.c_str() + 5, nullptr, 10);  // {"t":N
        }
        return -1;
    }
    bool has(std::initializer_list<std::string> parts) const { return timeOf(parts) >= 0; }
};

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the game in FOLDER with SCRIPT (UTF-8) as its 0.txt and STEPS as input.
inline GameRun runGame(const TestFolder& folder, const std::string& script, const std::vector<std::string>& steps = {}) {
    folder.write("0.txt", platform::utf8ToSjis(script));
    std::string input;
    for (const auto& step : steps) input += step + "\n";
    folder.write("input.txt", input);
    const auto dir = folder.path();
    const std::string command = std::string(QUILLORN_BINARY) + " --headless --input " + (dir / "input.txt").string() +
                                " --events " + (dir / "events.jsonl").string() + " --audio-out " +
                                (dir / "mix.wav").string() + " " + dir.string() + " >" + (dir / "out.txt").string() +
                                " 2>" + (dir / "err.txt").string();
    GameRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readText(dir / "out.txt");
    run.err = readText(dir / "err.txt");
    std::istringstream lines(readText(dir / "events.jsonl"));
    for (std::string line; std::getline(lines, line);) run.events.push_back(line);
    run.mix = readMix(dir / "mix.wav");
    return run;
}

// The script of a game whose definition block holds DEFINE and whose game is GAME.
inline std::string game(const std::string& define, const std::string& body) {
    return "*define\n" + define + "game\n*start\n" + body + "\nend\n";
}

// The millisecond at which the mix has the frame of virtual time T (the
// mix starts at the clock's start).
inline int ms(long t) { return static_cast<int>(t); }

}  // namespace sound_test
