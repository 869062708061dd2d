// The per-frame pixel work of the blending effects, on whole 24-bit
// Surfaces of the same size.  Plain byte loops that the compiler vectorises;
// the arithmetic is exactly the BlendTable's.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/draw_cell.h"
#include "graphics/surface.h"

// One crossfade frame: OUT = table[level][scene] + table[255 - level][display]
// over CLIP, for the bytes whose buffer offset has the given PARITY only.
void crossfadeFrame(Surface& out, const Surface& scene, const Surface& display, const ClipRect& clip, unsigned level,
                    unsigned parity);

// One mask-crossfade frame at LEVEL (1..511) over CLIP: MASK's first byte is
// each pixel's mask value; DONE holds one flag a pixel (width * height).
void maskCrossfadeFrame(Surface& display, const Surface& scene, const Surface& old, const Surface& mask,
                        std::vector<std::uint8_t>& done, const ClipRect& clip, int level);

// One mask-wipe frame: pixels whose mask value is at most LEVEL take the
// scene and get the mask value 255.
void maskWipeFrame(Surface& display, const Surface& scene, Surface& mask, const ClipRect& clip, int level);

// TARGET redrawn from SOURCE in BLOCK x BLOCK squares laid from the
// bottom-left corner, each of the colour of its bottom-left pixel.
void mosaicFrame(DibImage& target, const DibImage& source, int block);
