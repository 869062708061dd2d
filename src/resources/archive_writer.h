// Writers of the three archive formats, for the packing tool and for tests.
// Entries are given as they are to be stored (already compressed).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "resources/archive_formats.h"

namespace archive_writer {

struct PackedEntry {
    std::string name;  // Shift-JIS bytes as the table is to hold them
    archive_formats::Compression compression = archive_formats::Compression::Stored;
    platform::Bytes data;              // the stored bytes
    std::uint32_t unpackedSize = 0;    // QLA only
};

// Thrown when the entries cannot be put into the format (too many, too
// large, a name the format cannot hold).
struct FormatLimit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// LEADING_BYTES zero bytes (0..3) come before the table.
platform::Bytes writeQla(const std::vector<PackedEntry>& entries, int leadingBytes);
platform::Bytes writeQl2(const std::vector<PackedEntry>& entries);
platform::Bytes writeExternal(const std::vector<PackedEntry>& entries);

}  // namespace archive_writer
