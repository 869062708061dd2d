// The wave player of `wave`, `waveloop` and the `v` voice shorthand: one
// sound at a time, at full volume, beside the channel bank.
#pragma once

#include <string_view>

struct EngineState;

// Stops the previous wave, then plays NAME once or looping.  STOPSONCLICK
// (the `v` shorthand): a click or the start of skipping stops it.
void playWave(EngineState& s, std::string_view name, bool loop, bool stopsOnClick);
void stopWave(EngineState& s);
// True while a one-shot wave has not reached its end.
bool isWavePlaying(EngineState& s);
// The timer: a finished one-shot is logged and let go; the shorthand's
// voice stops when skipping starts.
void waveHousekeeping(EngineState& s);
// A click stops the voice of the `v` shorthand.
void stopWaveOnClick(EngineState& s);
