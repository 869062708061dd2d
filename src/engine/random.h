// The program's own random generator, with results from 0 to 32767.  Seeded
// from the clock at start-up and at each run cycle; from --seed when headless,
// so that a headless run repeats exactly.
#pragma once

#include <cstdint>

struct RandomGenerator {
    std::uint32_t state = 1;
    void seed(std::uint32_t value) { state = value; }
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};
