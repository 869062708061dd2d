// Readers of the three archive tables: QLA (big-endian, optional leading
// bytes, per-entry compression), QL2 (little-endian, quoted names, stored
// data laid back to back) and the built-in external format (big-endian,
// absolute data start).
//
// Everything in a table is untrusted.  Names are bounded, positions are
// computed in 64 bits, and an entry whose data would lie outside the file
// makes the table damaged, so that callers never seek or allocate from an
// unchecked number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/files.h"

namespace archive_formats {

// Longest entry name accepted, in bytes without its terminator.
constexpr size_t kMaxEntryNameBytes = 1024;

enum class Compression : std::uint8_t { Stored = 0, Spb = 1, Lzss = 2 };

// The bytes of an archive: an open file or a block of memory.
class ArchiveBytes {
public:
    virtual ~ArchiveBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Up to COUNT bytes from POSITION; fewer at the end.
    virtual size_t readAt(std::uint64_t position, void* buffer, size_t count) = 0;
};

class FileBytes final : public ArchiveBytes {
public:
    // Nothing when the file cannot be opened.
    static std::optional<FileBytes> open(const std::filesystem::path& path);
    std::uint64_t size() const override { return size_; }
    size_t readAt(std::uint64_t position, void* buffer, size_t count) override;

private:
    platform::File file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = UINT64_MAX;
};

class MemoryBytes final : public ArchiveBytes {
public:
    explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    size_t readAt(std::uint64_t position, void* buffer, size_t count) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// How reading a table ended.
enum class TableEnd { Complete, Damaged, Stopped };

// One entry, with the position of its data counted from the start of the
// file (leading bytes included) and already checked against the file size.
struct TableEntry {
    std::string name;  // as stored
    Compression compression = Compression::Stored;
    std::uint64_t offset = 0;
    std::uint32_t storedSize = 0;
    std::uint32_t unpackedSize = 0;  // the stored size for formats without compression
};

// Calls VISIT for each entry in table order; VISIT returns false to stop.
using EntryVisitor = std::function<bool(const TableEntry&)>;

TableEnd readQlaTable(ArchiveBytes& archive, int leadingBytes, const EntryVisitor& visit);
TableEnd readQl2Table(ArchiveBytes& archive, const EntryVisitor& visit);
TableEnd readExternalTable(ArchiveBytes& archive, const EntryVisitor& visit);

}  // namespace archive_formats
