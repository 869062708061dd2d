#pragma once

#include <cstdint>

#include "engine/command.h"

// rnd, rnd2, sin, cos, tan.
CommandList mathCommands();

// f(degrees × 3.1415927 / 180) × 1000, rounded half away from zero and held
// within 32 bits (the tangent of 90 degrees is far beyond them).
std::int32_t scaledTrigonometry(double (*f)(double), std::int32_t degrees);
