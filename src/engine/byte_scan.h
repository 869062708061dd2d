// Thirty-two bytes at a time: a bit for each byte of a block that equals a
// given value.  The loading and label scans run on these masks so that they
// go at memory speed and touch no byte twice.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr size_t kScanBlock = 32;

// The blocks a mask is taken of, loaded once and compared as often as needed.
struct ScanBlock {
#if defined(__SSE2__)
    __m128i low, high;
    explicit ScanBlock(const char* p)
        : low(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
          high(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))) {}
    std::uint32_t mask(char c) const {
        const __m128i wanted = _mm_set1_epi8(c);
        const auto l = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted)));
        const auto h = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted)));
        return l | (h << 16);
    }
    bool anyZero() const {
        const __m128i least = _mm_min_epu8(low, high);
        return _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0;
    }
    void store(char* out) const {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
    }
#else
    char bytes[kScanBlock];
    explicit ScanBlock(const char* p) { std::memcpy(bytes, p, kScanBlock); }
    std::uint32_t mask(char c) const {
        std::uint32_t m = 0;
        for (size_t i = 0; i < kScanBlock; ++i) m |= static_cast<std::uint32_t>(bytes[i] == c) << i;
        return m;
    }
    bool anyZero() const { return mask('\0') != 0; }
    void store(char* out) const { std::memcpy(out, bytes, kScanBlock); }
#endif
};

inline int lowestBit(std::uint32_t mask) { return __builtin_ctz(mask); }
