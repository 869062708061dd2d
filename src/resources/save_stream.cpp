#include "resources/save_stream.h"

#include <cstring>

#include "engine/script_error.h"
#include "platform/text_encoding.h"

void SaveWriter::makeRoom(size_t more) {
    if (bytes_.size() + more > kMaxSaveStreamBytes) scriptError("エラー", "セーブデータが大きすぎます");
}

void SaveWriter::number(std::int32_t value) {
    makeRoom(4);
    const auto u = static_cast<std::uint32_t>(value);
    const std::uint8_t le[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    bytes_.insert(bytes_.end(), le, le + 4);
}

void SaveWriter::string(std::string_view text) {
    // A string holds no NUL of its own: the first one ends it.
    const size_t length = std::min(text.size(), text.find('\0'));
    makeRoom(length + 1);
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    bytes_.push_back(0);
}

void SaveWriter::zeros(size_t count) {
    makeRoom(4 * count);
    bytes_.resize(bytes_.size() + 4 * count, 0);
}

std::int32_t SaveReader::number() {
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
    at_ += length + (nul ? 1 : 0);
    if (!nul) passedEnd_ = true;
    std::string_view text(reinterpret_cast<const char*>(start), length);
    return std::string(platform::cutOnCharBoundary(text, maxBytes));
}

void SaveReader::skipNumbers(size_t count) {
    for (size_t i = 0; i < count; ++i) number();
}
