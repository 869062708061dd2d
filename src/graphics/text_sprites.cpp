/*
 * Turns the text sprite commands into sprites whose surface holds, for each colour, a text block
 * with its mask block to the right. A command erases the text window, reads its arguments in
 * script order into a TextSpriteLayout and hands them to placeTextSprite(), which fills the slot.
 * makeTextSprite() does the picture: textBlockSize() gives the pixels, textSpriteLines() breaks
 * the text, and each line is rendered twice, in colour and for the mask. Font face and shadow
 * offset come from the engine state, not from the layout.
 */
#include "graphics/text_sprites.h"

#include <cstdlib>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "graphics/image_limits.h"
#include "graphics/sprite_access.h"
#include "graphics/surface_blit.h"
#include "graphics/text_image.h"
#include "platform/platform.h"
#include "text/glyph_renderer.h"
#include "text/string_image.h"
#include "text/text_window.h"

namespace {

constexpr Bgr kWhite{255, 255, 255};

// One axis of the grid: COUNT cells at PITCH, and the glyph's overhang.
std::int64_t gridSpan(int count, int pitch, int glyph) {
    // The last glyph sticks out of its cell when the pitch is smaller: 10 cells at pitch 24 with a
    // glyph of 26 give 240 + 2 = 242. The product is taken in 64 bits because the values come from
    // the script.
    return std::int64_t{count} * pitch + (pitch < glyph ? std::int64_t{glyph} - pitch : 0);
}

// The vertical pitch is missing here because makeTextSprite() applies it itself, as the top of
// each line.
StringImageStyle styleOf(const EngineState& s, const TextSpriteLayout& layout) {
    const TextWindowState& w = s.textWindow;
    StringImageStyle style;
    style.cellWidth = layout.fontWidth;
    style.cellHeight = layout.fontHeight;
    style.pitchX = layout.pitchX;
    style.bold = layout.bold;
    style.shadow = layout.shadow;
    style.shadowOffsetSet = w.shadowOffsetSet;
    style.shadowDX = w.shadowDX;
    style.shadowDY = w.shadowDY;
    return style;
}

// The list ends at the first missing comma, so it may be empty; makeTextSprite() then uses white.
std::vector<std::uint32_t> readColours(EngineState& s) {
    std::vector<std::uint32_t> colours;
    while (readOptionalComma(s)) colours.push_back(readColor(s));
    return colours;
}

struct TextSpriteArguments {
    int n = 0;
    std::string text;
    int x = 0, y = 0;
};

// Stops right after y, leaving the next comma unread, which is what readNext() and readColours()
// expect to find.
TextSpriteArguments readHead(EngineState& s) {
    TextSpriteArguments a;
    a.n = readLspNumber(s);
    readComma(s);
    a.text = readStringExpression(s);
    readComma(s);
    a.x = readIntegerExpression(s);
    readComma(s);
    a.y = readIntegerExpression(s);
    return a;
}

int readNext(EngineState& s) {
    readComma(s);
    return readIntegerExpression(s);
}

void placeTextSprite(EngineState& s, const TextSpriteArguments& a, const TextSpriteLayout& layout,
                     std::vector<std::uint32_t> colours, bool visible) {
    SpriteSlot& slot = lspSlot(s, a.n);
    // The area of the old picture has to be added before the slot's surface and position are
    // overwritten; afterwards it can't be worked out any more.
    if (slot.shown()) addLspArea(s, slot);
    slot.tag = kTextSpriteTag;
    makeTextSprite(s, slot.surface, a.text, layout, std::move(colours));
    s.sprites.spritesChanged();
    slot.x = a.x;
    slot.y = a.y;
    slot.visible = visible ? 1 : 0;
    // The new area depends on the new surface, position and visibility, so this comes last. A
    // hidden sprite adds none.
    if (visible) addLspArea(s, slot);
}

// The values fill TextSpriteLayout in the order of its fields, so reordering that struct breaks
// this without a compile error.
TextSpriteLayout windowLayout(const EngineState& s) {
    const TextWindowSettings& w = s.textWindow.settings;
    return {w.columns, w.lines, w.fontWidth, w.fontHeight, w.pitchX, w.pitchY, w.bold, w.shadow};
}

void strsp(EngineState& s, bool visible) {
    eraseTextWindow(s);
    const TextSpriteArguments a = readHead(s);
    TextSpriteLayout layout;
    layout.columns = readNext(s);
    layout.rows = readNext(s);
    layout.fontWidth = readNext(s);
    layout.fontHeight = readNext(s);
    // The script gives the gap between cells, not the pitch: a font width of 24 and a gap of 2
    // make a pitch of 26. The addition saturates, so extreme arguments can't overflow.
    layout.pitchX = saturatingAdd(layout.fontWidth, readNext(s));
    layout.pitchY = saturatingAdd(layout.fontHeight, readNext(s));
    layout.bold = readNext(s) != 0;
    layout.shadow = readNext(s) != 0;
    // The colours are read while the arguments of this call are evaluated, so the whole command
    // has been parsed before the slot changes.
    placeTextSprite(s, a, layout, readColours(s), visible);
}

void logsp(EngineState& s, bool visible) {
    eraseTextWindow(s);
    const TextSpriteArguments a = readHead(s);
    placeTextSprite(s, a, windowLayout(s), {}, visible);
}

// Takes font size and gaps from the script, but keeps the window's columns, lines, bold and
// shadow.
void logsp2(EngineState& s, bool visible) {
    eraseTextWindow(s);
    const TextSpriteArguments a = readHead(s);
    TextSpriteLayout layout = windowLayout(s);
    layout.fontWidth = readNext(s);
    layout.fontHeight = readNext(s);
    layout.pitchX = saturatingAdd(layout.fontWidth, readNext(s));
    layout.pitchY = saturatingAdd(layout.fontHeight, readNext(s));
    placeTextSprite(s, a, layout, {}, visible);
}

}  // namespace

