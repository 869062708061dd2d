/*
 * Draws text cells onto the display and records them in a text layer with a coverage map, from
 * which window and glyphs can be laid over the scene again at any time. A character goes through
 * placeCell to blendCell, or is held in pendingCells while skipping until flushPendingCells draws
 * it. The way back is composition: the installed hooks lead to drawTextWindowLayer, which puts the
 * background and then the recorded glyphs over the scene. Layer, coverage and drawnBox describe
 * the same glyphs and must change together, and held cells must be flushed before anything reads
 * them.
 */
#include "text/text_window.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "graphics/blend.h"
#include "graphics/compose_scene.h"
#include "graphics/effects.h"
#include "graphics/image_tag.h"
#include "platform/text_encoding.h"
#include "text/device_state.h"
#include "text/glyph_renderer.h"
#include "text/window_display.h"

namespace {

constexpr char kDefaultFaceSjis[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
constexpr char kFullWidthSpace[] = "\x81\x40";

int screenWidth(const EngineState& s) { return s.script.screenWidth; }
int screenHeight(const EngineState& s) { return s.script.screenHeight; }

ClipRect intersect(const ClipRect& a, const ClipRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Edges are inclusive: {5, 5, 5, 5} is one pixel, and {0, 0, -1, -1}, the reset value of drawnBox,
// is empty.
bool isEmpty(const ClipRect& r) { return r.right < r.left || r.bottom < r.top; }

ClipRect surfaceRect(const Surface& surface) { return {0, 0, surface.image.width - 1, surface.image.height - 1}; }

// The pixel loops step three bytes per pixel, so only 24-bit images will do.
bool usable(const Surface& surface) { return surface.image.hasImage() && surface.image.bitCount == 24; }

// The coverage map matches the display; it is made when first needed.
void ensureCoverage(EngineState& s) {
    auto& w = s.textWindow;
    const auto& display = s.surfaces.display.image;
    // A change of the display's size forgets the recorded glyphs: the map is zeroed and the box
    // emptied, since old positions mean nothing in the new layout.
    if (w.layerWidth == display.width && w.layerHeight == display.height) return;
    w.layerWidth = display.width;
    w.layerHeight = display.height;
    w.coverage.assign(static_cast<size_t>(w.layerWidth) * std::max(0, w.layerHeight), 0);
    w.drawnBox = {0, 0, -1, -1};
}

void growDrawnBox(TextWindowState& w, const ClipRect& r) {
    if (isEmpty(r)) return;
    // An empty box has to be replaced, not merged: joining {0, 0, -1, -1} with {10, 10, 20, 20}
    // would stretch the result to the corner at 0, 0.
    if (isEmpty(w.drawnBox)) {
        w.drawnBox = r;
        return;
    }
    w.drawnBox = {std::min(w.drawnBox.left, r.left), std::min(w.drawnBox.top, r.top),
                  std::max(w.drawnBox.right, r.right), std::max(w.drawnBox.bottom, r.bottom)};
}

// Channels of 0xRRGGBB in the blue, green, red order of the pixels.
std::array<std::uint8_t, 3> bgr(std::uint32_t rgb) {
    // 0x112233 becomes 0x33, 0x22, 0x11.
    return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb >> 16)};
}

// Coverage 255 turns the pixel black and 0 leaves it alone; 51 takes a channel of 200 down to 160.
void darken(std::uint8_t* p, int a) {
    for (int k = 0; k < 3; ++k) p[k] = multiplyDiv255(p[k], 255 - a);
}

struct ShadowRule {
    bool on = false;
    bool offsetSet = false;
    int dx = 0, dy = 0;
    bool ruby = false;  // ruby's own shadow: a pixel above 64 quarters the next one
};

// The rule for the main text; its ruby mark stays false, and drawRuby builds a rule of its own.
ShadowRule shadowRule(const TextWindowState& w) {
    return {w.settings.shadow, w.shadowOffsetSet, w.shadowDX, w.shadowDY};
}

// Blends one cell of coverage at (X0, Y0) into the display and records it in
// the text layer.  The shadow with an offset is laid first under the whole
// cell; without one, each pixel darkens its right-hand neighbour, which the
// next pixel's own blend covers where the glyph goes on.
void blendCell(EngineState& s, const GlyphCoverage& cell, int x0, int y0, std::uint32_t colour,
               const ShadowRule& shadow, bool record = true) {
    ensureCoverage(s);
    auto& w = s.textWindow;
    DibImage& display = s.surfaces.display.image;
    DibImage& layer = s.surfaces.textLayer.image;
    if (!display.hasImage()) return;
    // The layer is indexed with display coordinates, so it is written only when both have the same
    // size.
    const bool hasLayer = layer.hasImage() && layer.width == display.width && layer.height == display.height;
    const int width = display.width, height = display.height;
    const auto c = bgr(colour);
    // A whole pass of its own before the glyph, so that the shadow of one stroke does not darken
    // another stroke of the same cell.
    if (shadow.on && shadow.offsetSet) {
        for (int i = 0; i < cell.height; ++i) {
            const int y = y0 + i + shadow.dy;
            if (y < 0 || y >= height) continue;
            for (int j = 0; j < cell.width; ++j) {
                const int x = x0 + j + shadow.dx;
                const int a = cell.at(j, i);
                if (a == 0 || x < 0 || x >= width) continue;
                darken(display.row(y) + 3 * x, a);
            }
        }
    }
    for (int i = 0; i < cell.height; ++i) {
        const int y = y0 + i;
        if (y < 0 || y >= height) continue;
        std::uint8_t* row = display.row(y);
        std::uint8_t* layerRow = hasLayer && record ? layer.row(y) : nullptr;
        std::uint8_t* coverageRow = w.coverage.data() + static_cast<size_t>(y) * width;
        for (int j = 0; j < cell.width; ++j) {
            const int x = x0 + j;
            const int a = cell.at(j, i);
            if (a == 0 || x < 0 || x >= width) continue;
            std::uint8_t* p = row + 3 * x;
            for (int k = 0; k < 3; ++k) {
                // The layer holds the colour already multiplied by the coverage, so
                // compositeTextLayer only has to add it. White at coverage 128 is stored as 128;
                // over a background of 100 the sum is about 178. The cap at 255 absorbs rounding.
                const std::uint8_t glyph = multiplyDiv255(c[k], a);
                p[k] = static_cast<std::uint8_t>(std::min(255, multiplyDiv255(p[k], 255 - a) + glyph));
                if (layerRow) layerRow[3 * x + k] = glyph;
            }
            // The newest coverage replaces the old, as the layer's colour does, so where cells
            // overlap the last glyph drawn is the one recorded.
            if (record) coverageRow[x] = static_cast<std::uint8_t>(a);
            if (x + 1 >= width || !shadow.on) continue;
            if (shadow.ruby) {
                // Faint edge pixels up to 64 cast no ruby shadow; above that, a neighbour of 200
                // drops to 50.
                if (a > 64)
                    for (int k = 0; k < 3; ++k) p[3 + k] /= 4;
            } else if (!shadow.offsetSet) {
                darken(p + 3, a);
            }
        }
    }
    if (!record) return;
    // The box has to take in the shadow too: an offset of (2, -1) adds two columns on the right
    // and one row on top, and a shadow without an offset adds one column. The result is clipped to
    // the display because the clearing and compositing loops index by it without further checks.
    int extraX = shadow.on ? (shadow.offsetSet ? std::max(0, shadow.dx) : 1) : 0;
    int extraY = shadow.on && shadow.offsetSet ? std::max(0, shadow.dy) : 0;
    int lessX = shadow.on && shadow.offsetSet ? std::min(0, shadow.dx) : 0;
    int lessY = shadow.on && shadow.offsetSet ? std::min(0, shadow.dy) : 0;
    growDrawnBox(w, intersect({x0 + lessX, y0 + lessY, x0 + cell.width - 1 + extraX, y0 + cell.height - 1 + extraY},
                              {0, 0, width - 1, height - 1}));
}

// Blends a cell now, or holds it back while skipping.
void placeCell(EngineState& s, std::string_view face, std::string_view unit, int width, int height, GlyphStyle style,
               int x, int y, std::uint32_t colour, const ShadowRule& shadow) {
    auto& w = s.textWindow;
    if (w.lookbackOpen) {  // the lookback's pages are on the display only
        blendCell(s, glyphCoverage(face, width, height, style, unit), x, y, colour, shadow, false);
        return;
    }
    if (s.textFlow.skipMode) {
        // The cell is stored with its face, size, colour and shadow, because the settings may have
        // changed by the time it is drawn.
        w.pendingCells.push_back({std::string(face), std::string(unit), width, height, style.heavy, style.doubleDraw,
                                  style.vertical, x, y, colour, shadow.on, shadow.offsetSet, shadow.ruby, shadow.dx,
                                  shadow.dy});
        return;
    }
    // Cells held back earlier must go first, so that overlapping glyphs keep the order in which
    // they were written.
    flushPendingCells(s);
    blendCell(s, glyphCoverage(face, width, height, style, unit), x, y, colour, shadow);
}

void checkLineInside(const EngineState& s) {
    const auto& set = s.textWindow.settings;
    // In vertical text the lines run side by side, so the number of columns limits them.
    const int limit = s.textWindow.vertical ? set.columns : set.lines;
    if (s.textFlow.line >= limit) scriptError("エラー", "文字が枠をはみ出してしまいました。");
}

void checkCellInside(const EngineState& s, CellPosition cell) {
    if (!cellInsideWindow(s, cell)) scriptError("エラー！", "文字がウィンドウからはみ出ました");
}

// Wipes the recorded glyphs but not the display, which shows them until the caller recomposes.
// Only drawnBox is cleared, so a glyph recorded outside it would survive.
void clearTextLayer(EngineState& s) {
    ensureCoverage(s);
    auto& w = s.textWindow;
    const ClipRect box = w.drawnBox;
    w.drawnBox = {0, 0, -1, -1};
    if (isEmpty(box)) return;
    DibImage& layer = s.surfaces.textLayer.image;
    const bool hasLayer = layer.hasImage() && layer.width == w.layerWidth && layer.height == w.layerHeight;
    for (int y = box.top; y <= box.bottom; ++y) {
        std::fill_n(w.coverage.data() + static_cast<size_t>(y) * w.layerWidth + box.left, box.right - box.left + 1, 0);
        if (hasLayer) std::fill_n(layer.row(y) + 3 * box.left, 3 * (box.right - box.left + 1), 0);
    }
}

// Each channel is scaled by the window colour: 0x999999 takes a scene channel of 200 to 200 * 153
// / 255 = 120. Black gives a solid black window.
void multiplyBackground(Surface& target, const ClipRect& r, std::uint32_t colour) {
    if (colour == 0xFFFFFF) return;  // white leaves the scene as it is
    const auto c = bgr(colour);
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint8_t* p = target.image.row(y) + 3 * r.left;
        for (int x = r.left; x <= r.right; ++x, p += 3)
            for (int k = 0; k < 3; ++k) p[k] = multiplyDiv255(c[k], p[k]);
    }
}

