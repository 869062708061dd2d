// The music commands, and what other parts use of the music: stopping it all
// (reset, load, errors, exit), starting the saved music again after a load,
// the volume dialog's setter.
#pragma once

#include "engine/command.h"

struct EngineState;

// Every music player stops at once (fade times taken as 0).
void stopAllMusic(EngineState& s);
// After loading a game: the saved BGM (when its save flag is set, with its
// loop flag and number), the two-part BGM, MIDI and the CD track.
void restartSavedMusic(EngineState& s);
// The volume dialog's music slider: the attenuation and the base.
void setMusicVolumeSetting(EngineState& s, int attenuation);

CommandList musicCommands();
void installMusicHooks(EngineState& s);
