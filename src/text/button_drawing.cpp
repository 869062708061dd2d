/*
 * Shows the state of the buttons during a wait and the change from one hover to another. Sprite
 * buttons go an indirect way: showSpriteCell changes the cell in the sprite's slot and marks its
 * area, and showDirtyArea composes what was marked. Image buttons are copied straight into the
 * display and presented at once, and choice texts are drawn straight from their string. A hover
 * change runs leave, show, enter, show in that order. The index in a ButtonHover is used
 * unchecked, so it must still fit the list it was taken from.
 */
#include "text/button_drawing.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "graphics/compose_scene.h"
#include "graphics/effects.h"
#include "graphics/sprite_access.h"
#include "graphics/sprite_string.h"
#include "text/choice_text.h"
#include "text/text_buttons.h"
#include "text/window_display.h"

namespace {

bool isSpriteKind(const ButtonRecord& b) {
    return b.kind == ButtonKind::Sprite || b.kind == ButtonKind::ExtendedSprite;
}

// Decides whether the default string runs at the start of a wait and when a text button is left.
// Entering a text button or an extended sprite runs it without asking here.
bool anyExtendedStrings(const EngineState& s) {
    for (const ButtonRecord& b : s.buttons.buttons)
        if (b.kind == ButtonKind::ExtendedSprite) return true;
    for (const TextButton& t : s.textFlow.textButtons)
        if (!t.extra.empty()) return true;
    return false;
}

void runDefaultExtended(EngineState& s) { runExtendedString(s, s.buttons.settings.defaultExtended); }

// A sprite number outside the slots counts as having no cells, so a caller's test for more than
// one cell fails.
int spriteCellCount(EngineState& s, int sprite) {
    if (sprite < 0 || sprite >= kLspCount) return 0;
    return lspSlot(s, sprite).surface.cellCount;
}

void drawChoiceButton(EngineState& s, const ButtonRecord& b, bool highlighted) {
    const std::string* text = choiceTextOf(s, b);
    if (!text) return;
    const SelectionColours& colours = s.selection.colours;
    int column = -b.x, line = -b.y;
    drawChoiceText(s, *text, column, line, highlighted ? colours.on : colours.off);
}

// The screen part of R (inclusive) that lies inside both surfaces too.
struct CopyArea {
    int sourceX, sourceY, x, y, width, height;
};

std::optional<CopyArea> clippedCopy(const Surface& source, const Surface& target, const ButtonRecord& b) {
    int sx = b.sourceX, sy = b.sourceY, x = b.x, y = b.y, w = b.width, h = b.height;
    auto clipStart = [&](int& a, int& c) {
        // A start that is negative in either surface moves both starts by the same cut, so source
        // and target pixels stay paired. With sx 0, x -5 and w 20 the cut is 5, giving sx 5, x 0
        // and w 15.
        const int cut = std::max({0, -a, -c});
        a += cut;
        c += cut;
        return cut;
    };
    w -= clipStart(sx, x);
    h -= clipStart(sy, y);
    // A start beyond the far edge makes this zero or negative, which the next test turns into no
    // copy.
    w = std::min({w, source.image.width - sx, target.image.width - x});
    h = std::min({h, source.image.height - sy, target.image.height - y});
    if (w <= 0 || h <= 0) return std::nullopt;
    return CopyArea{sx, sy, x, y, w, h};
}

void copyRect(const Surface& source, Surface& target, const CopyArea& a) {
    for (int row = 0; row < a.height; ++row)
        std::copy_n(source.image.row(a.sourceY + row) + 3 * a.sourceX, 3 * a.width, target.image.row(a.y + row) + 3 * a.x);
}

// An image button copies its picture from the button image into the
// display; leaving restores the scene.  Nothing is copied without a button
// image, and every copy stays inside both surfaces.
void drawImageButton(EngineState& s, const ButtonRecord& b, bool entering) {
    Surface& display = s.surfaces.display;
    const Surface& source = entering ? s.buttons.buttonImage : s.surfaces.scene;
    if (!source.hasImage() || source.image.bitCount != 24 || !display.hasImage()) return;
    ButtonRecord from = b;
    // The scene is read at the button's own place on the display, not at its place in the button
    // image.
    if (!entering) {
        from.sourceX = b.x;
        from.sourceY = b.y;
    }
    const auto area = clippedCopy(source, display, from);
    if (!area) return;
    copyRect(source, display, *area);
    presentDisplay(s);
}

void leave(EngineState& s, const ButtonHover& h) {
    if (h.kind == ButtonHover::Kind::Text) {
        drawTextButton(s, h.index, false);
        if (anyExtendedStrings(s)) runDefaultExtended(s);
        return;
    }
    if (h.kind != ButtonHover::Kind::Button) return;
    const ButtonRecord& b = s.buttons.buttons[static_cast<size_t>(h.index)];
    switch (b.kind) {
        case ButtonKind::Sprite: showSpriteCell(s, b.sprite, 0); break;
        case ButtonKind::ExtendedSprite:
            showSpriteCell(s, b.sprite, 0);
            runDefaultExtended(s);
            break;
        case ButtonKind::Image: drawImageButton(s, b, false); break;
        case ButtonKind::ChoiceText: drawChoiceButton(s, b, false); break;
    }
}

void enter(EngineState& s, const ButtonHover& h) {
    if (h.kind == ButtonHover::Kind::Text) {
        drawTextButton(s, h.index, true);
        runDefaultExtended(s);
        // The string is copied because the run gets the whole mutable state, and a view into the
        // list would dangle if the list changed.
        const std::string extra = s.textFlow.textButtons[static_cast<size_t>(h.index)].extra;
        runExtendedString(s, extra);
        return;
    }
    if (h.kind != ButtonHover::Kind::Button) return;
    const ButtonRecord b = s.buttons.buttons[static_cast<size_t>(h.index)];
    switch (b.kind) {
        case ButtonKind::Sprite: showSpriteCell(s, b.sprite, 1); break;
        case ButtonKind::ExtendedSprite:
            // A sprite with a single cell is left alone here. showSpriteCell would clamp cell 1 to
            // 0 but also make a hidden sprite visible.
            if (spriteCellCount(s, b.sprite) > 1) showSpriteCell(s, b.sprite, 1);
            // The default string runs first, so the button's own string has the last word where
            // both set the same thing.
            runDefaultExtended(s);
            runExtendedString(s, b.extended);
            break;
        case ButtonKind::Image: drawImageButton(s, b, true); break;
        case ButtonKind::ChoiceText: drawChoiceButton(s, b, true); break;
    }
}

}  // namespace

