// The process's private temporary folder: made with mkdtemp on first use and
// removed with everything in it when the process ends.  Files extracted from
// archives live here under unique names, never under an entry's own name.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

const std::filesystem::path& privateTempFolder();

// A new, unused path inside the private folder, ending in EXTENSION (".wav").
std::filesystem::path uniqueTempPath(std::string_view extension);

// Removes the folder now (also done at exit).
void removePrivateTempFolder();

}  // namespace platform
