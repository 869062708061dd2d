// The one multiplication rule of every blend: table[a][b] = floor(a * b / 255).
// An alpha blend is table[alpha][src] + table[255 - alpha][dst], with no
// rounding beyond the table's; an additive mask blend is
// min(255, src + table[m][dst]).
//
// The table is kept for code that wants lookups; the drawing loops use
// multiplyDiv255(), which gives the same numbers with plain arithmetic the
// compiler can vectorise.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

// floor(x / 255) for 0 <= x <= 255 * 255, exactly.
constexpr std::uint32_t div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

constexpr std::uint8_t multiplyDiv255(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint8_t>(div255(a * b));
}

constexpr std::uint8_t blendOver(std::uint32_t alpha, std::uint32_t src, std::uint32_t dst) {
    return static_cast<std::uint8_t>(multiplyDiv255(alpha, src) + multiplyDiv255(255 - alpha, dst));
}

constexpr std::uint8_t blendAdd(std::uint32_t src, std::uint32_t mask, std::uint32_t dst) {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, src + multiplyDiv255(mask, dst)));
}

class BlendTable {
public:
    BlendTable();
    std::uint8_t at(int a, int b) const { return entries_[static_cast<size_t>(a) * 256 + b]; }
    const std::uint8_t* row(int a) const { return entries_.data() + static_cast<size_t>(a) * 256; }

private:
    std::array<std::uint8_t, 256 * 256> entries_;
};

// Built once, on first use.
const BlendTable& blendTable();
