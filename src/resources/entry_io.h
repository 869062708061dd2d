// Reading and copying the data of one archive entry.  A range that cannot be
// read completely is a failure; a target left half written is removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/files.h"

namespace entry_io {

// Exactly SIZE bytes at OFFSET of SOURCE.
std::optional<platform::Bytes> readRange(const std::filesystem::path& source, std::uint64_t offset,
                                         std::uint64_t size);

// Writes SIZE bytes at OFFSET of SOURCE to TARGET.
bool copyRange(const std::filesystem::path& source, std::uint64_t offset, std::uint64_t size,
               const std::filesystem::path& target);

// Writes the LZSS stream of STORED bytes at OFFSET of SOURCE, unpacked, to TARGET.
bool unpackLzssRange(const std::filesystem::path& source, std::uint64_t offset, std::uint64_t stored,
                     const std::filesystem::path& target);

bool writeBytes(const std::filesystem::path& target, const platform::Bytes& bytes);

}  // namespace entry_io
