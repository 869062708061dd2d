// Screen shakes and the flash-out.  The shakes draw the shown picture at an
// offset without changing any Surface and end with it back at (0, 0).
#pragma once

struct EngineState;

// `quake` A, D: D / 100 steps of 100 ms at random offsets of up to 3 A.
void quake(EngineState& s, int amplitude, int duration);
// `quakex` / `quakey` N, D: N swings of falling amplitude.
void quakeSwing(EngineState& s, int count, int duration, bool vertical);
// `flushout` / `yugami` D: the picture zooms into a white flash.
void flashOut(EngineState& s, int duration);
