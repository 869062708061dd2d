// The MIDI player of `play` and `playonce`: a file rendered by FluidSynth
// into the mixer, looping at its end when asked.  Other formats become MIDI
// through the sound-press plug-in registered for their extension.
#pragma once

#include <string>

struct EngineState;

// Stops the MIDI player; an empty name only stops.
void playMidi(EngineState& s, const std::string& file, bool loop);
void stopMidi(EngineState& s);
// The timer: the end of a one-shot; loops restarted.
void midiHousekeeping(EngineState& s);
