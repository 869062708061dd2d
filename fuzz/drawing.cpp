// Bars, numbers, drawsp3 matrices and drawsp2 geometry from arbitrary values
// drawn into a small scene.  Save files restore bars and numbers as they were
// saved, so no value may read or write outside a picture or overflow.
#include <cstdint>
#include <cstring>

#include "engine/engine_state.h"
#include "graphics/bars_and_numbers.h"
#include "graphics/direct_drawing.h"

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t int32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return static_cast<std::int32_t>(v);
    }
    // Small values mostly, any 32-bit value when the flag byte is odd.
    std::int32_t number(int small) { return byte() & 1 ? int32() : static_cast<std::int32_t>(byte() % small) - small / 4; }
    bool done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

constexpr int kWidth = 64, kHeight = 48;

EngineState& drawingState() {
    static EngineState* s = [] {
        auto* state = new EngineState;
        state->script.screenWidth = kWidth;
        state->script.screenHeight = kHeight;
        state->surfaces.createAtScreenSize(kWidth, kHeight);
        return state;
    }();
    return *s;
}

void fillSprite(EngineState& s, Bytes& in) {
    SpriteSlot& slot = s.sprites.sprites[static_cast<size_t>(in.byte() % 4)];
    slot.tag = "x";
    const int width = 1 + in.byte() % 40, height = 1 + in.byte() % 30;
    slot.surface.createBlank(width, height, in.byte() & 1 ? 8 : 24);
    for (std::uint8_t& b : slot.surface.image.bits) b = in.byte();
    slot.surface.transMode = in.byte() % 6;
    slot.surface.cellCount = in.number(8);
    slot.surface.cell = in.number(12);
    slot.surface.alpha = in.number(400);
}

void drawEntries(EngineState& s, Bytes& in) {
    BarEntry& bar = s.drawing.bars[in.byte() % kBarCount];
    bar = {in.number(160), in.number(120), in.number(200), in.number(100), in.number(400), in.number(300),
           static_cast<std::uint32_t>(in.int32())};
    NumberEntry& number = s.drawing.numbers[in.byte() % kNumberCount];
    // Glyph sizes stay small: large ones are only slow, never different.
    number = {in.number(160), in.number(120), static_cast<std::int32_t>(in.byte() % 24) - 4,
              static_cast<std::int32_t>(in.byte() % 24) - 4, in.int32(), static_cast<std::uint32_t>(in.int32())};
    const ClipRect clip{in.number(80), in.number(60), in.number(80), in.number(60)};
    drawBarsAndNumbers(s.drawing, s.surfaces.scene, clip);
}

void drawSprites(EngineState& s, Bytes& in) {
    const int n = in.byte() % 5;
    const int cell = in.number(12), alpha = in.number(400), x = in.number(160), y = in.number(120);
    Matrix2 m{in.number(4000), in.number(4000), in.number(4000), in.number(4000)};
    drawSpriteMatrix(s, n, cell, alpha, x, y, m);
    drawSpriteTransformed(s, n, cell, alpha, x, y, in.number(600), in.number(600), in.number(1500));
    drawSpriteAt(s, n, cell, alpha, x, y, s.surfaces.display);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    EngineState& s = drawingState();
    Bytes in(data, size);
    fillSprite(s, in);
    for (int round = 0; round < 4 && !in.done(); ++round) {
        drawEntries(s, in);
        drawSprites(s, in);
    }
    return 0;
}
