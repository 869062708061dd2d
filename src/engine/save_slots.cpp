/*
 * Finds a slot's save file through its file name, and takes the description off the end of a save
 * already in memory. The two share no state.
 */
#include "engine/save_slots.h"

#include "engine/readers.h"
#include "resources/save_files.h"
#include "platform/text_encoding.h"

std::optional<std::filesystem::path> existingSaveFile(EngineState& s, std::int32_t slot) {
    return savePathForReading(s, slotFileName(slot));
}

std::optional<std::string> saveFileDescription(const platform::Bytes& file) {
    // An empty description passes: for the three bytes ""* both open and end become 1.
    if (file.size() < 3 || file.back() != '*') return std::nullopt;
    // From the third-last byte backwards to the opening quote.
    size_t open = file.size() - 2;
    while (open > 0 && file[open - 1] != '"') --open;
    if (open == 0) return std::nullopt;
    size_t end = open;
    while (end < file.size() - 1 && file[end] != '"') ++end;
    if (end == file.size() - 1) return std::nullopt;  // no closing quote before the '*'
    std::string_view text(reinterpret_cast<const char*>(file.data()) + open, end - open);
    return std::string(platform::cutOnCharBoundary(text, kMaxStringBytes));
}
