// AnimationTick: the cell animation of sprites and standing pictures, run by
// every wait between messages (the idle step).
#pragma once

#include <cstdint>

struct EngineState;
class Surface;

// One cell step of SURFACE when it is due at NOW (milliseconds, compared as
// unsigned 32-bit differences).  True when the picture changed and must be
// redrawn; a one-shot animation at its last cell stays there unchanged.
bool stepCell(Surface& surface, std::uint32_t now);

// Steps every visible animated sprite and the standing pictures, then
// composes and shows what changed, once for all of them.
void animationTick(EngineState& s);
