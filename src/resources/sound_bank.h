// The channel bank: loading, playing, volumes and release of the 200
// channels, the questions other parts ask (is the voice still playing?) and
// the timer's housekeeping.  Everything runs on the interpreter thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "resources/sound_decoders.h"

struct EngineState;

// Creates the mixer and its device if not done yet: SDL's device, or the
// null device headless or with an audio output file.
void ensureSoundDevice(EngineState& s);
// Brings the mix up to the present and frees what the mixer handed back.
// Every sound operation starts with it, so that a headless mix changes at
// the right moment of the virtual clock.
void catchUpSound(EngineState& s);
// Stops the output; the audio output file is completed.
void closeSoundDevice(EngineState& s);

// False, with a warning on stderr, for a channel outside 0..199.
bool isSoundChannel(int channel, std::string_view command);

// Hundredths of a decibel: -25 per step, -10000 (silent) at 100.
int millibelsOfAttenuation(int attenuation);

void setChannelAttenuation(EngineState& s, int channel, int attenuation);
// Releases the channel and loads the decoded sound; false when the bytes are
// not a sound the mixer can decode (the channel stays empty).
bool loadChannel(EngineState& s, int channel, std::span<const std::uint8_t> bytes, SoundFileKind kind,
                 const std::string& file);
// Plays what is loaded (nothing loaded: nothing changes); channel 0 takes
// the voice attenuation, 1..197 the effect attenuation, 198 and 199 keep theirs.
// The same with a sound already decoded (decoded before a lock is taken).
void loadDecodedChannel(EngineState& s, int channel, MixSound sound, const std::string& file);
void playChannel(EngineState& s, int channel, bool loop);
void releaseChannel(EngineState& s, int channel);

// True while the channel plays a one-shot that has not reached its end (a
// backend channel: while it sounds).  No side effect: it reads what the
// mixer has reported, so a caller on the interpreter thread that wants the
// present (headless, the virtual clock) calls catchUpSound first.
bool isChannelPlaying(EngineState& s, int channel);

// Stops the wave player and the channels (the effect channels 1..197 only
// WITHEFFECTS), on the backend too.
void stopAllSounds(EngineState& s, bool withEffects);

// The 30 ms timer: finished one-shots on channels 0..196 are released, the
// end of every one-shot is logged, and the voice of the `v` shorthand stops
// when skipping starts.
void soundHousekeeping(EngineState& s);

// New sounds start only with sound on and, in skip mode, with `mode_wave_demo`.
bool newSoundsAllowed(const EngineState& s);

// The menu's switch; off stops every sound.
void setSoundOn(EngineState& s, bool on);

// The event log's "sound" line for CHANNEL ("wave" when negative); FILE is
// the script's Shift-JIS name.
void logSoundEvent(std::string_view action, int channel, const std::string& file, bool loop, int attenuation);
void logVolumeEvent(std::string_view kind, int value, int channel = -1);
