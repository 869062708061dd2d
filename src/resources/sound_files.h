// The bytes of a sound the script names: a plain file of the game folder or
// an archive entry, or for other formats the WAV that a sound-press plug-in
// makes of it.
#pragma once

#include <optional>
#include <string_view>

#include "platform/files.h"
#include "resources/sound_decoders.h"

struct EngineState;

struct SoundBytes {
    platform::Bytes bytes;
    SoundFileKind kind = SoundFileKind::Wav;
};

// Which extensions are read directly, before any plug-in is asked: "wav"
// and "ogg" for the channels, only "wav" for the wave player.  After them,
// a registered plug-in that loads converts the file; without one, "ogg" and
// "mp3" are read directly.
enum class SoundUse { Channel, WavePlayer };

// Nothing when the file is found nowhere or no way of reading it works.
std::optional<SoundBytes> openSoundFile(EngineState& s, std::string_view name, SoundUse use);

// A MIDI file made by the sound-press plug-in registered for NAME's
// extension (written to a new name of the private temporary folder);
// nothing without a plug-in or when it wrote nothing.
std::optional<platform::Bytes> convertMidiWithSoundPress(EngineState& s, std::string_view name);

// The raw bytes of NAME (plain file first, then the archives).
std::optional<platform::Bytes> readSoundResource(EngineState& s, std::string_view name);

// "ファイル%sを開けません。" unless `noloaderror` or `nodv` is on; returns
// only when suppressed.
void reportSoundNotOpened(EngineState& s, std::string_view name);

// `soundpressplgin`: "ext|path", lower-cased; the 51st is an error.
void registerSoundPress(EngineState& s, std::string registration);
