// The music thread: ducking of the music under the voice channel, and the
// record of the two-part BGM's switch.  It runs from the first reset until
// exit on a device with a thread of its own; on a device pulled on the
// interpreter's thread (headless, --audio-out) its passes are events of the
// virtual clock instead, run in time order each time the mix catches up.
#pragma once

#include <cstdint>

struct EngineState;

// One pass at clock time NOW; gives the pause before the next one (ms).
std::uint32_t musicPass(EngineState& s, std::uint32_t now);

// At the first reset: the thread, or the clock's passes.
void startMusicPasses(EngineState& s);
// At exit: the thread ends.
void stopMusicPasses(EngineState& s);