void compositeTextLayer(EngineState& s, Surface& target, const ClipRect& r) {
    auto& w = s.textWindow;
    // Hidden text and an open lookback keep their recorded glyphs; they are just not drawn.
    if (w.textHidden || w.lookbackOpen || w.coverage.empty()) return;
    const DibImage& layer = s.surfaces.textLayer.image;
    if (!layer.hasImage() || layer.width != w.layerWidth || layer.height != w.layerHeight) return;
    const ClipRect box = intersect(r, w.drawnBox);
    if (isEmpty(box)) return;
    const ShadowRule shadow = shadowRule(w);
    auto coverageAt = [&](int x, int y) { return w.coverage[static_cast<size_t>(y) * w.layerWidth + x]; };
    // As in blendCell, the offset shadow is finished before any glyph is laid on. Shadow pixels
    // outside R are dropped, since only R is being composed.
    if (shadow.on && shadow.offsetSet) {
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) {
                const int a = coverageAt(x, y);
                const int sx = x + shadow.dx, sy = y + shadow.dy;
                if (a == 0 || sx < r.left || sx > r.right || sy < r.top || sy > r.bottom) continue;
                darken(target.image.row(sy) + 3 * sx, a);
            }
    }
    for (int y = box.top; y <= box.bottom; ++y) {
        std::uint8_t* row = target.image.row(y);
        const std::uint8_t* layerRow = layer.row(y);
        for (int x = box.left; x <= box.right; ++x) {
            const int a = coverageAt(x, y);
            if (a == 0) continue;
            std::uint8_t* p = row + 3 * x;
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(std::min(255, multiplyDiv255(p[k], 255 - a) + layerRow[3 * x + k]));
            if (shadow.on && !shadow.offsetSet && x + 1 <= r.right) darken(p + 3, a);
        }
    }
}

