/*
 * Turns a resource name from the script into a location, into bytes in memory or into a temporary
 * file. Reading builds on opening: the lookup yields a ResourceLocation, whose compression then
 * decides between a raw read and LZSS unpacking. Extraction does its own archive lookup, because
 * it passes over plain files and can fall back on the external archives. A name found nowhere
 * gives an empty optional, while a QL2 or QLA entry that cannot be extracted ends in a script
 * error.
 */
#include "resources/resource_lookup.h"

#include <algorithm>
#include <system_error>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "platform/temp_folder.h"
#include "resources/archive_names.h"
#include "resources/archive_plugins.h"
#include "resources/entry_io.h"
#include "resources/lzss.h"

namespace {

ResourceLocation locationOf(ResourceLocation::Kind kind, const ArchiveHit& hit) {
    return ResourceLocation{kind, hit.archive, hit.offset, hit.storedSize, hit.unpackedSize, hit.compression};
}

[[noreturn]] void cannotOpen(std::string_view name) {
    scriptError("エラー", formatMessage("%sが開けませんでした。", fromScript(name).c_str()));
}

// A stored entry may claim more unpacked bytes than it stores; only what is
// really there is used.
std::uint64_t storedBytesToUse(const ResourceLocation& location) {
    // Only QLA entries take the smaller size: 100 stored bytes with an unpacked size of 80 give
    // 80, with an unpacked size of 300 they give 100.
    if (location.kind != ResourceLocation::Kind::QlaEntry) return location.storedSize;
    return std::min(location.storedSize, location.unpackedSize);
}

std::optional<platform::Bytes> readLocation(const ResourceLocation& location) {
    // Stored and SPB data both leave here without unpacking; the caller tells them apart by the
    // location's compression.
    if (location.compression != Compression::Lzss)
        return entry_io::readRange(location.path, location.offset, storedBytesToUse(location));
    auto stored = entry_io::readRange(location.path, location.offset, location.storedSize);
    if (!stored) return std::nullopt;
    return lzss::decode(*stored, location.unpackedSize);
}

std::filesystem::path newTemporaryPath(std::string_view name) {
    // An empty path means there is no folder for the file, and cannotOpen does not return.
    if (platform::privateTempFolder().empty()) cannotOpen(name);
    return platform::uniqueTempPath(archive_names::safeExtension(name));
}

void unpackTo(const ResourceLocation& location, std::string_view name, const std::filesystem::path& target) {
    // Starts false so that the SPB case, which writes nothing, ends in the same script error as a
    // failed copy.
    bool ok = false;
    switch (location.compression) {
        case Compression::Stored:
            ok = entry_io::copyRange(location.path, location.offset, storedBytesToUse(location), target);
            break;
        case Compression::Lzss:
            ok = entry_io::unpackLzssRange(location.path, location.offset, location.storedSize, target);
            break;
        case Compression::Spb:
            break;  // only the image loader can use an SPB stream
    }
    if (!ok) cannotOpen(name);
}

}  // namespace

std::optional<ResourceLocation> openResource(const ArchiveState& archives, std::string_view name) {
    if (auto path = platform::resolveExisting(name)) {
        std::error_code ec;
        auto size = platform::fileSize(*path);
        // A folder of that name, or a file whose size cannot be read, does not count; the search
        // goes on in the archives.
        if (size && std::filesystem::is_regular_file(*path, ec))
            return ResourceLocation{ResourceLocation::Kind::PlainFile, *path, 0, *size, *size, Compression::Stored};
    }
    if (auto hit = findInQl2(archives, name)) return locationOf(ResourceLocation::Kind::Ql2Entry, *hit);
    if (archives.qlaMode)
        if (auto hit = findInQla(archives, name)) return locationOf(ResourceLocation::Kind::QlaEntry, *hit);
    return std::nullopt;
}

std::optional<ResourceBytes> readResource(const ArchiveState& archives, std::string_view name) {
    auto location = openResource(archives, name);
    if (!location) return std::nullopt;
    auto bytes = readLocation(*location);
    if (!bytes) return std::nullopt;
    return ResourceBytes{std::move(*location), std::move(*bytes)};
}

// QL2 entries are always stored, so they are served like stored QLA entries;
// QL2 mode does not keep the QLA archives and registrations from being asked.
std::optional<std::filesystem::path> extractResource(const ArchiveState& archives, std::string_view name) {
    std::optional<ResourceLocation> location;
    if (auto hit = findInQl2(archives, name))
        location = locationOf(ResourceLocation::Kind::Ql2Entry, *hit);
    else if (archives.qlaMode)
        if (auto qla = findInQla(archives, name)) location = locationOf(ResourceLocation::Kind::QlaEntry, *qla);
    if (location) {
        // Refused before a temporary path is made, so nothing has to be cleaned up.
        if (location->compression == Compression::Spb) cannotOpen(name);
        auto target = newTemporaryPath(name);
        unpackTo(*location, name, target);
        return target;
    }
    // Without registrations nothing is left to ask, so no temporary name is used up.
    if (archives.externalArchives.empty()) return std::nullopt;
    auto target = newTemporaryPath(name);
    // A miss here is an ordinary empty result, unlike the failure of an entry already found above.
    if (!extractFromExternalArchives(archives, name, target)) return std::nullopt;
    return target;
}

std::optional<ResourceLocation> openResource(EngineState& s, std::string_view name) {
    return openResource(s.archives, name);
}
std::optional<ResourceBytes> readResource(EngineState& s, std::string_view name) {
    return readResource(s.archives, name);
}
std::optional<std::filesystem::path> extractResource(EngineState& s, std::string_view name) {
    return extractResource(s.archives, name);
}
