// The scaled copy of screenshots: each target pixel is the mean of the
// source pixels whose area it covers (an area average, for reductions), or
// the nearest source pixel along an axis that is enlarged.  Equal sizes are
// a plain copy.
#pragma once

struct DibImage;

// The whole of SOURCE (24-bit) into the whole of TARGET (24-bit).
void stretchHalftone(DibImage& target, const DibImage& source);
