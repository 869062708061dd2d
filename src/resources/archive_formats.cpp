/*
 * Decodes three archive table layouts into the same TableEntry and hands the entries to a visitor
 * one by one. The readers take their bytes from a TableCursor, which buffers an ArchiveBytes, so
 * files and memory blocks are read alike. An entry reaches the visitor only after its range has
 * been checked. Damage further on shows only in the return value, when earlier entries have
 * already been visited.
 */
#include "resources/archive_formats.h"

#include <algorithm>
#include <cstring>

namespace archive_formats {

std::optional<FileBytes> FileBytes::open(const std::filesystem::path& path) {
    FileBytes bytes;
    auto size = platform::fileSize(path);
    if (!size || !bytes.file_.open(path, "rb")) return std::nullopt;
    bytes.size_ = *size;
    bytes.position_ = 0;
    return bytes;
}

size_t FileBytes::readAt(std::uint64_t position, void* buffer, size_t count) {
    // Reads that follow one another need no seek; position_ remembers where the last one ended.
    if (position != position_ && !file_.seek(position)) return 0;
    size_t got = file_.read(buffer, count);
    position_ = position + got;
    return got;
}

size_t MemoryBytes::readAt(std::uint64_t position, void* buffer, size_t count) {
    if (position >= bytes_.size()) return 0;
    // Clamps to what is left: with 10 bytes, position 8 and count 5, two are copied. The test
    // above keeps the subtraction from wrapping.
    size_t n = static_cast<size_t>(std::min<std::uint64_t>(count, bytes_.size() - position));
    std::memcpy(buffer, bytes_.data() + position, n);
    return n;
}

namespace {

// Sequential reads of a table through a buffer.  Every read that runs past
// the end of the archive gives nothing.
class TableCursor {
public:
    TableCursor(ArchiveBytes& archive, std::uint64_t start) : archive_(archive), position_(start) {}

    std::uint64_t position() const { return position_; }

    std::optional<std::uint8_t> byte() {
        // The buffer is refilled only when used up. position_ has then counted every byte handed
        // out, so it is also where the next block starts.
        if (next_ == filled_ && !refill()) return std::nullopt;
        ++position_;
        return buffer_[next_++];
    }
    std::optional<std::uint32_t> bigEndian(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            auto b = byte();
            if (!b) return std::nullopt;
            // The first byte ends up highest: 0x01 0x02 gives 0x0102, or 258. At most four bytes
            // fit the result.
            value = (value << 8) | *b;
        }
        return value;
    }
    std::optional<std::uint32_t> littleEndian32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            auto b = byte();
            if (!b) return std::nullopt;
            // The first byte is the lowest here, so each later one moves up by another 8 bits.
            value |= static_cast<std::uint32_t>(*b) << (8 * i);
        }
        return value;
    }
    // Bytes up to TERMINATOR (not included); nothing when the archive ends
    // first or the name is too long.
    std::optional<std::string> name(std::uint8_t terminator) {
        std::string text;
        for (;;) {
            auto b = byte();
            if (!b) return std::nullopt;
            if (*b == terminator) return text;
            // Tested after the terminator, so a name of exactly kMaxEntryNameBytes still passes
            // when its terminator follows. The limit also stops a table without terminators from
            // growing the string to the size of the archive.
            if (text.size() == kMaxEntryNameBytes) return std::nullopt;
            text += static_cast<char>(*b);
        }
    }

private:
    bool refill() {
        filled_ = archive_.readAt(position_, buffer_, sizeof buffer_);
        next_ = 0;
        return filled_ > 0;
    }

    ArchiveBytes& archive_;
    std::uint64_t position_;
    std::uint8_t buffer_[8192];
    size_t next_ = 0;
    size_t filled_ = 0;
};

bool fitsInArchive(const ArchiveBytes& archive, std::uint64_t offset, std::uint64_t size) {
    // Written as a subtraction so that no sum can overflow; the first test keeps it from going
    // below zero. In 100 bytes, offset 90 with size 20 fails because only 10 are left, while
    // offset 100 with size 0 fits.
    return offset <= archive.size() && size <= archive.size() - offset;
}

