/*
 * Implements the script commands that draw directly, lay bars and numbers over the scene, take
 * screenshots and record AVI files. A handler reads its arguments from the script in written order
 * through the engine state, then changes that state or calls a drawing routine. Most drawing lands
 * in the display surface and reaches the window through a later `draw`, while `blt` writes to the
 * window picture and presents it itself. Bars and numbers are only stored here, with their areas
 * marked dirty; the layer hook set in installDrawingHooks paints them during composition.
 */
#include "graphics/drawing_commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "graphics/bars_and_numbers.h"
#include "graphics/bmp.h"
#include "graphics/compose_scene.h"
#include "graphics/direct_drawing.h"
#include "graphics/drawing_exports.h"
#include "graphics/halftone.h"
#include "graphics/image_limits.h"
#include "graphics/surface_blit.h"
#include "graphics/window_picture.h"
#include "platform/files.h"

namespace {

// Consumes the separating comma first, so it serves the second and later arguments; a command's
// first argument uses readIntegerExpression directly.
int readNextInteger(EngineState& s) {
    readComma(s);
    return readIntegerExpression(s);
}

// Swaps the red and blue bytes and leaves green in place: 0x112233 becomes 0x332211, the
// 0x00BBGGRR order the entries store.
std::uint32_t colorRefOf(std::uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Takes 64-bit edges so that a position plus a size cannot wrap before it is clamped. With x =
// 2147483647 and width 10, the right edge 2147483657 is held at 2147483647 instead of turning
// negative.
void addArea(EngineState& s, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    addDirtyRect(s.scene.dirty, clampToInt(left), clampToInt(top), clampToInt(right), clampToInt(bottom),
                 screenSizeOf(s));
}

// ---- Drawing into DisplaySurface.

void cmdDrawclear(EngineState& s) { drawClear(s); }

void cmdDrawfill(EngineState& s) {
    const int r = readIntegerExpression(s);
    const int g = readNextInteger(s);
    const int b = readNextInteger(s);
    // Red goes into the low byte, so 1, 2, 3 packs to 0x030201. Masking keeps only the low eight
    // bits of a component: 256 becomes 0 and -1 becomes 255.
    drawFill(s, static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8 |
                    static_cast<std::uint32_t>(b & 0xFF) << 16);
}

void cmdDrawbg(EngineState& s) { drawBackground(s); }

void cmdDrawbg2(EngineState& s) {
    const int x = readIntegerExpression(s);
    const int y = readNextInteger(s);
    const int scaleX = readNextInteger(s);
    const int scaleY = readNextInteger(s);
    const int rotation = readNextInteger(s);
    drawBackgroundTransformed(s, x, y, scaleX, scaleY, rotation);
}

struct SpriteDrawArguments {
    int n, cell, alpha, x, y;
};
// The fields are filled by separate statements because each read advances the script; reads placed
// in one call's argument list would have no guaranteed order.
SpriteDrawArguments readSpriteDrawArguments(EngineState& s) {
    SpriteDrawArguments a{};
    a.n = readIntegerExpression(s);
    a.cell = readNextInteger(s);
    a.alpha = readNextInteger(s);
    a.x = readNextInteger(s);
    a.y = readNextInteger(s);
    return a;
}

void cmdDrawsp(EngineState& s) {
    const SpriteDrawArguments a = readSpriteDrawArguments(s);
    drawSpriteAt(s, a.n, a.cell, a.alpha, a.x, a.y, s.surfaces.display);
}

void cmdDrawsp2(EngineState& s) {
    const SpriteDrawArguments a = readSpriteDrawArguments(s);
    const int scaleX = readNextInteger(s);
    const int scaleY = readNextInteger(s);
    const int rotation = readNextInteger(s);
    // The check follows the last read, so the script position is past all eight arguments even
    // when the sprite number is out of range. It must also precede the array access below.
    if (a.n < 0 || a.n >= kLspCount) return;
    Surface& sprite = s.sprites.sprites[static_cast<size_t>(a.n)].surface;
    // The sprite's own alpha is put back after the draw, so the alpha given to this command does
    // not stay with the sprite.
    const int kept = sprite.alpha;
    drawSpriteTransformed(s, a.n, a.cell, a.alpha, a.x, a.y, scaleX, scaleY, rotation);
    sprite.alpha = kept;
}

void cmdDrawsp3(EngineState& s) {
    const SpriteDrawArguments a = readSpriteDrawArguments(s);
    Matrix2 m;
    m.a = readNextInteger(s);
    m.b = readNextInteger(s);
    m.c = readNextInteger(s);
    m.d = readNextInteger(s);
    drawSpriteMatrix(s, a.n, a.cell, a.alpha, a.x, a.y, m);
}

void cmdDrawtext(EngineState& s) { drawTextIntoDisplay(s); }
void cmdDraw(EngineState& s) { presentDirectDrawing(s); }
void cmdOfscpy(EngineState& s) { copyWindowIntoDisplay(s); }
void cmdBgcpy(EngineState& s) { copyWindowIntoBackground(s); }

// From the button picture to the window, nearest pixel; no Surface changes.
void cmdBlt(EngineState& s) {
    const int dx = readIntegerExpression(s);
    const int dy = readNextInteger(s);
    const int dw = readNextInteger(s);
    const int dh = readNextInteger(s);
    const int sx = readNextInteger(s);
    const int sy = readNextInteger(s);
    // Without the optional source size the source rectangle takes the destination's size, which
    // makes the copy one to one.
    int sw = dw, sh = dh;
    if (readOptionalComma(s)) {
        sw = readIntegerExpression(s);
        sh = readNextInteger(s);
    }
    const Surface& picture = s.buttons.buttonImage;  // `btndef`
    if (!picture.hasImage()) return;
    stretchBlt(windowPicture(s), dx, dy, dw, dh, picture.image, sx, sy, sw, sh);
    presentWindowPicture(s);
}

// ---- Bars and numbers.

int readEntryIndex(EngineState& s, const char* command) {
    // Shared by `bar` and `prnum`, whose tables both hold 100 entries. scriptError does not
    // return, so callers can index with the result unchecked.
    const int n = readIntegerExpression(s);
    if (n < 0 || n >= kBarCount)
        scriptError("エラー", std::string(command) + "の番号は0から99までです。");
    return n;
}

// Marks the full width and height of the bar whatever its value, and nothing for an entry that is
// off.
void addBarArea(EngineState& s, const BarEntry& bar) {
    if (!bar.on()) return;
    addArea(s, bar.x, bar.y, static_cast<std::int64_t>(bar.x) + bar.width, static_cast<std::int64_t>(bar.y) + bar.height);
}

// The area is three glyphs wide: x = 100 with a glyph width of 16 gives a right edge of 148. The
// 3LL factor makes the product and the sum 64-bit.
void addNumberArea(EngineState& s, const NumberEntry& number) {
    if (!number.on()) return;
    addArea(s, number.x, number.y, number.x + 3LL * number.glyphWidth, static_cast<std::int64_t>(number.y) + number.glyphHeight);
}

void cmdBar(EngineState& s) {
    const int n = readEntryIndex(s, "bar");
    // Built aside and copied into the table only after every argument has been read. The script
    // gives the value before the position, unlike the field order of BarEntry.
    BarEntry bar;
    bar.value = readNextInteger(s);
    bar.x = readNextInteger(s);
    bar.y = readNextInteger(s);
    bar.width = readNextInteger(s);
    bar.height = readNextInteger(s);
    bar.max = readNextInteger(s);
    readComma(s);
    bar.colorRef = colorRefOf(readColor(s));
    BarEntry& slot = s.drawing.bars[static_cast<size_t>(n)];
    // The old area must be added before the slot is overwritten and the new one after it;
    // otherwise a bar that moved or shrank would leave its former pixels on screen. Giving x = -1
    // stores an entry that is off, so only the old area is marked.
    addBarArea(s, slot);
    slot = bar;
    addBarArea(s, slot);
}

void cmdBarclear(EngineState& s) {
    // Only x is reset, since on() tests nothing else; the other fields keep their values until
    // `bar` replaces the entry.
    for (BarEntry& bar : s.drawing.bars) bar.x = -1;
}

void cmdPrnum(EngineState& s) {
    const int n = readEntryIndex(s, "prnum");
    NumberEntry number;
    number.value = readNextInteger(s);
    number.x = readNextInteger(s);
    number.y = readNextInteger(s);
    number.glyphWidth = readNextInteger(s);
    number.glyphHeight = readNextInteger(s);
    readComma(s);
    number.colorRef = colorRefOf(readColor(s));
    NumberEntry& slot = s.drawing.numbers[static_cast<size_t>(n)];
    // Same order as in cmdBar: the area of the outgoing number first, then that of its
    // replacement.
    addNumberArea(s, slot);
    slot = number;
    addNumberArea(s, slot);
}

void cmdPrnumclear(EngineState& s) {
    for (NumberEntry& number : s.drawing.numbers) number.x = -1;
}

// ---- The screenshot.

void cmdGetscreenshot(EngineState& s) {
    std::int64_t w = readIntegerExpression(s);
    std::int64_t h = readNextInteger(s);
    Surface& shot = s.drawing.screenshot;
    // The previous screenshot is dropped before the size check, so a zero or negative size leaves
    // none at all.
    shot.freeBitmap();
    if (w <= 0 || h <= 0) return;
    w = std::min<std::int64_t>(w, kMaxImageSide);
    // The height limit depends on the already limited width, so the order of these two lines
    // matters. The width is at least 1 here, which keeps the division valid.
    h = std::min<std::int64_t>({h, kMaxImageSide, kMaxImagePixels / w});
    if (!shot.createBlank(static_cast<int>(w), static_cast<int>(h), 24)) return;
    stretchHalftone(shot.image, s.surfaces.display.image);
}

// Both failures are reported on stderr only and the script goes on. Unless KEEP is set, the
// screenshot is released after the write attempt, whether or not it succeeded.
void saveScreenshot(EngineState& s, bool keep) {
    const std::string name = readStringExpression(s);
    Surface& shot = s.drawing.screenshot;
    if (!shot.hasImage()) {
        std::fprintf(stderr, "savescreenshot: there is no screenshot to write to %s\n", name.c_str());
        return;
    }
    if (!writeBmpFile(shot.image, platform::resolveForWriting(name)))
        std::fprintf(stderr, "savescreenshot: cannot write %s\n", name.c_str());
    if (!keep) shot.freeBitmap();
}

void cmdSavescreenshot(EngineState& s) { saveScreenshot(s, false); }
void cmdSavescreenshot2(EngineState& s) { saveScreenshot(s, true); }
void cmdDeletescreenshot(EngineState& s) { s.drawing.screenshot.freeBitmap(); }

// ---- AVI recording.

[[noreturn]] void aviOpenFailed() { scriptError("エラー", "書き込み先AVIファイルを開けませんでした。"); }
[[noreturn]] void aviWriteFailed() { scriptError("エラー", "AVIファイルへの書き込みに失敗しました。"); }

void cmdAviwriteopen(EngineState& s) {
    const std::string name = readStringExpression(s);
    const int rate = readNextInteger(s);
    const int length = readNextInteger(s);
    s.drawing.recording.reset();  // a recording still open is finished first
    const DibImage& display = s.surfaces.display.image;
    AviWriter::Stream stream;
    stream.rate = rate;
    stream.length = length;
    stream.width = s.script.screenWidth;
    stream.height = s.script.screenHeight;
    // The frame format comes from the display's bitmap header, whereas the stream's size comes
    // from the script's screen size.
    stream.format = display.infoHeader;
    // The writer stays local until it has opened, so a failure leaves no recording behind. The
    // image test comes first in the condition below, so no file is opened when there is nothing to
    // record.
    auto writer = std::make_unique<AviWriter>();
    if (!display.hasImage() || !writer->open(platform::resolveForWriting(name), stream)) aviOpenFailed();
    s.drawing.recording = std::move(writer);
}

void cmdAviwrite(EngineState& s) {
    const int n = readIntegerExpression(s);
    const DibImage& display = s.surfaces.display.image;
    AviWriter* writer = s.drawing.recording.get();
    if (!writer || !display.hasImage() ||
        !writer->writeFrame(n, display.bits.data(), static_cast<std::uint32_t>(display.imageSize))) {
        // The recording is dropped before the error is raised, because aviWriteFailed does not
        // return. A later `aviwriteclose` then finds no recording and does nothing.
        s.drawing.recording.reset();
        aviWriteFailed();
    }
}

void cmdAviwriteclose(EngineState& s) {
    if (!s.drawing.recording) return;
    // The result is saved first because reset destroys the writer, and the error is raised only
    // once the recording is gone.
    const bool finished = s.drawing.recording->finish();
    s.drawing.recording.reset();
    if (!finished) aviWriteFailed();
}

// Maps script words to handlers; `ofscopy` and `bgcopy` are second spellings of `ofscpy` and
// `bgcpy`.
const CommandSpec kDrawingCommands[] = {
    {"drawclear", cmdDrawclear},
    {"drawfill", cmdDrawfill},
    {"drawbg", cmdDrawbg},
    {"drawbg2", cmdDrawbg2},
    {"drawsp", cmdDrawsp},
    {"drawsp2", cmdDrawsp2},
    {"drawsp3", cmdDrawsp3},
    {"drawtext", cmdDrawtext},
    {"draw", cmdDraw},
    {"ofscpy", cmdOfscpy},
    {"ofscopy", cmdOfscpy},
    {"bgcpy", cmdBgcpy},
    {"bgcopy", cmdBgcpy},
    {"blt", cmdBlt},
    {"bar", cmdBar},
    {"barclear", cmdBarclear},
    {"prnum", cmdPrnum},
    {"prnumclear", cmdPrnumclear},
    {"getscreenshot", cmdGetscreenshot},
    {"savescreenshot", cmdSavescreenshot},
    {"savescreenshot2", cmdSavescreenshot2},
    {"deletescreenshot", cmdDeletescreenshot},
    {"aviwriteopen", cmdAviwriteopen},
    {"aviwrite", cmdAviwrite},
    {"aviwriteclose", cmdAviwriteclose},
};

}  // namespace

CommandList drawingCommands() { return kDrawingCommands; }

// The exports keep the address of S, so it must stay valid until they are bound to another state
// or to null.
void installDrawingHooks(EngineState& s) {
    bindDrawingExports(&s);
    s.scene.layers.drawBarsAndNumbers = [](EngineState& state, Surface& scene, const ClipRect& clip) {
        drawBarsAndNumbers(state.drawing, scene, clip);
    };
    // The hook already installed is moved into the new one and runs first, so resets registered
    // earlier keep working. Assigning without this capture would silently drop them.
    s.hooks.resetPerGame = [previous = std::move(s.hooks.resetPerGame)](EngineState& state) {
        if (previous) previous(state);
        state.drawing.resetPerGame();
    };
}
