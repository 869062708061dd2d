// The BGM player: `bgm` and its family, `mv` voices played as music, and
// what other parts ask of it (stop for a reset, a load or an error; start
// again after loading; the volume dialog's setter).
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct EngineState;

// "(N)name": the number text and the file; nothing when ')' is missing.
struct MusicName {
    std::optional<std::string> number;
    std::string file;
};
std::optional<MusicName> splitMusicName(std::string_view given);

// Stops the BGM (with its fade-out when one is set), then plays FILE: on the
// channel backend when the game has one, else on the mixer's music stream,
// looping in the decoder when LOOP; the fade-in when one is set.
void startMusic(EngineState& s, const std::string& file, bool loop, const std::optional<std::string>& number);
// Stops the BGM, with its fade-out when one is set (not for a voice).
void stopMusic(EngineState& s);

// `mv`: FILE replaces the BGM, once, at the voice volume, never saved.
void playVoiceAsMusic(EngineState& s, const std::string& file);

// The timer: the end of a one-shot BGM, loops restarted, the backend's
// ducking given back when the voice has ended.
void bgmHousekeeping(EngineState& s);
