/*
 * Looks for the name on disk first and asks the archives only when no regular file is found there.
 */
#include "engine/readable_file.h"

#include <system_error>

#include "platform/files.h"
#include "resources/resource_lookup.h"

std::optional<ReadableFile> findReadableFile(EngineState& s, std::string_view name) {
    std::error_code ec;
    // A directory of that name is passed over; ec keeps the test from throwing.
    if (auto path = platform::resolveExisting(name); path && std::filesystem::is_regular_file(*path, ec))
        return ReadableFile{*path, false};
    if (auto copy = extractResource(s, name)) return ReadableFile{*copy, true};
    return std::nullopt;
}
