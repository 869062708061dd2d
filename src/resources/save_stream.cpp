/*
 * Holds the larger parts of the save stream: buffer growth and bulk numbers for the writer,
 * bounds-checked items for the reader. The writer reserves space through room, which calls grow
 * when capacity runs out. The reader does not fail on short input but records it in passedEnd_,
 * which its caller can test afterwards.
 */
#include "resources/save_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/script_error.h"
#include "platform/text_encoding.h"

void SaveWriter::grow(size_t more) {
    SaveBuffer& b = *buffer_;
    // size_ stays within the limit, so the subtraction cannot wrap.
    if (more > kMaxSaveStreamBytes - b.size_) scriptError("エラー", "セーブデータが大きすぎます");
    // An empty buffer asked for 4 bytes gets 64 KiB, and doubling then keeps copies rare. From 40
    // MiB the cap gives 64 MiB instead of 80.
    const size_t wanted = std::min(std::max({b.capacity_ * 2, b.size_ + more, size_t{64 * 1024}}), kMaxSaveStreamBytes);
    auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
    if (b.size_) std::memcpy(bigger.get(), b.data_.get(), b.size_);
    b.data_ = std::move(bigger);
    b.capacity_ = wanted;
}

void SaveWriter::numbers(const std::int32_t* values, size_t count) {
    if (count == 0) return;
    std::uint8_t* at = room(4 * count);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, values, 4 * count);
    } else {
        for (size_t i = 0; i < count; ++i) {
            const auto u = static_cast<std::uint32_t>(values[i]);
            for (int k = 0; k < 4; ++k) *at++ = static_cast<std::uint8_t>(u >> (8 * k));
        }
    }
}

size_t SaveWriter::lengthBeforeNul(std::string_view bytes) {
    const void* nul = std::memchr(bytes.data(), 0, bytes.size());
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()) : bytes.size();
}

std::int32_t SaveReader::number() {
    // One to three leftover bytes do not make a number: they are skipped and 0 is returned.
    if (size_ - std::min(at_, size_) < 4) {
        at_ = size_;
        passedEnd_ = true;
        return 0;
    }
    const std::uint8_t* p = data_ + at_;
    at_ += 4;
    return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

std::string SaveReader::string(size_t maxBytes) {
    if (at_ >= size_) {
        passedEnd_ = true;
        return {};
    }
    const auto* start = data_ + at_;
    const void* nul = std::memchr(start, 0, size_ - at_);
    const size_t length = nul ? static_cast<size_t>(static_cast<const std::uint8_t*>(nul) - start) : size_ - at_;
    // Moves past the whole string even when the result is cut: abcdef with maxBytes 4 consumes 7
    // bytes and returns abcd.
    at_ += length + (nul ? 1 : 0);
    if (!nul) passedEnd_ = true;
    std::string_view text(reinterpret_cast<const char*>(start), length);
    return std::string(platform::cutOnCharBoundary(text, maxBytes));
}

void SaveReader::skipNumbers(size_t count) {
    for (size_t i = 0; i < count; ++i) number();
}