GlyphStyle mainStyle(const TextWindowState& w) { return {w.settings.bold, w.settings.bold, w.vertical}; }

// Effects 0 and 1 show at once; so does everything skip mode skips, a window
// shown while an effect runs, and a screen without a scene to aim at.
bool windowEffectIsInstant(const EngineState& s) {
    const int type = s.scene.windowEffect.type;
    const Surface& scene = s.surfaces.scene;
    const Surface& display = s.surfaces.display;
    return type == 0 || type == 1 || s.textFlow.skipMode || s.scene.effectRunning || !usable(scene) ||
           !usable(display) || scene.image.width != display.image.width || scene.image.height != display.image.height;
}

}  // namespace

void TextWindowState::resetPerRun() {
    defaultFace = kDefaultFaceSjis;
    kinsoku = KinsokuLists();
    fontDll.clear();
}

void resetTextWindow(EngineState& s) {
    // The new state takes over what outlives a game. The coverage and its box move along so that
    // clearTextLayer still knows where the old page's glyphs are; with an empty box they would
    // stay in the layer.
    auto& w = s.textWindow;
    TextWindowState fresh;
    fresh.defaultFace = std::move(w.defaultFace);
    fresh.kinsoku = std::move(w.kinsoku);
    fresh.fontDll = std::move(w.fontDll);
    fresh.coverage = std::move(w.coverage);
    fresh.layerWidth = w.layerWidth;
    fresh.layerHeight = w.layerHeight;
    fresh.drawnBox = w.drawnBox;
    if (fresh.defaultFace.empty()) fresh.defaultFace = kDefaultFaceSjis;
    fresh.settings.windowRight = screenWidth(s);
    fresh.settings.windowBottom = screenHeight(s);
    fresh.currentFace = fresh.nextFace = fresh.defaultFace;
    w = std::move(fresh);
    clearTextLayer(s);
    s.textFlow.charsPerRow = w.settings.columns;
    s.textFlow.rowCount = w.settings.lines;
}

