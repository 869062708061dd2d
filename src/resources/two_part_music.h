// The two-part BGM of `loopbgm`: a first part on channel 198 played once,
// then the loop part on channel 199, looping, from the very frame where the
// first part ends.  The mixer makes the switch; the music thread's pass
// records it.
#pragma once

#include <string>

struct EngineState;

// Stops a two-part BGM, then loads both parts (decoded before the music
// lock is taken) and plays the first.  An empty FIRST only stops.
void playTwoPartMusic(EngineState& s, const std::string& first, const std::string& loop);
// With a fade-out time set, the playing part fades out first.
void stopTwoPartMusic(EngineState& s);

// The pass's switch step, under the music lock: true when the loop part has
// taken over since the last look (state 2 is recorded).
bool recordTwoPartSwitch(EngineState& s);
// The timer: channel 198 is let go once the loop part plays.
void twoPartHousekeeping(EngineState& s);
