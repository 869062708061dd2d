// The save stream: little-endian 32-bit numbers and NUL-terminated Shift-JIS
// strings, in the fixed order in which the records that own saved state
// write and read their items.  One writer appends to memory; one reader
// takes items from untrusted bytes (a slot or a persistent file).
#pragma once

#include <cstddef>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

// Past this size a snapshot is refused ("セーブデータが大きすぎます").  Legal
// states (hundreds of long strings, big arrays) stay far below it.
constexpr size_t kMaxSaveStreamBytes = 64u * 1024 * 1024;

// Bytes of the stream in memory: grown as needed, never initialised before
// they are written, reused from one snapshot to the next.
class SaveBuffer {
public:
    const std::uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    void swap(SaveBuffer& other) noexcept {
        data_.swap(other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }
    std::vector<std::uint8_t> copy() const { return {data(), data() + size_}; }

private:
    friend class SaveWriter;
    std::unique_ptr<std::uint8_t[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

// Appends items to a buffer: its own, or TARGET after what TARGET holds.
class SaveWriter {
public:
    SaveWriter() : buffer_(&own_) {}
    explicit SaveWriter(SaveBuffer& target) : buffer_(&target) {}
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    void number(std::int32_t value) {
        std::uint8_t* at = room(4);
        const auto u = static_cast<std::uint32_t>(value);
        at[0] = static_cast<std::uint8_t>(u);
        at[1] = static_cast<std::uint8_t>(u >> 8);
        at[2] = static_cast<std::uint8_t>(u >> 16);
        at[3] = static_cast<std::uint8_t>(u >> 24);
    }
    void flag(bool value) { number(value ? 1 : 0); }
    void numbers(const std::int32_t* values, size_t count);
    // A record's fixed group of numbers, with one check for room.
    template <size_t N>
    void numbers(const std::int32_t (&values)[N]) {
        std::uint8_t* at = room(4 * N);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, values, 4 * N);
        } else {
            for (std::int32_t value : values) {
                const auto u = static_cast<std::uint32_t>(value);
                for (int k = 0; k < 4; ++k) *at++ = static_cast<std::uint8_t>(u >> (8 * k));
            }
        }
    }
    void string(std::string_view bytes) {
        // A string holds no NUL of its own: the first one ends it.
        const size_t length = bytes.empty() ? 0 : lengthBeforeNul(bytes);
        std::uint8_t* at = room(length + 1);
        if (length) std::memcpy(at, bytes.data(), length);
        at[length] = 0;
    }
    // COUNT numbers of zero: the items of records that keep none of them.
    void zeros(size_t count) {
        std::uint8_t* at = room(4 * count);
        std::fill_n(at, 4 * count, std::uint8_t{0});
    }

    size_t size() const { return buffer_->size_; }
    const std::uint8_t* data() const { return buffer_->data(); }
    std::vector<std::uint8_t> bytes() const { return buffer_->copy(); }

private:
    // Room for MORE bytes at the end, which then count as written.
    std::uint8_t* room(size_t more) {
        SaveBuffer& b = *buffer_;
        if (b.capacity_ - b.size_ < more) grow(more);
        std::uint8_t* at = b.data_.get() + b.size_;
        b.size_ += more;
        return at;
    }
    void grow(size_t more);
    static size_t lengthBeforeNul(std::string_view bytes);

    SaveBuffer own_;
    SaveBuffer* buffer_;
};

// Reads items as the stream defines them: a number missing at the end reads
// as 0, a string runs to its NUL or to the end.  Whether the end was passed
// is remembered, for the items that must be there.
class SaveReader {
public:
    SaveReader(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit SaveReader(const std::vector<std::uint8_t>& bytes) : SaveReader(bytes.data(), bytes.size()) {}
    explicit SaveReader(const SaveBuffer& bytes) : SaveReader(bytes.data(), bytes.size()) {}
    // The reader keeps no copy: the bytes must outlive it.
    explicit SaveReader(std::vector<std::uint8_t>&&) = delete;

    std::int32_t number();
    bool flag() { return number() != 0; }
    // The bytes up to the NUL, cut on a character boundary at MAXBYTES; the
    // rest of a longer string is read on and dropped.
    std::string string(size_t maxBytes);
    void skipNumbers(size_t count);

    bool passedEnd() const { return passedEnd_; }
    bool atEnd() const { return at_ >= size_; }
    size_t offset() const { return at_; }
    size_t remaining() const { return at_ < size_ ? size_ - at_ : 0; }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool passedEnd_ = false;
};
