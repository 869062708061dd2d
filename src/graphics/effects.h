// RunEffect: the effect engine that brings the window from the picture
// shown (DisplaySurface) to the newly composed scene (SceneSurface).
//
// Frames go to the window through the platform's present(), with no wait for
// the vertical sync; between frames the window's messages are handled, and
// each frame that took less than its share of time waits for the rest, so
// that on the headless virtual clock an effect takes exactly its time.
#pragma once

#include <functional>
#include <optional>

#include "graphics/draw_cell.h"
#include "graphics/scene_state.h"

struct EngineState;

// Runs EFFECT (a built-in type, its duration and mask) over R (inclusive;
// none: the whole screen).  Empties DirtyRect, except for type 0.
void runEffect(EngineState& s, const EffectSpec& effect, const std::optional<ClipRect>& r);

// The effect over DirtyRect, as the display step and the text window run it.
void runEffectOverDirtyRect(EngineState& s, const EffectSpec& effect);

// Shows SURFACE (screen size, 24-bit) in the window as it is.
void presentSurface(EngineState& s, const Surface& surface);

// Held while an effect or a shake shows its own frames: nothing else may
// compose or show one then, so the idle step (sprite animation) is held
// back and a nested effect does nothing.
class EffectInProgress {
public:
    explicit EffectInProgress(EngineState& s);
    ~EffectInProgress();
    EffectInProgress(const EffectInProgress&) = delete;
    EffectInProgress& operator=(const EffectInProgress&) = delete;

private:
    EngineState& s_;
    std::function<void(EngineState&)> idleStep_;
    bool wasRunning_;
};