CellPosition cellPosition(const EngineState& s, int column, int line) {
    const auto& w = s.textWindow;
    const auto& set = w.settings;
    // A rubyWidth of -1 means that the ruby size follows the font, at half of it; rubyHeight is
    // then not used. drawRuby applies the same rule.
    const int rubyHeight = w.rubyWidth == -1 ? set.fontHeight / 2 : w.rubyHeight;
    if (w.vertical) {
        CellPosition cell{set.textLeft + (set.columns - line - 1) * set.pitchX, set.textTop + column * set.pitchY};
        if (w.rubySpace != RubySpace::None) cell.x -= set.pitchX - set.fontWidth;
        cell.y += w.rubyShift;
        return cell;
    }
    CellPosition cell{set.textLeft + column * set.pitchX, set.textTop + line * set.pitchY};
    if (w.rubySpace == RubySpace::Always) {
        // Moves the cell to the bottom of its line, which leaves the gap above for ruby: pitch 30
        // and font height 24 move it 6 down.
        cell.y += set.pitchY - set.fontHeight;
    } else if (w.rubySpace == RubySpace::ThisText) {
        cell.y = w.brokeInText ? set.textTop + line * (set.pitchY + rubyHeight) + rubyHeight
                               : cell.y + set.pitchY - set.fontHeight + rubyHeight;
    }
    cell.x += w.rubyShift;
    return cell;
}

