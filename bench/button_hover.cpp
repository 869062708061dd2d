// The hover moving between 100 sprite buttons at 800 x 600, over a
// background and twenty sprites, beside one full composition of that scene:
// a move recomposes only the two buttons' areas; a move that changes no
// hover composes nothing.  The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <memory>

#include "time_ratios.h"
#include "engine/engine_state.h"
#include "engine/hook_registry.h"
#include "graphics/compose_scene.h"
#include "graphics/sprite_access.h"
#include "graphics/surface_blit.h"
#include "platform/platform.h"
#include "text/button_drawing.h"

namespace {

// The ten by ten grid in menuScreen is laid out for these sizes; larger buttons or more of them
// could run off the screen.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kButtons = 100, kPlainSprites = 20;
constexpr int kButtonWidth = 60, kButtonHeight = 30;

// A window that shows nothing: the benchmark measures the composition.
class NoWindow final : public platform::Platform {
public:
    bool isHeadless() const override { return true; }
    int displayBitsPerPixel() override { return 32; }
    // The clock stands still, so nothing that depends on elapsed time changes between iterations.
    std::uint32_t now() override { return 0; }
    void sleep(std::uint32_t) override {}
    void openWindow(int, int, std::string_view) override {}
    void resizeScreen(int, int) override {}
    void setTitle(std::string_view) override {}
    void present(const platform::FrameView&) override {}
    std::optional<platform::InputEvent> nextEvent(const platform::WaitRequest&) override { return std::nullopt; }
    platform::MessageBoxAnswer messageBox(std::string_view, std::string_view, platform::MessageBoxButtons) override {
        return platform::MessageBoxAnswer::Ok;
    }
    void errorBox(std::string_view, std::string_view) override {}
    std::optional<std::string> inputText(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

// The casts keep the low 8 bits, so the pattern wraps: at (100, 50) the three channels are 350 -
// 256 = 94, 86 and 250. Being computed from the position, it is the same on every run.
Bgr patternAt(int x, int y) {
    return {static_cast<std::uint8_t>(x * 3 + y), static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(y * 5)};
}

// Fills slot n with a generated picture whose cells lie side by side, so the surface is width *
// cells wide: a button of two 60-pixel cells takes 120. It writes the slot directly, so the caller
// has to call spritesChanged() afterwards.
void placeSprite(EngineState& s, int n, int width, int height, int cells, int x, int y, int transMode) {
    SpriteSlot& slot = lspSlot(s, n);
    slot.tag = "bench";
    slot.surface.createBlank(width * cells, height, 24);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width * cells; ++px) writePixel(slot.surface.image, px, py, patternAt(px + n, py));
    slot.surface.cellCount = cells;
    slot.surface.cellDelay = kNoAnimationDelay;
    slot.surface.transMode = transMode;
    slot.visible = 1;
    slot.x = x;
    slot.y = y;
}

// Sprites 0..19 are scattered pictures; 100..199 the buttons, ten by ten.
std::unique_ptr<EngineState> menuScreen(NoWindow& window) {
    auto s = std::make_unique<EngineState>();
    // The state keeps a plain pointer to the window, so the window must outlive it. The benchmarks
    // declare the window first, and it is therefore destroyed last.
    s->platform = &window;
    installAllHooks(*s);
    s->script.screenWidth = kWidth;
    s->script.screenHeight = kHeight;
    // The screen size is set and the hooks are installed before this call; the background is
    // painted only after it, once the surfaces have been created.
    if (s->hooks.createScreen) s->hooks.createScreen(*s);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) writePixel(s->surfaces.background.image, x, y, patternAt(x, y));
    // The remainders keep each 64-pixel sprite wholly on the screen: sprite 10 lands at x = 970 %
    // 736 = 234 and y = 530.
    for (int i = 0; i < kPlainSprites; ++i)
        placeSprite(*s, i, 64, 64, 1, (i * 97) % (kWidth - 64), (i * 53) % (kHeight - 64), kTransTopLeft);
    for (int i = 0; i < kButtons; ++i) {
        // Steps of 76 and 56 pixels leave gaps of 16 and 26, so no two buttons overlap. Button 99
        // starts at (704, 524) and ends inside the 800 by 600 screen.
        const int x = 20 + (i % 10) * (kButtonWidth + 16), y = 20 + (i / 10) * (kButtonHeight + 26);
        placeSprite(*s, 100 + i, kButtonWidth, kButtonHeight, 2, x, y, kTransCopy);
        ButtonRecord b;
        b.kind = ButtonKind::Sprite;
        // Button numbers run from 1 to 100, while their sprites are 100 to 199.
        b.number = i + 1;
        b.sprite = 100 + i;
        b.x = x;
        b.y = y;
        b.width = kButtonWidth;
        b.height = kButtonHeight;
        s->buttons.buttons.push_back(b);
    }
    s->sprites.spritesChanged();
    // One full composition brings the scene up to date, and the dirty area is then cleared so that
    // the first measured step does not inherit work from the setup.
    composeScene(*s, std::nullopt);
    s->scene.dirty.clear();
    return s;
}

void Quillorn_FullComposition(benchmark::State& state) {
    NoWindow window;
    auto s = menuScreen(window);
    for (auto _ : state) {
        composeScene(*s, std::nullopt);
        benchmark::DoNotOptimize(s->surfaces.scene.image.bits.data());
    }
}

void Quillorn_HoverMove(benchmark::State& state) {
    NoWindow window;
    auto s = menuScreen(window);
    // Button 0 is hovered before timing starts, so even the first measured move has a button to
    // leave as well as one to enter.
    ButtonHover hovered{ButtonHover::Kind::Button, 0};
    changeHover(*s, {}, hovered);
    int next = 1;
    for (auto _ : state) {
        const ButtonHover now{ButtonHover::Kind::Button, next};
        changeHover(*s, hovered, now);
        hovered = now;
        // 37 and 100 share no factor, so the hover visits all 100 buttons (1, 38, 75, 12 and so
        // on) before repeating and never stays on the same one.
        next = (next + 37) % kButtons;
        benchmark::DoNotOptimize(s->surfaces.display.image.bits.data());
    }
}

void Quillorn_MoveWithoutHoverChange(benchmark::State& state) {
    NoWindow window;
    auto s = menuScreen(window);
    const ButtonHover hovered{ButtonHover::Kind::Button, 5};
    changeHover(*s, {}, hovered);
    for (auto _ : state) {
        // The old and new hover are equal, so this measures the cost of noticing that nothing
        // changed.
        changeHover(*s, hovered, hovered);
        benchmark::DoNotOptimize(s->surfaces.display.image.bits.data());
    }
}

}  // namespace

BENCHMARK(Quillorn_FullComposition);
BENCHMARK(Quillorn_HoverMove);
BENCHMARK(Quillorn_MoveWithoutHoverChange);

int main(int argc, char** argv) {
    // Each pair sets a hover benchmark against the full composition. The strings must match the
    // registered function names.
    return runWithTimeRatios(argc, argv,
                             {{"Quillorn_HoverMove", "Quillorn_FullComposition"},
                              {"Quillorn_MoveWithoutHoverChange", "Quillorn_FullComposition"}});
}
