// The state of direct drawing: the bars and numbers laid over the scene,
// the reduced screenshot kept for save files, the picture the window shows
// and the AVI recording of it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "graphics/avi_writer.h"
#include "graphics/surface.h"

constexpr int kBarCount = 100;
constexpr int kNumberCount = 100;

// `bar`: x = -1 means none.  Saved.
struct BarEntry {
    std::int32_t x = -1, y = 0, width = 0, height = 0, value = 0, max = 0;
    std::uint32_t colorRef = 0;  // 0x00BBGGRR
    bool on() const { return x != -1; }
};

// `prnum`: x = -1 means none.  Saved.
struct NumberEntry {
    std::int32_t x = -1, y = 0, glyphWidth = 0, glyphHeight = 0, value = 0;
    std::uint32_t colorRef = 0;
    bool on() const { return x != -1; }
};

struct DrawingState {
    std::array<BarEntry, kBarCount> bars;
    std::array<NumberEntry, kNumberCount> numbers;
    Surface screenshot;  // `getscreenshot`
    // What the window shows, at screen size, before any scaling of the
    // window: every frame presented lands here first.
    DibImage windowPicture;
    std::unique_ptr<AviWriter> recording;  // `aviwriteopen`

    void resetPerGame() {
        bars = {};
        numbers = {};
    }
};
