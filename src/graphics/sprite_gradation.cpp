/*
 * Repaints the pixels of one key colour in a picture as a gradient running from row to row. The
 * command reads ten numbers, picks a sprite or the text window's picture, and lets applyGradation
 * change the pixels in place before the area is added for redrawing. applyGradation works in two
 * passes: the first finds the rows that hold the key, the second colours them. The key pixels are
 * overwritten, so a second run with the same key normally finds nothing.
 */
#include "graphics/sprite_gradation.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "graphics/compose_scene.h"
#include "graphics/sprite_access.h"
#include "text/text_window.h"

namespace {

using Byte = std::uint8_t;

// Pixels lie in memory as blue, green, red; the match must be exact in all three.
bool isKey(const Byte* p, const GradationSpec& spec) {
    return p[0] == spec.keyBlue && p[1] == spec.keyGreen && p[2] == spec.keyRed;
}

bool rowHasKey(const DibImage& image, int y, int width, const GradationSpec& spec) {
    const Byte* p = image.row(y);
    for (int x = 0; x < width; ++x, p += 3)
        if (isKey(p, spec)) return true;
    return false;
}

Byte channel(int start, int end, int k, int span) {
    // A single key row gives span 0, which would divide by zero below.
    if (span == 0) return static_cast<Byte>(std::clamp(start, 0, 255));
    // A weighted mean of the two ends: start 0, end 100, span 4 and k 1 give (0 * 3 + 100 * 1) / 4
    // = 25.
    const long long value = (static_cast<long long>(start) * (span - k) + static_cast<long long>(end) * k) / span;
    return static_cast<Byte>(std::clamp<long long>(value, 0, 255));
}

}  // namespace

void applyGradation(Surface& surface, const GradationSpec& spec) {
    DibImage& image = surface.image;
    if (!image.hasImage()) return;
    if (image.bitCount != 24) scriptError("エラー", "フルカラー画像以外ではフィルタはかけられません");
    // Limits the search and the painting to the first cell, so the mask beside it is not mistaken
    // for key pixels.
    const int width = std::min(surface.cellWidth(), image.width);
    int first = -1, last = -1;
    for (int y = 0; y < image.height; ++y)
        if (rowHasKey(image, y, width, spec)) {
            // Rows without the key still count in the span: with keys only in rows 10 and 14 the
            // span is 4, and row 14 takes the end colour.
            if (first < 0) first = y;
            last = y;
        }
    if (first < 0) return;
    // The mask of a pixel lies one cell width to its right, so the picture must be at least two
    // cells wide for the write to stay within the row.
    const bool masked = surface.transMode == kTransAlphaMask && 2 * width <= image.width;
    const int span = last - first;
    for (int y = first; y <= last; ++y) {
        const int k = y - first;
        const Byte colour[3] = {channel(spec.startBlue, spec.endBlue, k, span),
                                channel(spec.startGreen, spec.endGreen, k, span),
                                channel(spec.startRed, spec.endRed, k, span)};
        const Byte mask = static_cast<Byte>(std::clamp(spec.mask, 0, 255));
        Byte* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            Byte* p = row + 3 * x;
            if (!isKey(p, spec)) continue;
            std::copy_n(colour, 3, p);
            if (masked) std::fill_n(p + 3 * static_cast<size_t>(width), 3, mask);
        }
    }
}

void cmdSpRgbGradation(EngineState& s) {
    const int n = readLspNumber(s, true);
    int values[10];
    for (int& v : values) {
        readComma(s);
        v = readIntegerExpression(s);
    }
    // The values fill the fields in the order they are declared, red before green before blue, so
    // reordering GradationSpec would change what the script's arguments mean.
    const GradationSpec spec{values[0], values[1], values[2], values[3], values[4],
                             values[5], values[6], values[7], values[8], values[9]};
    if (n == -1) {
        TextWindowState& w = s.textWindow;
        // A window in a plain colour has no picture to paint. The return comes after all ten
        // numbers are read, which keeps the script in step.
        if (w.settings.windowColour != -1 || !w.windowSurface.hasImage()) return;
        applyGradation(w.windowSurface, spec);
        const ClipRect r = windowRect(s);
        addDirtyRect(s.scene.dirty, r.left, r.top, r.right, r.bottom, screenSizeOf(s));
        return;
    }
    SpriteSlot& slot = lspSlot(s, n);
    if (!slot.hasTag() || !slot.surface.hasImage()) return;
    applyGradation(slot.surface, spec);
    addLspArea(s, slot);
}
