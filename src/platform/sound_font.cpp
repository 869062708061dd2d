/*
 * Picks one candidate, the variable's value or, when that is unset or empty, the system font, and
 * returns it only if it is a regular file; a bad setting does not fall back to the default.
 */
#include "platform/sound_font.h"

#include <cstdlib>
#include <filesystem>

namespace platform {

std::optional<std::string> midiSoundFontPath() {
    constexpr const char* kVariable = "QUILLORN_SOUNDFONT";
    constexpr const char* kSystemDefault = "/usr/share/sounds/sf2/default-GM.sf2";
    std::error_code ec;
    const char* setting = std::getenv(kVariable);
    const std::string path = setting && *setting ? setting : kSystemDefault;
    if (std::filesystem::is_regular_file(path, ec)) return path;
    return std::nullopt;
}

}  // namespace platform
