// Where the bytes of a resource named by the script come from.
//
// Every consumer asks in the same order: a plain file of the game folder
// wins, then the QL2 archives (in QL2 mode), then the QLA archives (in QLA
// mode).  Three forms are offered:
//
//   openResource     where the data is: a file, the position of the data in
//                    it, its sizes and compression; for consumers that read
//                    the file themselves (sound backends, plug-ins).
//   readResource     the bytes in memory, LZSS entries unpacked; SPB entries
//                    are handed over as their SPB stream, for the image
//                    loader (location.compression tells which).
//   extractResource  a real file for consumers that can only open files
//                    (movie and music players, readfile, csvopen): a new
//                    file in the process's private temporary folder, which
//                    the caller removes with platform::removeFile when done.
//
// Names are the script's Shift-JIS bytes; '\' and '/' both separate folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "resources/archive_set.h"

struct EngineState;

struct ResourceLocation {
    enum class Kind { PlainFile, Ql2Entry, QlaEntry };
    Kind kind = Kind::PlainFile;
    std::filesystem::path path;      // the file to open
    std::uint64_t offset = 0;        // where the data begins in it (QLA leading bytes included)
    std::uint64_t storedSize = 0;    // bytes to read there; a plain file's size
    std::uint64_t unpackedSize = 0;  // after unpacking; the stored size unless compressed
    Compression compression = Compression::Stored;  // QLA entries only
};

struct ResourceBytes {
    ResourceLocation location;
    // The file's bytes; for a QLA entry of compression Spb, its SPB stream.
    // An LZSS stream that ends early gives fewer than unpackedSize bytes.
    platform::Bytes bytes;
};

std::optional<ResourceLocation> openResource(const ArchiveState& archives, std::string_view name);
std::optional<ResourceLocation> openResource(EngineState& s, std::string_view name);

// Nothing when the name is found nowhere or its data cannot be read.
std::optional<ResourceBytes> readResource(const ArchiveState& archives, std::string_view name);
std::optional<ResourceBytes> readResource(EngineState& s, std::string_view name);

// Unpacks the archived resource NAME (QL2, QLA or an `arc` registration; a
// plain file is not copied) into a new temporary file and gives its path;
// nothing when no archive holds it.  An SPB entry, or an entry that cannot
// be read or written completely, is the script error "%sが開けませんでした。".
std::optional<std::filesystem::path> extractResource(const ArchiveState& archives, std::string_view name);
std::optional<std::filesystem::path> extractResource(EngineState& s, std::string_view name);
