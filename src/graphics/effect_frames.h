// What the effect procedures share: one running effect, its clock and its
// frame pacing.  Used by effects.cpp and the effect_*.cpp procedures only.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/draw_cell.h"

struct EngineState;
class Surface;

struct EffectRun {
    EngineState& s;
    ClipRect r;              // inside the screen
    std::int64_t duration;   // ms, after the speed settings
    std::uint32_t start;     // clock at the first frame
    ScreenSize screen;
    bool stopped = false;    // a skipping click or a request ended it

    void show(const Surface& surface);
    // Handles the messages that arrived with the last frame, then waits
    // until OFFSET ms after the start; false (and stopped) when a click with
    // effect skip on, or a quit, reset or load request, ends the effect.
    bool paceTo(std::int64_t offset);
    std::int64_t elapsed() const;
};

// Step effects: blinds (2..5), comb wipes (6..9), scrolls (11..14).
void runBlinds(EffectRun& run, int type);
void runCombWipe(EffectRun& run, int type);
void runScroll(EffectRun& run, int type);

// Level effects: crossfade (10), mask wipe (15), mask crossfade (18).  The
// mask is already tiled over EffectSurface for 15 and 18.
void runCrossfade(EffectRun& run);
void runMaskWipe(EffectRun& run);
void runMaskCrossfade(EffectRun& run);

// Block effects: mosaic out (16) and in (17); and hold (90).
void runMosaicOut(EffectRun& run);
void runMosaicIn(EffectRun& run);
void runHold(EffectRun& run);

// Loads MASK as an image tag and tiles its first cell over EffectSurface.
// False when no usable mask came out of the load.
bool tileMask(EngineState& s, const std::string& mask);