bool isKnownCompression(std::uint8_t kind) { return kind <= static_cast<std::uint8_t>(Compression::Lzss); }

}  // namespace

TableEnd readQlaTable(ArchiveBytes& archive, int leadingBytes, const EntryVisitor& visit) {
    // The table itself starts after the leading bytes, and its data start is counted from there as
    // well.
    TableCursor cursor(archive, static_cast<std::uint64_t>(leadingBytes));
    auto count = cursor.bigEndian(2);
    auto dataStart = cursor.bigEndian(4);
    if (!count || !dataStart) return TableEnd::Damaged;
    // With 1 leading byte, a data start of 32 and an entry offset of 16, the data lies at 1 + 32 +
    // 16 = 49 in the file.
    const std::uint64_t dataBase = static_cast<std::uint64_t>(leadingBytes) + *dataStart;
    for (std::uint32_t i = 0; i < *count; ++i) {
        TableEntry entry;
        auto name = cursor.name('\0');
        auto kind = cursor.byte();
        auto offset = cursor.bigEndian(4);
        auto stored = cursor.bigEndian(4);
        auto unpacked = cursor.bigEndian(4);
        // A read that fails leaves its field empty, so one test after all five covers an archive
        // that ends anywhere inside the entry.
        if (!name || !kind || !offset || !stored || !unpacked) return TableEnd::Damaged;
        // Must come before the cast below, so that the enum only ever holds 0, 1 or 2.
        if (!isKnownCompression(*kind)) return TableEnd::Damaged;
        entry.name = std::move(*name);
        entry.compression = static_cast<Compression>(*kind);
        entry.offset = dataBase + *offset;
        entry.storedSize = *stored;
        entry.unpackedSize = *unpacked;
        if (!fitsInArchive(archive, entry.offset, entry.storedSize)) return TableEnd::Damaged;
        if (!visit(entry)) return TableEnd::Stopped;
    }
    return TableEnd::Complete;
}

TableEnd readQl2Table(ArchiveBytes& archive, const EntryVisitor& visit) {
    constexpr std::uint8_t kQuote = 0x22;
    constexpr std::uint8_t kTableEnd = 'e';
    TableCursor cursor(archive, 0);
    auto dataStart = cursor.littleEndian32();
    if (!dataStart) return TableEnd::Damaged;
    // This format stores no offsets: each entry begins where the one before it ended. A data start
    // of 40 with sizes 10 and 5 puts the entries at 40 and 50.
    std::uint64_t offset = *dataStart;
    for (;;) {
        auto mark = cursor.byte();
        if (!mark) return TableEnd::Damaged;
        // There is no entry count either; the byte before each entry tells whether a quoted name
        // follows or the table is over.
        if (*mark == kTableEnd) return TableEnd::Complete;
        if (*mark != kQuote) return TableEnd::Damaged;
        auto name = cursor.name(kQuote);
        auto size = cursor.littleEndian32();
        if (!name || !size || !fitsInArchive(archive, offset, *size)) return TableEnd::Damaged;
        TableEntry entry{std::move(*name), Compression::Stored, offset, *size, *size};
        // The range was checked above, so the running offset never passes the end of the archive.
        offset += *size;
        if (!visit(entry)) return TableEnd::Stopped;
    }
}

TableEnd readExternalTable(ArchiveBytes& archive, const EntryVisitor& visit) {
    TableCursor cursor(archive, 0);
    auto count = cursor.bigEndian(2);
    auto dataStart = cursor.bigEndian(4);
    if (!count || !dataStart) return TableEnd::Damaged;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto name = cursor.name('\0');
        auto offset = cursor.bigEndian(4);
        auto size = cursor.bigEndian(4);
        if (!name || !offset || !size) return TableEnd::Damaged;
        // Widened before adding, as two 32-bit numbers could wrap round to a small position that
        // would pass the check.
        std::uint64_t position = static_cast<std::uint64_t>(*dataStart) + *offset;
        if (!fitsInArchive(archive, position, *size)) return TableEnd::Damaged;
        TableEntry entry{std::move(*name), Compression::Stored, position, *size, *size};
        if (!visit(entry)) return TableEnd::Stopped;
    }
    return TableEnd::Complete;
}

}  // namespace archive_formats