// The right and bottom comparisons are strict: on a screen 640 wide, a 24-pixel cell fits at x =
// 615 but not at 616.
bool cellInsideWindow(const EngineState& s, CellPosition cell) {
    const auto& set = s.textWindow.settings;
    return cell.x >= 0 && cell.y >= 0 && cell.x + set.fontWidth < screenWidth(s) &&
           cell.y + set.fontHeight < screenHeight(s) && cell.x >= set.windowLeft && cell.y >= set.windowTop &&
           cell.x + set.fontWidth < set.windowRight && cell.y + set.fontHeight < set.windowBottom;
}

CellPosition nextCellPosition(const EngineState& s) { return cellPosition(s, s.textFlow.column, s.textFlow.line); }

// Draws at the current column and line without moving them on, which is left to the caller. A
// hidden text mode or a cell outside the window raises a script error before anything is drawn.
void drawTextCell(EngineState& s, std::string_view unit, bool present) {
    auto& w = s.textWindow;
    if (w.textMode == 0) scriptError("エラー！", "textmodeが非表示設定なのに文字を書こうとしました。");
    const CellPosition cell = nextCellPosition(s);
    checkCellInside(s, cell);
    const auto& set = w.settings;
    placeCell(s, w.currentFace, unit, set.fontWidth, set.fontHeight, mainStyle(w), cell.x, cell.y, w.textColour,
              shadowRule(w));
    w.lastCellX = cell.x;
    w.lastCellY = cell.y;
    if (present) presentDisplay(s);
}

// Goes to the display only, so the next recomposition of the area removes it. redrawCellAt differs
// just in recording the cell.
void drawCellAt(EngineState& s, std::string_view unit, CellPosition cell, std::uint32_t colour) {
    auto& w = s.textWindow;
    flushPendingCells(s);
    const auto& set = w.settings;
    const GlyphCoverage& coverage = glyphCoverage(w.currentFace, set.fontWidth, set.fontHeight, mainStyle(w), unit);
    blendCell(s, coverage, cell.x, cell.y, colour, shadowRule(w), false);
}

void redrawCellAt(EngineState& s, std::string_view unit, CellPosition cell, std::uint32_t colour) {
    auto& w = s.textWindow;
    // Held cells are drawn first, or they would later land on top of this one.
    flushPendingCells(s);
    const auto& set = w.settings;
    blendCell(s, glyphCoverage(w.currentFace, set.fontWidth, set.fontHeight, mainStyle(w), unit), cell.x, cell.y, colour,
              shadowRule(w));
}

namespace {

// Takes the glyphs of R out of the text layer (and the coverage).
void clearLayerArea(EngineState& s, const ClipRect& rect) {
    ensureCoverage(s);
    auto& w = s.textWindow;
    // Clipped first, as callers may pass an area that reaches past the edge. drawnBox is not
    // shrunk: it may be larger than the glyphs need, but never smaller.
    const ClipRect r = intersect(rect, {0, 0, w.layerWidth - 1, w.layerHeight - 1});
    if (isEmpty(r)) return;
    DibImage& layer = s.surfaces.textLayer.image;
    const bool hasLayer = layer.hasImage() && layer.width == w.layerWidth && layer.height == w.layerHeight;
    for (int y = r.top; y <= r.bottom; ++y) {
        std::fill_n(w.coverage.data() + static_cast<size_t>(y) * w.layerWidth + r.left, r.right - r.left + 1, 0);
        if (hasLayer) std::fill_n(layer.row(y) + 3 * r.left, 3 * (r.right - r.left + 1), 0);
    }
}

}  // namespace

