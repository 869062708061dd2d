// Files that must never be left half-written (saved games, settings, logs),
// and where to keep them when the game folder cannot be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace platform {

// Makes DATA the whole content of PATH: a new file in the same folder
// (created exclusively), every write checked, flushed to the disk, renamed
// over PATH, then the folder itself flushed, so that PATH holds either the
// old or the new content after a crash.  MODIFIED, when given, becomes the
// file's modification time.  On failure the new file is removed, PATH is
// left untouched and false is returned.
bool replaceFileDurably(const std::filesystem::path& path, const void* data, size_t size,
                        const std::optional<LocalTime>& modified = std::nullopt);

// True when a file can be created in FOLDER (a probe file is made and removed).
bool folderWritable(const std::filesystem::path& folder);

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path userDataFolder();

// A short stable hash of TEXT (FNV-1a, 64 bits) in hexadecimal.
std::string hashText(std::string_view text);

// A write that exceeds the file size limit fails with EFBIG instead of
// ending the process, so a full disk or quota is a failed save, not a crash.
void keepRunningPastFileSizeLimit();

}  // namespace platform
