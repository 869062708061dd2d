// Arbitrary sprites drawn by both drawing routines, and arbitrary sprite
// strings.  The first byte picks the target.  Save files restore sprite
// sizes, cells, alphas, scales and rotations, so none of them may read
// outside a picture or overflow, whatever their values.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "graphics/animation.h"
#include "graphics/draw_cell.h"
#include "graphics/sprite_string.h"
#include "graphics/transformed_cell.h"

namespace {

// Hands out the input from the front, one value at a time. Reads past the end give 0, so a short
// input still yields a full set of values. It holds only a pointer, so the input must outlive it.
class Bytes {
public:
    Bytes(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t int32() {
        // Gathered unsigned, so that shifting into the top bit is not a signed overflow. The first
        // byte read ends up highest: 0, 0, 1, 2 gives 258.
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return static_cast<std::int32_t>(v);
    }
    // Small values mostly, any 32-bit value when the flag byte is odd.
    std::int32_t number(int small) { return byte() & 1 ? int32() : static_cast<std::int32_t>(byte() % small) - small / 4; }
    // Does not advance the position, so bytes returned here can be read again. Once the input is
    // used up, the size is 0 and the pointer is one past the end.
    const std::uint8_t* rest(size_t& size) const {
        size = at_ < size_ ? size_ - at_ : 0;
        return data_ + (at_ < size_ ? at_ : size_);
    }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The geometry of an opaque copy, pixel by pixel from the mapping itself:
// the drawing's row-by-row column ranges must give the same picture.
void checkGeometry(const Surface& source, int x, int y, int scaleX, int scaleY, int rotation) {
    // Works on a copy, since the caller goes on drawing its own sprite with the settings
    // overwritten here.
    Surface copy = source;
    copy.transMode = kTransCopy;
    copy.alpha = 255;
    copy.cellCount = 1;
    copy.cell = 0;
    // The expected picture is built by copying three bytes per pixel straight from the source,
    // which does not fit palette images.
    if (copy.image.bitCount != 24) return;
    Surface target;
    target.createBlank(40, 30, 24);
    std::fill(target.image.bits.begin(), target.image.bits.end(), 0x5A);
    // Taken after the fill and before the drawing, so pixels the drawing should leave alone must
    // still hold 0x5A.
    Surface expected = target;
    drawTransformedCell(copy, target, x, y, scaleX, scaleY, rotation, 0);
    // Without an inverse mapping, the drawing must have left the target untouched.
    const auto m = inverseMappingFor(scaleX, scaleY, rotation);
    if (!m) {
        if (target.image.bits != expected.image.bits) std::abort();
        return;
    }
    const int cellWidth = copy.image.width, height = copy.image.height;
    const std::int64_t r = transformedRadius(cellWidth, height, scaleX, scaleY);
    for (int dy = 0; dy < 30; ++dy)
        for (int dx = 0; dx < 40; ++dx) {
            if (dx < x - r || dx > x + r || dy < y - r || dy > y + r) continue;
            // Positions are 16.16 fixed point, measured from the sprite's centre. With a width of
            // 10 and dx == x, dy == y, u is 5 << 16, which is column 5. The 64-bit operands keep
            // the products from overflowing int.
            const std::int64_t u = (std::int64_t{cellWidth / 2} << 16) + (dx - std::int64_t{x}) * m->a11 +
                                   (dy - std::int64_t{y}) * m->a12;
            const std::int64_t v = (std::int64_t{height / 2} << 16) + (dx - std::int64_t{x}) * m->a21 +
                                   (dy - std::int64_t{y}) * m->a22;
            if (u < 0 || v < 0 || (u >> 16) >= cellWidth || (v >> 16) >= height) continue;
            std::memcpy(expected.image.row(dy) + 3 * dx, copy.image.row(static_cast<int>(v >> 16)) + 3 * (u >> 16), 3);
        }
    if (target.image.bits != expected.image.bits) std::abort();
}

void drawSprites(Bytes& in) {
    Surface source;
    const int width = 1 + in.byte() % 64, height = 1 + in.byte() % 64;
    const int bitCount = in.byte() & 1 ? 8 : 24;
    if (!source.createBlank(width, height, bitCount)) return;
    source.transMode = in.byte() % 6;
    // With an even flag byte this gives -3 to 8, so zero and negative cell counts are tried too.
    source.cellCount = in.number(12);
    source.cell = in.number(16);
    source.alpha = in.number(400);
    source.keyRed = in.byte();
    source.keyGreen = in.byte();
    source.keyBlue = in.byte();
    source.keyIndex = in.number(300);
    source.isTextImage = in.byte() & 1;
    for (PaletteEntry& entry : source.image.palette) entry = {in.byte(), in.byte(), in.byte(), 0};
    size_t size = 0;
    const std::uint8_t* pixels = in.rest(size);
    // Copies no more than the bitmap holds; a shorter input fills only its beginning.
    std::memcpy(source.image.bits.data(), pixels, std::min(size, source.image.bits.size()));

    // Starts again at the first pixel byte, so the same bytes serve as pixels and as geometry.
    Bytes geometry(pixels, size);
    Surface target;
    target.createBlank(1 + geometry.byte() % 48, 1 + geometry.byte() % 48, 24);
    const int x = geometry.number(120), y = geometry.number(120);
    const int scaleX = geometry.number(600), scaleY = geometry.number(600);
    const int rotation = geometry.number(1500), blend = geometry.number(8);
    drawTransformedCell(source, target, x, y, scaleX, scaleY, rotation, blend);
    // The sums are formed only where they fit: x = INT32_MAX - 7 gives a right edge of INT32_MAX,
    // and any larger x is used as the edge itself.
    const ClipRect clip{x, y, x > INT32_MAX - 7 ? x : x + 7, y > INT32_MAX - 5 ? y : y + 5};
    drawTransformedCell(source, target, x, y, scaleX, scaleY, rotation, blend, clip);
    drawSurfaceCell(source, target, std::nullopt, x, y, ScreenSize{48, 48});
    // The remainder keeps the sign, so positions run from -63 to 63, on the small target or near
    // it.
    checkGeometry(source, x % 64, y % 64, scaleX, scaleY, rotation);

    // Cell steps from restored values, then drawn again.
    source.animMode = geometry.number(8);
    source.cellDelay = geometry.number(300);
    source.stepDirection = geometry.number(4);
    source.stepTime = static_cast<std::uint32_t>(geometry.int32());
    // Adds up to three delays whatever the cell count, so the list may be shorter or longer than
    // the cells.
    for (int i = geometry.byte() % 4; i > 0; --i) source.cellDelays.push_back(geometry.number(300));
    for (int i = 0; i < 6; ++i) {
        stepCell(source, static_cast<std::uint32_t>(geometry.int32()));
        drawSurfaceCell(source, target, std::nullopt, x, y, ScreenSize{48, 48});
        drawTransformedCell(source, target, x, y, scaleX, scaleY, rotation, blend);
    }
}

// The state is made once, in place: it holds the sound bank, which is never copied.
EngineState& spriteState() {
    // Shared by all inputs and never freed, so changes made by one sprite string remain for the
    // next.
    static EngineState* const s = [] {
        auto* state = new EngineState;
        // An empty hook, so that a string asking for a sound plays nothing.
        state->hooks.playSpriteStringSound = [](EngineState&, int, const std::string&) {};
        for (int n : {0, 1, 5, 10, 999}) {
            SpriteSlot& slot = state->sprites.sprites[static_cast<size_t>(n)];
            slot.tag = "x";
            slot.surface.createBlank(8, 4, 24);
            slot.surface.cellCount = 2;
        }
        return state;
    }();
    return *s;
}

void runString(const std::uint8_t* data, size_t size) {
    EngineState& s = spriteState();
    try {
        // A script error is a normal outcome for arbitrary text; other exceptions still escape.
        runSpriteString(s, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ScriptErrorRaised&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Values 0 to 127 choose drawing and 128 to 255 strings, an even split.
    if (data[0] < 128) {
        Bytes in(data + 1, size - 1);
        drawSprites(in);
    } else {
        runString(data + 1, size - 1);
    }
    return 0;
}
