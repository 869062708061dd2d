// The channel backend, built in.  Games that ship "qlogg2.dll" (in "dll\" or
// beside the script) or "qlogg.dll" expect the channels to be played by such a
// backend; the file is never loaded: its presence switches on this stand-in,
// which plays on the program's own mixer with 200 channels of its own.
//
// Its calls, as the commands and the Lua bridge make them (channels 0..199,
// volumes in hundredths of a decibel):
//   Open      decodes a sound; false for what the mixer cannot decode, and
//             the caller falls back to the channel bank
//   Play      once or looping; Play2's number is the loop start, in seconds,
//             of a looping play (a one-shot ignores it)
//   IsPlaying while it sounds (a loop sounds until closed)
//   Volume, Close, and Fade (version 2 only): a ramp in decibels over a time
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "resources/sound_decoders.h"

struct EngineState;

// At start-up: which backend the game folder asks for (0, 1 or 2).
void detectSoundBackend(EngineState& s);
bool soundBackendPresent(const EngineState& s);

bool backendOpen(EngineState& s, int channel, std::span<const std::uint8_t> bytes, SoundFileKind kind,
                 const std::string& file);
void backendPlay(EngineState& s, int channel, bool loop, std::optional<double> play2 = std::nullopt);
bool backendIsPlaying(EngineState& s, int channel);
void backendVolume(EngineState& s, int channel, int millibels);
void backendClose(EngineState& s, int channel);
// False on a version-1 backend, which has no Fade.
bool backendFade(EngineState& s, int channel, int fromMillibels, int toMillibels, std::uint32_t ms);

// The timer: the end of a one-shot is logged once.
void backendHousekeeping(EngineState& s);