// Replaces the glyph of one cell: the old one leaves the layer, the new one is recorded, and the
// area is composed again. Blending over the old glyph alone would leave its soft edges visible in
// the former colour.
void drawChoiceCell(EngineState& s, std::string_view unit, CellPosition cell, std::uint32_t colour) {
    auto& w = s.textWindow;
    flushPendingCells(s);
    const auto& set = w.settings;
    // Shadows and outlines reach two pixels right and down of the cell.
    const ClipRect area{cell.x, cell.y, cell.x + set.fontWidth + 2, cell.y + set.fontHeight + 2};
    clearLayerArea(s, area);
    if (w.mojiType == 1 || w.mojiType == 2) {
        const GlyphCoverage& glyph = plainGlyph(w.currentFace, set.fontWidth, set.fontHeight, unit);
        const ShadowRule none{};
        if (w.mojiType == 2) {
            // Four black copies surround the point (1, 1), where the coloured glyph then goes.
            // Shifting the glyph by one pixel keeps the outline from reaching left of or above the
            // cell.
            static constexpr int kOutline[4][2] = {{1, 0}, {0, 1}, {2, 1}, {1, 2}};
            for (const auto& d : kOutline) blendCell(s, glyph, cell.x + d[0], cell.y + d[1], 0x000000, none);
            blendCell(s, glyph, cell.x + 1, cell.y + 1, colour, none);
        } else {
            blendCell(s, glyph, cell.x, cell.y, colour, none);
        }
    } else {
        blendCell(s, glyphCoverage(w.currentFace, set.fontWidth, set.fontHeight, mainStyle(w), unit), cell.x, cell.y,
                  colour, shadowRule(w));
    }
    recomposeAndShow(s, area);
}

void drawRuby(EngineState& s, int x, int y, std::string_view ruby, int baseWidth, bool present) {
    auto& w = s.textWindow;
    const auto& set = w.settings;
    const int rw = w.rubyWidth == -1 ? set.fontWidth / 2 : w.rubyWidth;
    const int rh = w.rubyWidth == -1 ? set.fontHeight / 2 : w.rubyHeight;
    const int length = static_cast<int>(ruby.size());
    if (rw <= 0 || rh <= 0 || length == 0) return;
    const std::string& face = w.rubyFace.empty() ? w.currentFace : w.rubyFace;
    const GlyphStyle style{true, false, w.vertical};
    int slot = 0, offset = 0;
    if (w.vertical) {
        // A single byte would make length / 2 zero, the divisor in the next step.
        if (length / 2 == 0) return;  // nothing to spread over the base
        // LENGTH counts bytes, two to a cell. Four bytes over a base of 48 give 48 / 2 / 2 = 12,
        // raised to the ruby height if that is larger.
        slot = std::max(rh, baseWidth / (length / 2) / 2);
        offset = (slot - rh) / 2;
    } else {
        // Adding 1 rounds an odd byte count up to a full cell. Four bytes over a base of 48 give
        // slots of 96 / 5 = 19; with ruby 12 wide the offset is 3, so the cells start at x + 3 and
        // x + 22.
        slot = 2 * baseWidth / (length + 1);
        offset = slot > rw ? (slot - rw) / 2 : 0;
    }
    const ShadowRule rubyShadow{set.shadow, false, 0, 0, true};
    int index = 0;
    for (size_t i = 0; i < ruby.size(); ++index) {
        // Two single-byte characters share one ruby cell, and a last odd one is taken alone.
        const size_t bytes = platform::isSjisLeadByte(static_cast<unsigned char>(ruby[i])) ? 2 : std::min<size_t>(2, ruby.size() - i);
        const std::string_view unit = ruby.substr(i, bytes);
        i += bytes;
        // Ruby stands to the right of vertical text and above horizontal text.
        const int gx = w.vertical ? x + set.fontWidth : x + index * slot + offset;
        const int gy = w.vertical ? y + index * slot + offset : y - rh;
        placeCell(s, face, unit, rw, rh, style, gx, gy, w.textColour, rubyShadow);
    }
    if (present) presentDisplay(s);
}

void lineFeed(EngineState& s) {
    s.textWindow.rubyShift = 0;
    s.textFlow.column = 0;
    ++s.textFlow.line;
    // This break always goes into the log, unlike the one autoBreak makes.
    s.messageLog.append("\n");
    checkLineInside(s);
}

