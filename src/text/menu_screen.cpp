/*
 * Borrows the text window to draw menus over the game screen and hands it back afterwards. The
 * MenuScreen constructor saves the window's settings, flags, coverage and layer pixels, then
 * spreads the window over the whole screen in the look of rightClick.look. clear and draw work on
 * that shared state, and release, which the destructor also calls, returns it. Call clear before
 * the first draw, since the layer still holds the page until then.
 */
#include "text/menu_screen.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "text/choice_text.h"

namespace {

int width(const EngineState& s) { return s.script.screenWidth; }
int height(const EngineState& s) { return s.script.screenHeight; }

// The edges are inclusive: a 640 by 480 screen gives {0, 0, 639, 479}.
ClipRect wholeScreen(const EngineState& s) { return {0, 0, width(s) - 1, height(s) - 1}; }

}  // namespace

int menuTextLeft(const EngineState& s, int bytes) {
    // A byte takes half of pitchX, so half the text's width is bytes * pitchX / 4. On a 640 pixel
    // screen, 10 bytes at pitch 24 start at 320 - 60 = 260. Text too wide to centre starts at 1.
    return std::max(1, width(s) / 2 - bytes * s.rightClick.look.pitchX / 4);
}

MenuScreen::MenuScreen(EngineState& s) : s_(s) {
    auto& w = s.textWindow;
    // Comes before the copies below, so that cells still pending belong to the saved page.
    flushPendingCells(s);
    settings_ = w.settings;
    shown_ = w.windowShown;
    displayed_ = w.windowDisplayed;
    coverage_ = w.coverage;
    layer_ = s.surfaces.textLayer.image.bits;
    drawnBox_ = w.drawnBox;

    const MenuLook& look = s.rightClick.look;
    auto& set = w.settings;
    set.windowLeft = set.windowTop = 0;
    set.windowRight = width(s) - 1;
    set.windowBottom = height(s) - 1;
    set.windowColour = static_cast<std::int32_t>(look.colour & 0xFFFFFF);
    set.fontWidth = look.fontWidth;
    set.fontHeight = look.fontHeight;
    set.pitchX = std::max(1, look.pitchX);
    set.pitchY = std::max(1, look.pitchY);
    set.bold = look.bold;
    set.shadow = look.shadow;
    set.columns = 1 << 16;  // a menu line never wraps
    w.windowShown = w.windowDisplayed = true;
    s.scene.composingMenu = true;
}

MenuScreen::~MenuScreen() { release(); }

void MenuScreen::clear() {
    auto& w = s_.textWindow;
    const ClipRect box = w.drawnBox;
    DibImage& layer = s_.surfaces.textLayer.image;
    // Only the drawn box is wiped, not the whole layer. An empty box (right < left) or a coverage
    // buffer smaller than the layer skips the wipe.
    if (box.right >= box.left && box.bottom >= box.top && static_cast<int>(w.coverage.size()) >= w.layerWidth * w.layerHeight) {
        for (int y = box.top; y <= box.bottom; ++y) {
            std::fill_n(w.coverage.data() + static_cast<size_t>(y) * w.layerWidth + box.left, box.right - box.left + 1, 0);
            if (layer.hasImage() && layer.width == w.layerWidth && layer.height == w.layerHeight)
                std::fill_n(layer.row(y) + 3 * box.left, 3 * (box.right - box.left + 1), 0);
        }
    }
    w.drawnBox = {0, 0, -1, -1};
    recomposeAndShow(s_, wholeScreen(s_));
}

void MenuScreen::draw(std::string_view text, int x, int y, std::uint32_t colour) {
    // Pixel positions are handed over as negative numbers. The minimum of 1 keeps the sign, which
    // 0 would lose: x = 0 becomes -1, x = 40 becomes -40.
    int column = -std::max(1, x), line = -std::max(1, y);
    drawChoiceText(s_, text, column, line, colour);
}

void MenuScreen::release(bool restore) {
    if (!active_) return;
    // Makes a second call do nothing, so the destructor doesn't undo an explicit release(false).
    active_ = false;
    auto& w = s_.textWindow;
    w.settings = settings_;
    w.windowShown = shown_;
    w.windowDisplayed = displayed_;
    s_.scene.composingMenu = false;
    // Without restore the settings and flags still go back, but coverage, pixels and drawn box
    // stay as they are and nothing is recomposed.
    if (!restore) return;
    w.coverage = coverage_;
    DibImage& layer = s_.surfaces.textLayer.image;
    // Saved pixels go back only if the layer still has the size they were copied from.
    if (layer_.size() == layer.bits.size()) layer.bits = layer_;
    w.drawnBox = drawnBox_;
    recomposeAndShow(s_, wholeScreen(s_));
}
