// A sound-press plug-in for the tests: its input is a text "MS" (a number of
// milliseconds); it writes a 44.1 kHz mono tone of that length.  An input
// beginning with "EMPTY" makes it write nothing at all.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void put(std::FILE* f, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

}  // namespace

extern "C" int expand(const char* input, const char* output) {
    char text[64] = {};
    std::FILE* in = std::fopen(input, "rb");
    if (!in) return 0;
    const size_t got = std::fread(text, 1, sizeof text - 1, in);
    std::fclose(in);
    if (got >= 5 && std::memcmp(text, "EMPTY", 5) == 0) return 1;
    const int ms = std::atoi(text);
    const std::uint32_t frames = static_cast<std::uint32_t>(ms) * 441 / 10;
    std::FILE* out = std::fopen(output, "wb");
    if (!out) return 0;
    std::fwrite("RIFF", 1, 4, out);
    put(out, 36 + frames * 2, 4);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, 44100, 4);
    put(out, 88200, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    std::fwrite("data", 1, 4, out);
    put(out, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(16384 * std::sin(2 * M_PI * 441 * i / 44100.0))), 2);
    std::fclose(out);
    return 1;
}
