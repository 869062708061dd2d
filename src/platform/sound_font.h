// The General MIDI sound font that MIDI music is rendered with.
#pragma once

#include <optional>
#include <string>

namespace platform {

// $QUILLORN_SOUNDFONT when set (nothing when that file is missing), else the
// system's default General MIDI font ("default-GM.sf2" in the sound-font
// folder, an alternative any installed GM font can provide).
std::optional<std::string> midiSoundFontPath();

}  // namespace platform