void showDirtyArea(EngineState& s) {
    if (s.scene.dirty.isEmpty()) return;
    composeScene(s, s.scene.dirty.asClip());
    runEffectOverDirtyRect(s, EffectSpec{1, 0, {}});
}

void showSpriteCell(EngineState& s, int sprite, int cell) {
    if (sprite < 0 || sprite >= kLspCount) return;
    SpriteSlot& slot = lspSlot(s, sprite);
    if (!slot.hasTag()) return;
    // The inner max keeps the upper bound at 0 when there are no cells, since std::clamp needs a
    // low bound not above the high one.
    const int clamped = std::clamp(cell, 0, std::max(0, slot.surface.cellCount - 1));
    if (slot.visible && slot.surface.cell == clamped) return;
    slot.visible = 1;
    slot.surface.cell = clamped;
    addLspArea(s, slot);
}

void runExtendedString(EngineState& s, std::string_view text) {
    if (!text.empty()) runSpriteString(s, text);
}

const std::string* choiceTextOf(const EngineState& s, const ButtonRecord& b) {
    const auto& texts = s.selection.cselTexts;
    if (b.choice < 0 || b.choice >= static_cast<int>(texts.size())) return nullptr;
    return &texts[static_cast<size_t>(b.choice)];
}

void drawButtonsAtStart(EngineState& s) {
    for (const ButtonRecord& b : s.buttons.buttons)
        if (isSpriteKind(b)) showSpriteCell(s, b.sprite, 0);
    if (s.buttons.settings.textButtonsActive)
        for (size_t i = 0; i < s.textFlow.textButtons.size(); ++i) drawTextButton(s, static_cast<int>(i), false);
    if (anyExtendedStrings(s)) runDefaultExtended(s);
    showDirtyArea(s);
    for (const ButtonRecord& b : s.buttons.buttons)
        if (b.kind == ButtonKind::ChoiceText) drawChoiceButton(s, b, false);
}

// Each change is shown on its own, so two buttons far apart recompose their
// two areas, not the rectangle around both.
void changeHover(EngineState& s, const ButtonHover& old, const ButtonHover& now) {
    // Extended strings thus run once on entry, not again for moves within the same button.
    if (old == now) return;
    leave(s, old);
    showDirtyArea(s);
    enter(s, now);
    showDirtyArea(s);
}
