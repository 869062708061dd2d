// The external archives registered with `arc`.  A registration naming the
// built-in unpacker "qlunarc.dll" is read by the program itself (the simple
// big-endian format of archive_formats.h) and never loads a library; any
// other names a plug-in (archive_plugin_abi.h) inside the game folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

struct ArchiveState;

// Looks NAME up in the registrations in order and writes the first entry
// found to TARGET.  False when no registration holds the name; a damaged
// table, a missing archive or a plug-in that cannot be loaded counts as not
// holding it.  A failure to write TARGET is a script error.
bool extractFromExternalArchives(const ArchiveState& archives, std::string_view name,
                                 const std::filesystem::path& target);

// The plug-in file a registration names, found in the game folder: the name
// as written, or for a Windows-style "x.dll" a shared library "x.so" beside
// it.  Nothing for a path that leads out of the game folder.
std::optional<std::filesystem::path> pluginLibraryPath(std::string_view library);
