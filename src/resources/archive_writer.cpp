/*
 * Builds complete archives in memory from entries that are already packed. Each writer makes the
 * table first, because the header holds the position where the data starts and that depends on the
 * table's length. Header, table and data are then joined, with the data in the same order as the
 * table entries. Whatever does not fit the format's fields throws FormatLimit, so no partial
 * archive is returned.
 */
#include "resources/archive_writer.h"

namespace archive_writer {
namespace {

constexpr std::uint64_t kMaxOffset = UINT32_MAX;
constexpr size_t kMaxQlaEntries = 0xFFFF;

// Bits above the requested width are dropped silently, so callers have to check ranges themselves.
// For example, 258 in 2 bytes gives 1, 2.
void putBigEndian(platform::Bytes& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putLittleEndian32(platform::Bytes& out, std::uint64_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// FORBIDDEN is the byte that ends a name in the table, zero or a quotation mark; inside a name it
// would make a reader end the name too early.
void checkName(const std::string& name, char forbidden, const char* format) {
    if (name.size() > archive_formats::kMaxEntryNameBytes)
        throw FormatLimit("entry name longer than 1024 bytes: " + name);
    if (name.find(forbidden) != std::string::npos)
        throw FormatLimit(std::string(format) + " entry names cannot hold that byte: " + name);
}

// The largest 32-bit value, 4294967295, is still accepted; one more throws.
void checkOffset(std::uint64_t offset) {
    if (offset > kMaxOffset) throw FormatLimit("archive data larger than 4 GiB");
}

std::uint64_t dataSize(const std::vector<PackedEntry>& entries) {
    std::uint64_t total = 0;
    for (const auto& entry : entries) total += entry.data.size();
    return total;
}

void appendData(platform::Bytes& out, const std::vector<PackedEntry>& entries) {
    out.reserve(out.size() + static_cast<size_t>(dataSize(entries)));
    for (const auto& entry : entries) out.insert(out.end(), entry.data.begin(), entry.data.end());
}

}  // namespace

platform::Bytes writeQla(const std::vector<PackedEntry>& entries, int leadingBytes) {
    if (leadingBytes < 0 || leadingBytes > 3) throw FormatLimit("leading bytes must be 0 to 3");
    if (entries.size() > kMaxQlaEntries) throw FormatLimit("a QLA archive holds at most 65535 entries");
    platform::Bytes table;
    std::uint64_t offset = 0;
    for (const auto& entry : entries) {
        checkName(entry.name, '\0', "QLA");
        checkOffset(offset);
        table.insert(table.end(), entry.name.begin(), entry.name.end());
        table.push_back(0);
        table.push_back(static_cast<std::uint8_t>(entry.compression));
        // Entry offsets count from the start of the data, not of the file, so they can be written
        // before the table's length is known.
        putBigEndian(table, offset, 4);
        putBigEndian(table, entry.data.size(), 4);
        putBigEndian(table, entry.unpackedSize, 4);
        offset += entry.data.size();
    }
    // The 6 bytes are the entry count (2) and this position (4). Leading bytes are not counted:
    // one entry "a" with 10 data bytes makes a 15-byte table and a start of 21, and with 3 leading
    // bytes the data really begins at byte 24 of the file.
    const std::uint64_t dataStart = 6 + table.size();
    checkOffset(dataStart + offset);
    platform::Bytes out(static_cast<size_t>(leadingBytes), 0);
    putBigEndian(out, entries.size(), 2);
    putBigEndian(out, dataStart, 4);
    out.insert(out.end(), table.begin(), table.end());
    appendData(out, entries);
    return out;
}

// The table stores no count and no offsets. An entry's position follows from the sizes before it,
// so table and data must keep the same order, and an 'e' where the next quotation mark would stand
// ends the table. One entry "a" with 10 data bytes gives an 8-byte table, a data start of 12 and a
// file of 22 bytes.
platform::Bytes writeQl2(const std::vector<PackedEntry>& entries) {
    platform::Bytes table;
    for (const auto& entry : entries) {
        checkName(entry.name, '"', "QL2");
        // The total check below would also catch this, but here the message can name the entry.
        if (entry.data.size() > kMaxOffset) throw FormatLimit("entry larger than 4 GiB: " + entry.name);
        table.push_back('"');
        table.insert(table.end(), entry.name.begin(), entry.name.end());
        table.push_back('"');
        putLittleEndian32(table, entry.data.size());
    }
    table.push_back('e');
    const std::uint64_t dataStart = 4 + table.size();
    checkOffset(dataStart + dataSize(entries));
    platform::Bytes out;
    putLittleEndian32(out, dataStart);
    out.insert(out.end(), table.begin(), table.end());
    appendData(out, entries);
    return out;
}

// Laid out like QLA but without leading bytes, compression byte or unpacked size; those fields of
// the entry are ignored. One entry "a" with 10 data bytes has a 10-byte table and a data start of
// 16.
platform::Bytes writeExternal(const std::vector<PackedEntry>& entries) {
    if (entries.size() > kMaxQlaEntries) throw FormatLimit("an archive holds at most 65535 entries");
    platform::Bytes table;
    std::uint64_t offset = 0;
    for (const auto& entry : entries) {
        checkName(entry.name, '\0', "external");
        checkOffset(offset);
        table.insert(table.end(), entry.name.begin(), entry.name.end());
        table.push_back(0);
        putBigEndian(table, offset, 4);
        putBigEndian(table, entry.data.size(), 4);
        offset += entry.data.size();
    }
    const std::uint64_t dataStart = 6 + table.size();
    checkOffset(dataStart + offset);
    platform::Bytes out;
    putBigEndian(out, entries.size(), 2);
    putBigEndian(out, dataStart, 4);
    out.insert(out.end(), table.begin(), table.end());
    appendData(out, entries);
    return out;
}

}  // namespace archive_writer