// The break at the end of a full row. With an indent of 2, the log gets a newline and two
// full-width spaces and the text goes on in column 2; without an indent nothing is logged.
void autoBreak(EngineState& s) {
    auto& w = s.textWindow;
    w.rubyShift = 0;
    s.textFlow.column = 0;
    ++s.textFlow.line;
    // From here on cellPosition uses the taller line spacing for text that has ruby space of its
    // own.
    w.brokeInText = true;
    if (w.indent > 0) {
        s.messageLog.append("\n");
        for (int i = 0; i < w.indent; ++i) s.messageLog.append(kFullWidthSpace);
    }
    checkLineInside(s);
    s.textFlow.column += std::max(0, w.indent);
}

// Ends the page: position, buttons, held cells and recorded glyphs go, and the log starts a new
// page. The old glyph box is copied before clearTextLayer empties it, because it tells which part
// of the screen needs composing afterwards.
void clearText(EngineState& s) {
    auto& w = s.textWindow;
    s.textFlow.column = 0;
    s.textFlow.line = 0;
    w.rubyShift = 0;
    s.textFlow.textButtons.clear();
    s.textFlow.nextTextButton = -2000;
    s.textFlow.instantPage = false;
    // Only where glyphs were does the screen change.
    const ClipRect glyphs = w.drawnBox;
    w.pendingCells.clear();  // never seen, never drawn
    clearTextLayer(s);
    s.messageLog.startPage();
    // A newly chosen face takes effect here, so that one page does not mix two.
    w.currentFace = w.nextFace;
    if (w.windowDisplayed && !isEmpty(glyphs)) recomposeAndShow(s, intersect(glyphs, windowRect(s, 2)));
}

void showTextWindow(EngineState& s) {
    auto& w = s.textWindow;
    if (w.windowDisplayed) return;
    // windowShown makes the composition include the window, while windowDisplayed says that it is
    // on the screen. The first must be set before composing, or the window would be left out.
    w.windowShown = true;
    if (windowEffectIsInstant(s)) recomposeAndShow(s, {0, 0, screenWidth(s) - 1, screenHeight(s) - 1});
    else recomposeWithWindowEffect(s, windowRect(s, 2));
    w.windowDisplayed = true;
}

// FORCE overrides an eraseSetting of 0, but a window that is not on display is left alone either
// way. The recorded glyphs are kept, so the same text returns with the next showTextWindow.
void eraseTextWindow(EngineState& s, bool force) {
    auto& w = s.textWindow;
    if (!w.windowDisplayed || (!force && w.eraseSetting == 0)) return;
    w.windowShown = false;
    w.windowDisplayed = false;
    recomposeWithWindowEffect(s, windowRect(s, 2));
}

// GROW widens the right and bottom edges only, the sides to which shadows and outlines reach.
ClipRect windowRect(const EngineState& s, int grow) {
    const auto& set = s.textWindow.settings;
    return {set.windowLeft, set.windowTop, set.windowRight + grow, set.windowBottom + grow};
}

void recomposeAndShow(EngineState& s, const ClipRect& rect) {
    Surface& display = s.surfaces.display;
    const Surface& scene = s.surfaces.scene;
    if (!usable(display)) return;
    const ClipRect r = intersect(rect, surfaceRect(display));
    if (isEmpty(r)) return;
    // Held cells must be in the layer before the scene is composed, or the new picture would lack
    // them.
    flushPendingCells(s);
    composeScene(s, r);
    // The copy needs scene and display of equal size, because the same coordinates index both.
    if (usable(scene) && scene.image.width == display.image.width && scene.image.height == display.image.height)
        for (int y = r.top; y <= r.bottom; ++y)
            std::copy_n(scene.image.row(y) + 3 * r.left, 3 * (r.right - r.left + 1), display.image.row(y) + 3 * r.left);
    presentText(s);
}

void recomposeWithWindowEffect(EngineState& s, const ClipRect& rect) {
    const ClipRect r = intersect(rect, surfaceRect(s.surfaces.scene));
    // The instant way is also taken when nothing of RECT lies on the scene; recomposeAndShow then
    // clips RECT against the display instead.
    if (windowEffectIsInstant(s) || isEmpty(r)) {
        recomposeAndShow(s, rect);
        return;
    }
    // The composition lays the window over the scene while it is shown; the
    // effect must not swallow what the script has marked dirty.
    flushPendingCells(s);
    composeScene(s, r);
    const DirtyRect dirty = s.scene.dirty;
    runEffect(s, s.scene.windowEffect, r);
    s.scene.dirty = dirty;
}

