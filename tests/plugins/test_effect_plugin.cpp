// An effect plug-in for the effect tests: it wipes the scene into the window
// canvas in ten frames over the duration and remembers its parameters.
#include <cstring>
#include <string>

#include "graphics/effect_plugins.h"

namespace {
std::string lastParameters;
int calls = 0;
}  // namespace

extern "C" {

// Wipes from the top row down, one tenth of the rectangle per frame, and presents after each
// slice. It blocks the caller until the last slice is due.
void Effect(QuillornEffectCanvas* window, QuillornEffectCanvas*, QuillornEffectCanvas* scene, std::uint8_t*,
            std::uint8_t*, const std::int32_t* rect, const char* parameters, std::int32_t duration) {
    ++calls;
    lastParameters = parameters;
    const std::uint32_t start = window->now(window->host);
    const int rows = rect[3] - rect[1] + 1;
    for (int frame = 1; frame <= 10; ++frame) {
        // Both ends of rect are inclusive. The slices meet without gaps even when rows is not a
        // multiple of ten: 25 rows give rows 0-1, then 2-4.
        for (int y = rect[1] + (frame - 1) * rows / 10; y < rect[1] + frame * rows / 10; ++y) {
            // Rows lie bottom up, three bytes to a pixel. The same offset serves both canvases, so
            // they must share stride and height.
            const size_t offset = static_cast<size_t>(window->stride) * static_cast<size_t>(window->height - 1 - y) +
                                  static_cast<size_t>(rect[0]) * 3;
            std::memcpy(window->bits + offset, scene->bits + offset, static_cast<size_t>(rect[2] - rect[0] + 1) * 3);
        }
        window->present(window->host);
        // Due times count from start, so a late frame does not delay the following ones.
        const std::uint32_t due = start + static_cast<std::uint32_t>(frame * duration / 10);
        const std::uint32_t now = window->now(window->host);
        // The signed difference stays right when the tick counter wraps, and skips the sleep when
        // the frame is already late.
        if (static_cast<std::int32_t>(due - now) > 0) window->sleep(window->host, due - now);
    }
}

const char* LastParameters() { return lastParameters.c_str(); }
int CallCount() { return calls; }
}
