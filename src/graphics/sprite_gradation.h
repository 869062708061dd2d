// `sp_rgb_gradation`: the key-coloured pixels of a sprite's first cell
// repainted as a vertical gradient, their mask set to one value.
#pragma once

#include <cstdint>

struct EngineState;
class Surface;

struct GradationSpec {
    int startRed = 0, startGreen = 0, startBlue = 0;
    int endRed = 0, endGreen = 0, endBlue = 0;
    int keyRed = 0, keyGreen = 0, keyBlue = 0;
    int mask = 0;
};

// Between the first and the last row holding the key colour, each key pixel
// takes the colour of its row; a single such row takes the start colour.
// The mask half is written only in mode 1.  Only 24-bit pictures (else the
// filter error).
void applyGradation(Surface& surface, const GradationSpec& spec);

void cmdSpRgbGradation(EngineState& s);
