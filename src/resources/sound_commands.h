// The sound commands, the `dwave` family's way of loading and playing, and
// the entries other parts use: system voices, the voice shorthands, the
// sound of a sprite string, the menu's sound switch.
#pragma once

#include <string>
#include <string_view>

#include "engine/command.h"

struct EngineState;

enum class DwaveMode { Once, Loop, LoadOnly };

// `dwave` and its forms on CHANNEL: stop the channel; then, unless the name
// is empty, sound is off or skip mode holds new sounds back, load (through
// the backend when there is one) and play.  "(n)name" gives Play2 its number.
void playDwave(EngineState& s, int channel, std::string_view name, DwaveMode mode);

// Click, selection and menu voices: `dwave` on channel 10.
void playSystemVoice(EngineState& s, const std::string& file, bool loop = false);

// A sprite string's sound: once on CHANNEL; an empty name stops the channel.
void playSpriteStringSound(EngineState& s, int channel, const std::string& file);

// The window menu's sound on (40017) and off (40018).
void turnSoundOn(EngineState& s);
void turnSoundOff(EngineState& s);

CommandList soundCommands();
void installSoundHooks(EngineState& s);
