// The process's private temporary folder: made with mkdtemp on first use and
// removed with everything in it when the process ends.  Files extracted from
// archives live here under unique names, never under an entry's own name.
// A marker file inside names the process that made it, so that the folder
// of a process that was killed can be told from those of running ones.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

const std::filesystem::path& privateTempFolder();

// Removes the private folders that processes no longer running left behind
// (only folders of this user with the marker inside); once per process, so
// that games run one after another in one process look only once.
void removeStaleTempFolders();

// A new, unused path inside the private folder, ending in EXTENSION (".wav").
std::filesystem::path uniqueTempPath(std::string_view extension);

// Removes the folder now (also done at exit).
void removePrivateTempFolder();

}  // namespace platform