// With 10 columns at pitch 26, a font width of 24 and a shadow without a set offset, the width is
// 260 + 1 + 2 = 263. A set offset widens the block by its absolute value, since the shadow may
// fall to either side.
TextBlockSize textBlockSize(const EngineState& s, const TextSpriteLayout& layout) {
    const TextWindowState& w = s.textWindow;
    TextBlockSize size{gridSpan(layout.columns, layout.pitchX, layout.fontWidth),
                       gridSpan(layout.rows, layout.pitchY, layout.fontHeight)};
    if (layout.shadow && w.shadowOffsetSet) {
        size.width += std::llabs(w.shadowDX);
        size.height += std::llabs(w.shadowDY);
    } else if (layout.shadow) {
        size.width += 1;
    }
    size.width += 2;
    size.height += 2;
    return size;
}

std::vector<std::string> textSpriteLines(std::string_view text, int columns, int rows) {
    std::vector<std::string> lines;
    if (columns <= 0 || rows <= 0) return lines;
    std::string line;
    int cells = 0;
    for (size_t i = 0; i < text.size();) {
        // Blanks are dropped where a unit would start; one that is the second byte of a unit stays
        // in it.
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        // A full line is closed when the next unit arrives, not when it fills up, so a text that
        // fits exactly leaves no empty line behind. With 2 columns "AB CDEF" gives "ABCD" and
        // "EF".
        if (cells == columns) {
            lines.push_back(std::move(line));
            line.clear();
            cells = 0;
            // The grid is full; the rest of the text is dropped.
            if (static_cast<int>(lines.size()) == rows) return lines;
        }
        // An odd last byte forms a unit of its own and still takes a whole cell.
        const size_t unit = std::min<size_t>(2, text.size() - i);
        line.append(text.substr(i, unit));
        i += unit;
        ++cells;
    }
    if (cells > 0) lines.push_back(std::move(line));
    return lines;
}

void makeTextSprite(EngineState& s, Surface& surface, std::string_view text, const TextSpriteLayout& layout,
                    std::vector<std::uint32_t> colours) {
    if (colours.empty()) colours.push_back(0xFFFFFF);
    // The cell fields are set before the size checks, so a surface left without a picture still
    // has valid cell data.
    surface.reset();
    surface.transMode = kTransAlphaMask;
    surface.cellCount = static_cast<int>(colours.size());
    surface.cell = 0;
    surface.cellDelay = kTextImageDelay;
    surface.animMode = 3;
    surface.alpha = 255;
    surface.stepTime = s.platform ? s.platform->now() : 0;

    const TextBlockSize block = textBlockSize(s, layout);
    const std::int64_t width = 2 * block.width * static_cast<std::int64_t>(colours.size());
    // Both sizes are checked in 64 bits; the casts to int below rely on it.
    if (block.width <= 0 || !imageSizeAllowed(width, block.height)) return;
    if (!glyphCellAllowed(layout.fontWidth, layout.fontHeight)) return;
    if (!surface.createBlank(static_cast<int>(width), static_cast<int>(block.height), 24)) return;

    const StringImageStyle style = styleOf(s, layout);
    const SpriteFontSettings& font = s.sprites.font;
    const std::string& face = font.set ? font.face : s.textWindow.currentFace;
    const std::vector<std::string> lines = textSpriteLines(text, layout.columns, layout.rows);
    const int blockWidth = static_cast<int>(block.width);
    for (size_t k = 0; k < colours.size(); ++k) {
        // Text and mask blocks alternate: with a block of 263, colour 1 has its text at 526 and
        // its mask at 789.
        const int textLeft = static_cast<int>(2 * k) * blockWidth, maskLeft = textLeft + blockWidth;
        // White in the mask means transparent. The text is then drawn into it with colour 0, which
        // makes the glyphs opaque.
        fillRect(surface.image, maskLeft, 0, maskLeft + blockWidth, surface.image.height, kWhite);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::int64_t top = std::int64_t{layout.pitchY} * static_cast<std::int64_t>(i);
            // Ends at the first line outside the picture, which also covers a negative pitch.
            if (top >= surface.image.height || top < 0) break;
            renderStringImage(surface, textLeft, blockWidth, lines[i], static_cast<std::int32_t>(colours[k]), style,
                              face, static_cast<int>(top));
            renderStringImage(surface, maskLeft, blockWidth, lines[i], 0, style, face, static_cast<int>(top));
        }
    }
}

// The forms with an h build the same sprite but leave it hidden.
void cmdStrsp(EngineState& s) { strsp(s, true); }
void cmdStrsph(EngineState& s) { strsp(s, false); }
void cmdLogsp(EngineState& s) { logsp(s, true); }
void cmdLogsph(EngineState& s) { logsp(s, false); }
void cmdLogsp2(EngineState& s) { logsp2(s, true); }
void cmdLogsph2(EngineState& s) { logsp2(s, false); }
