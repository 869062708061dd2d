// The bars (`bar`) and numbers (`prnum`) that composition lays over the
// scene after the colour filters: bars first, then numbers, each only where
// it meets the rectangle being composed.
#pragma once

#include "graphics/draw_cell.h"
#include "graphics/drawing_state.h"

struct EngineState;
class Surface;

// The scene's bars and numbers within CLIP (inclusive).
void drawBarsAndNumbers(const DrawingState& drawing, Surface& scene, const ClipRect& clip);

// The drawn width of a bar: width * value / max, 0 when max is not positive.
std::int64_t barDrawnWidth(const BarEntry& bar);

// A number's value as drawn: "%3d", right-aligned in three characters.
void drawNumber(const NumberEntry& number, Surface& scene, const ClipRect& clip);
