// Where the save file of a slot is, for the commands that only look at save
// files (`savefileexist`, `getsavestr`, `savetime`), and the description
// that `savegame2` appends to one.
// The file is "save%d.dat" in the save folder (or the game folder, or the
// fallback folder of a game folder that cannot be written).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"

struct EngineState;

std::optional<std::filesystem::path> existingSaveFile(EngineState& s, std::int32_t slot);

// The description at the end of a save file: '"', the text, '"' and '*' as
// the last byte.  The text is the bytes after the last '"' before the
// closing one, at most 8190 of them.  Nothing when the file does not end in
// that form; the search never reaches before the file's first byte.
std::optional<std::string> saveFileDescription(const platform::Bytes& file);
