// The music commands, and what other parts use of the music: stopping it all
// (reset, load, errors, exit), starting the saved music again after a load,
// the volume dialog's setter.
#pragma once

#include "engine/command.h"

struct EngineState;

// Every music player stops at once (fade times taken as 0); the backend's
// music channel is 199 again.
void stopAllMusic(EngineState& s);
// After loading a game, once the saved items are back in the music record
// (after stopAllMusic, which clears them): the CD track, MIDI, the BGM (when
// its save flag is set, with its loop flag and number) and the two-part BGM.
// What a save keeps: playing, saveFlag, bgm.file (empty for a voice),
// bgm.loop, firstPartFile, loopPartFile, hasNumber, numberText, midi.file,
// midi.loop, cdTrack, cdLoop.
void restartSavedMusic(EngineState& s);
// The volume dialog's music slider: the attenuation and the base.
void setMusicVolumeSetting(EngineState& s, int attenuation);

CommandList musicCommands();
void installMusicHooks(EngineState& s);
