// The save stream: little-endian 32-bit numbers and NUL-terminated Shift-JIS
// strings, in the fixed order in which the records that own saved state
// write and read their items.  One writer appends to memory; one reader
// takes items from untrusted bytes (a slot or a persistent file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Past this size a snapshot is refused ("セーブデータが大きすぎます").  Legal
// states (hundreds of long strings, big arrays) stay far below it.
constexpr size_t kMaxSaveStreamBytes = 64u * 1024 * 1024;

class SaveWriter {
public:
    void number(std::int32_t value);
    void flag(bool value) { number(value ? 1 : 0); }
    void string(std::string_view bytes);
    // COUNT numbers of zero: the items of records that keep none of them.
    void zeros(size_t count);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    void clear() { bytes_.clear(); }
    void reserve(size_t size) { bytes_.reserve(size); }

private:
    void makeRoom(size_t more);
    std::vector<std::uint8_t> bytes_;
};

// Reads items as the stream defines them: a number missing at the end reads
// as 0, a string runs to its NUL or to the end.  Whether the end was passed
// is remembered, for the items that must be there.
class SaveReader {
public:
    SaveReader(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit SaveReader(const std::vector<std::uint8_t>& bytes) : SaveReader(bytes.data(), bytes.size()) {}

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
