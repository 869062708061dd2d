/*
 * Packs small archives in the QLA, QL2 and external formats and checks what the table readers
 * report for them. Most tests write bytes with archive_writer or by hand, sometimes damage them,
 * and pass them to readTable, which returns how the table ended and the entries seen on the way.
 * Damage is a result to compare, not an exception; only the writer throws, when asked for
 * something its format cannot hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_test_folder.h"
#include "resources/archive_formats.h"
#include "resources/archive_writer.h"

using archive_formats::Compression;
using archive_formats::MemoryBytes;
using archive_formats::TableEnd;
using archive_formats::TableEntry;
using archive_writer::PackedEntry;

namespace {

// How reading ended, with the entries reported up to that point; a damaged table may still have
// some.
struct Read {
    TableEnd end;
    std::vector<TableEntry> entries;
};

enum class Format { Qla, Ql2, External };

// Gathers the entries of a table in order. The leading byte count matters only to QLA; the other
// two readers do not take one.
Read readTable(Format format, const platform::Bytes& bytes, int leading = 0) {
    MemoryBytes archive(bytes);
    Read result;
    // Returns true each time so that the reader goes on to the end of the table.
    auto visit = [&](const TableEntry& e) {
        result.entries.push_back(e);
        return true;
    };
    switch (format) {
        case Format::Qla: result.end = readQlaTable(archive, leading, visit); break;
        case Format::Ql2: result.end = readQl2Table(archive, visit); break;
        case Format::External: result.end = readExternalTable(archive, visit); break;
    }
    return result;
}

platform::Bytes write(Format format, const std::vector<PackedEntry>& entries, int leading = 0) {
    switch (format) {
        case Format::Qla: return archive_writer::writeQla(entries, leading);
        case Format::Ql2: return archive_writer::writeQl2(entries);
        case Format::External: return archive_writer::writeExternal(entries);
    }
    return {};
}

// Returns the stored bytes, still compressed for an LZSS entry. It does not check the range, so
// the entry must come from a table that read as complete.
std::string dataOf(const platform::Bytes& archive, const TableEntry& e) {
    return std::string(archive.begin() + static_cast<std::ptrdiff_t>(e.offset),
                       archive.begin() + static_cast<std::ptrdiff_t>(e.offset + e.storedSize));
}

// Covers names with folders, a compressed entry, an entry without data, and a Shift-JIS name whose
// second byte equals a backslash and must come back unchanged.
const std::vector<PackedEntry> kEntries = {
    storedEntry("bg\\room.bmp", "ROOM"),
    lzssEntry("se\\door.wav", "door door door door"),
    storedEntry("empty.txt", ""),
    storedEntry("\x83\x5C\x83\x41.txt", "sjis"),
};

TEST(ArchiveTables, EveryFormatReadsBackWhatWasWritten) {
    for (Format format : {Format::Qla, Format::Ql2, Format::External})
        for (int leading : {0, 1, 2, 3}) {
            // Only QLA has leading bytes, so it runs four times and the other formats once each.
            if (format != Format::Qla && leading) continue;
            auto bytes = write(format, kEntries, leading);
            auto read = readTable(format, bytes, leading);
            ASSERT_EQ(read.end, TableEnd::Complete) << int(format) << "/" << leading;
            ASSERT_EQ(read.entries.size(), kEntries.size());
            for (size_t i = 0; i < kEntries.size(); ++i) {
                EXPECT_EQ(read.entries[i].name, kEntries[i].name);
                EXPECT_EQ(dataOf(bytes, read.entries[i]),
                          std::string(kEntries[i].data.begin(), kEntries[i].data.end()));
                // Compression and unpacked size are compared for QLA alone.
                if (format == Format::Qla) {
                    EXPECT_EQ(read.entries[i].compression, kEntries[i].compression);
                    EXPECT_EQ(read.entries[i].unpackedSize, kEntries[i].unpackedSize);
                }
            }
        }
}

TEST(ArchiveTables, LeadingBytesAreSkippedNotRead) {
    auto bytes = archive_writer::writeQla(kEntries, 3);
    bytes[0] = bytes[1] = bytes[2] = 0xFF;  // whatever they hold
    EXPECT_EQ(readTable(Format::Qla, bytes, 3).end, TableEnd::Complete);
    // Read with the wrong count, the table is garbage: damaged or a different
    // table, never a crash.
    for (int wrong : {0, 1, 2}) (void)readTable(Format::Qla, bytes, wrong);
}

// Every cut of a table gives a damaged table with the entries before the cut.
TEST(ArchiveTables, EveryTruncationIsDamage) {
    for (Format format : {Format::Qla, Format::Ql2, Format::External}) {
        auto whole = write(format, kEntries);
        auto full = readTable(format, whole);
        // Runs from an empty file to one that lacks only its last byte; even that one counts as
        // damaged.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            platform::Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            auto read = readTable(format, part);
            EXPECT_EQ(read.end, TableEnd::Damaged) << int(format) << " cut " << cut;
            ASSERT_LE(read.entries.size(), full.entries.size());
            // An entry may be reported only if all its data lies before the cut.
            for (const auto& e : read.entries) EXPECT_LE(e.offset + e.storedSize, cut);
        }
    }
}

// Writes the high byte first, as the QLA numbers are stored. The four bytes from the given
// position must already exist.
void putBe32(platform::Bytes& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

TEST(ArchiveTables, HostileNumbersAreDamage) {
    // One QLA entry "a": count, data start, "a\0", kind, offset, stored, unpacked, 4 data bytes.
    const std::vector<PackedEntry> one = {storedEntry("a", "DATA")};
    const platform::Bytes base = archive_writer::writeQla(one, 0);
    // Two bytes of count and four of data start make 6, and the name with its zero makes 8. So the
    // kind is at 8, the offset at 9, the stored size at 13, the unpacked size at 17 and the data
    // at 21.
    const size_t kind = 6 + 2, offset = kind + 1, stored = offset + 4;
    struct Case {
        const char* what;
        size_t at;
        std::uint32_t value;
        bool byte;
    };
    const Case cases[] = {
        {"data start beyond the file", 2, 0xFFFFFFF0u, false},
        {"offset beyond the file", offset, 0x7FFFFFFFu, false},
        {"offset wrapping 32 bits", offset, 0xFFFFFFFFu, false},
        {"stored size beyond the file", stored, 5, false},
        {"huge stored size", stored, 0xFFFFFFFFu, false},
        {"unknown compression", kind, 7, true},
    };
    for (const auto& c : cases) {
        auto bytes = base;
        // The compression kind is a single byte; writing four there would also overwrite part of
        // the offset.
        if (c.byte)
            bytes[c.at] = static_cast<std::uint8_t>(c.value);
        else
            putBe32(bytes, c.at, c.value);
        EXPECT_EQ(readTable(Format::Qla, bytes).end, TableEnd::Damaged) << c.what;
    }
    // The unpacked size is only a claim; it is not checked here.
    auto bytes = base;
    // Four bytes past the stored size is the unpacked size.
    putBe32(bytes, stored + 4, 0xFFFFFFFFu);
    EXPECT_EQ(readTable(Format::Qla, bytes).end, TableEnd::Complete);
}

TEST(ArchiveTables, CountLargerThanTheTableIsDamage) {
    auto bytes = archive_writer::writeQla(kEntries, 0);
    // The count becomes 65535 while the table holds four entries, so the reader runs on into bytes
    // that are not entries.
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    auto read = readTable(Format::Qla, bytes);
    EXPECT_EQ(read.end, TableEnd::Damaged);
}

TEST(ArchiveTables, OverlongNamesAreDamage) {
    // One byte more than the longest name allowed.
    std::string longName(archive_formats::kMaxEntryNameBytes + 1, 'n');
    for (Format format : {Format::Qla, Format::Ql2, Format::External}) {
        // Headers made by hand: a count of 1 for QLA and the external format, a table size and an
        // opening quote for QL2. The sixteen zeros added after the name keep the file from ending
        // right behind it.
        platform::Bytes bytes = format == Format::Ql2 ? platform::Bytes{10, 0, 0, 0, '"'} : platform::Bytes{0, 1, 0, 0, 0, 0};
        bytes.insert(bytes.end(), longName.begin(), longName.end());
        bytes.push_back(format == Format::Ql2 ? '"' : 0);
        bytes.insert(bytes.end(), 16, 0);
        EXPECT_EQ(readTable(format, bytes).end, TableEnd::Damaged) << int(format);
    }
}

TEST(ArchiveTables, Ql2TableMarks) {
    struct Case {
        const char* what;
        platform::Bytes bytes;
        TableEnd end;
        size_t entries;
    };
    // The first number is the size of the table, low byte first and counting itself, so an empty
    // table is 5: four bytes of size and the closing e. An entry is reported once its data is
    // known to fit: the one with size 0 counts before the stray z, the one claiming 9 bytes does
    // not.
    const Case cases[] = {
        {"empty table", {5, 0, 0, 0, 'e'}, TableEnd::Complete, 0},
        {"no terminator", {4, 0, 0, 0}, TableEnd::Damaged, 0},
        {"a stray byte instead of a quote", {5, 0, 0, 0, 'x'}, TableEnd::Damaged, 0},
        {"one entry then damage", {12, 0, 0, 0, '"', 'a', '"', 0, 0, 0, 0, 'z'}, TableEnd::Damaged, 1},
        {"data running past the end", {12, 0, 0, 0, '"', 'a', '"', 9, 0, 0, 0, 'e'}, TableEnd::Damaged, 0},
    };
    for (const auto& c : cases) {
        auto read = readTable(Format::Ql2, c.bytes);
        EXPECT_EQ(read.end, c.end) << c.what;
        EXPECT_EQ(read.entries.size(), c.entries) << c.what;
    }
}

TEST(ArchiveTables, Ql2DataFollowsTheTableBackToBack) {
    auto bytes = archive_writer::writeQl2(kEntries);
    auto read = readTable(Format::Ql2, bytes);
    ASSERT_EQ(read.entries.size(), kEntries.size());
    // The data begins where the table ends. Two bytes of the size are enough for a table this
    // small.
    std::uint64_t expected = bytes[0] | (bytes[1] << 8);
    for (const auto& e : read.entries) {
        EXPECT_EQ(e.offset, expected);
        expected += e.storedSize;
    }
    EXPECT_EQ(expected, bytes.size());
}

// The limits come from the layouts: a quote ends a QL2 name, a zero byte ends a QLA name, and the
// QLA count has 16 bits, so 65536 entries are one too many. At most three leading bytes are
// allowed.
TEST(ArchiveWriter, RefusesWhatTheFormatCannotHold) {
    const std::vector<PackedEntry> quoted = {storedEntry("a\"b", "x")};
    EXPECT_THROW(archive_writer::writeQl2(quoted), archive_writer::FormatLimit);
    // The explicit length keeps the zero byte, which would otherwise end the string after its
    // first letter.
    const std::vector<PackedEntry> withNul = {storedEntry(std::string("a\0b", 3), "x")};
    EXPECT_THROW(archive_writer::writeQla(withNul, 0), archive_writer::FormatLimit);
    EXPECT_THROW(archive_writer::writeQla(kEntries, 4), archive_writer::FormatLimit);
    std::vector<PackedEntry> many(65536, storedEntry("x", ""));
    EXPECT_THROW(archive_writer::writeQla(many, 0), archive_writer::FormatLimit);
}

}  // namespace