void presentText(EngineState& s) {
    // While skipping, frames nobody can see are not sent; the next wait that
    // really waits shows the screen.
    if (s.textFlow.skipMode) return;
    flushPendingCells(s);
    presentDisplay(s);
}

void flushPendingCells(EngineState& s) {
    auto& w = s.textWindow;
    if (w.pendingCells.empty()) return;
    std::vector<PendingCell> cells;
    // The list is emptied before drawing starts, so a nested flush finds nothing and no cell is
    // blended twice. The cells are drawn in the order in which they were held back.
    cells.swap(w.pendingCells);
    for (const PendingCell& c : cells)
        blendCell(s, glyphCoverage(c.face, c.width, c.height, {c.heavy, c.doubleDraw, c.vertical}, c.unit), c.x, c.y,
                  c.colour, {c.shadow, c.shadowOffsetSet, c.shadowDX, c.shadowDY, c.rubyShadow});
}

// The background goes on before the glyphs, which would otherwise be tinted or covered. Held cells
// are flushed even for a hidden window, so the layer is complete when it is shown again.
void drawTextWindowLayer(EngineState& s, Surface& target, const ClipRect& rect) {
    auto& w = s.textWindow;
    flushPendingCells(s);
    if (!w.windowShown || !usable(target)) return;
    const ClipRect bounds = intersect(rect, intersect(surfaceRect(target), {0, 0, screenWidth(s) - 1, screenHeight(s) - 1}));
    const ClipRect inside = intersect(bounds, windowRect(s));
    if (!isEmpty(inside) && w.settings.windowColour >= 0)
        multiplyBackground(target, inside, static_cast<std::uint32_t>(w.settings.windowColour));
    // An image may reach two pixels past the right and bottom edges, while the colour and the
    // glyphs stay within the plain window rectangle.
    if (w.settings.windowColour < 0 && w.windowSurface.hasImage()) {
        const ClipRect clip = intersect(bounds, windowRect(s, 2));
        if (!isEmpty(clip))
            drawSurfaceCell(w.windowSurface, target, clip, w.settings.windowLeft, w.settings.windowTop,
                            {screenWidth(s), screenHeight(s)});
    }
    if (!isEmpty(inside)) compositeTextLayer(s, target, inside);
}

// Keeps the two kinds exclusive: a colour drops the picture and its name, and an image sets the
// colour to -1, which the drawing and the save items take as the mark. The screen is not composed
// again here.
void setWindowBackground(EngineState& s, std::string_view colourOrImage, bool isColour, std::uint32_t colour) {
    auto& set = s.textWindow.settings;
    if (isColour) {
        set.windowColour = static_cast<std::int32_t>(colour & 0xFFFFFF);
        set.windowImage.clear();
        s.textWindow.windowSurface.reset();
        return;
    }
    set.windowColour = -1;
    set.windowImage = std::string(colourOrImage);
    loadPicture(s, s.textWindow.windowSurface, set.windowImage);
}

void installTextWindowHooks(EngineState& s) {
    // This hook and the scene layer below share one drawing function, so the window looks the same
    // whichever way composition reaches it.
    s.hooks.composeTextWindow = [](EngineState& state, Surface& target, const ClipRect& rect) {
        drawTextWindowLayer(state, target, rect);
    };
    SceneLayers& layers = s.scene.layers;
    layers.drawTextWindow = [](EngineState& state, Surface& scene, const ClipRect& clip) {
        drawTextWindowLayer(state, scene, clip);
    };
    // `erasetextwindow 2` keeps the window through the standing-picture commands.
    layers.eraseTextWindow = [](EngineState& state, bool standing) {
        if (standing && state.textWindow.eraseSetting == 2) return;
        eraseTextWindow(state);
    };
    layers.ctrlHeld = [](const EngineState& state) { return skipKeyDown(state); };
}
