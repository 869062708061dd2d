// The `lsp` and `lsp2` commands.  None of them draws: each records the
// change and adds the old and the new area to DirtyRect.
#include "graphics/sprite_commands.h"

#include <cctype>
#include <string>

#include "engine/command_arguments.h"
#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "graphics/compose_scene.h"
#include "graphics/image_tag.h"
#include "graphics/sprite_access.h"
#include "graphics/sprite_gradation.h"
#include "graphics/sprite_string.h"
#include "graphics/sprite_wait.h"
#include "graphics/text_sprites.h"
#include "platform/platform.h"
#include "text/text_window.h"

namespace {

// Cuts a tag to the byte limit that the save reader also applies, so that a tag in a slot is one a
// save can give back.
std::string limitedTag(std::string tag) {
    if (tag.size() > kMaxSpriteTagBytes) tag.resize(kMaxSpriteTagBytes);
    return tag;
}

// ---- lsp family.

void loadLsp(EngineState& s, bool visible) {
    // Shared by `lsp` and `lsph`. The arguments are read while the slot is being changed, so the
    // order of the steps below is also the order of the script's arguments.
    eraseTextWindow(s);
    const int n = readLspNumber(s);
    SpriteSlot& slot = lspSlot(s, n);
    // The old area must be added before the tag, the picture and the position are replaced,
    // because afterwards the slot no longer tells where the sprite was.
    if (slot.shown()) addLspArea(s, slot);
    readComma(s);
    slot.tag = limitedTag(readStringExpression(s));
    loadPicture(s, slot.surface, slot.tag);
    // The animation counts from the load (or from the rewind of the same tag).
    slot.surface.stepTime = s.platform->now();
    s.sprites.spritesChanged();
    // A tag beginning with '*' (a layer, or the empty picture) has no position.
    if (slot.tag.empty() || slot.tag[0] != '*') {
        readComma(s);
        slot.x = readIntegerExpression(s);
        readComma(s);
        slot.y = readIntegerExpression(s);
    }
    // Here -1 stays -1 and means opaque. Without the argument the alpha is whatever loadPicture
    // left in the surface.
    if (readOptionalComma(s)) slot.surface.alpha = clampedAlpha(readIntegerExpression(s), true);
    slot.visible = visible ? 1 : 0;
    // A hidden sprite needs no new area: the place it may have occupied before was added above.
    if (visible) addLspArea(s, slot);
}

void cmdLsp(EngineState& s) { loadLsp(s, true); }
void cmdLsph(EngineState& s) { loadLsp(s, false); }

// Empties a slot but leaves its position and visible flag alone. The area is added while the
// picture is still there to give its size, and the caller has to report spritesChanged.
void clearLsp(EngineState& s, SpriteSlot& slot) {
    if (!slot.hasTag()) return;
    if (slot.shown()) addLspArea(s, slot);
    slot.tag.clear();
    slot.surface.reset();
}

void cmdCsp(EngineState& s) {
    eraseTextWindow(s);
    const int n = readLspNumber(s, true);
    if (n >= 0) {
        clearLsp(s, lspSlot(s, n));
    } else {
        for (SpriteSlot& slot : s.sprites.sprites) {
            if (!slot.hasTag()) continue;
            clearLsp(s, slot);
            // Only `csp -1` also resets the position, and only for slots that held a sprite;
            // clearing a single number keeps its x and y.
            slot.x = slot.y = kClearedSpritePosition;
        }
    }
    s.sprites.spritesChanged();
}

void cmdVsp(EngineState& s) {
    eraseTextWindow(s);
    SpriteSlot& slot = lspSlot(s, readLspNumber(s));
    readComma(s);
    const int v = readIntegerExpression(s);
    // Both arguments have been read by now, so returning early leaves the script at the end of the
    // command. The value is compared and stored as given, not reduced to 0 or 1: `vsp` with 2 on a
    // sprite whose flag is 1 stores 2 and adds the area again.
    if (!slot.hasTag() || slot.visible == v) return;
    slot.visible = v;
    // One area is enough, since the sprite changes its visibility but not its place.
    addLspArea(s, slot);
}

// The alpha after `msp`'s change: -1 (opaque) counts as 255.
int movedAlpha(int alpha, int change) { return clampedAlpha(saturatingAdd(alpha == -1 ? 255 : alpha, change), false); }

void moveLsp(EngineState& s, bool relative) {
    eraseTextWindow(s);
    const int n = readLspNumber(s);
    SpriteSlot& slot = lspSlot(s, n);
    // Moving an empty slot is a script error, whereas `vsp` and `cell` pass over one silently.
    if (!slot.hasTag()) undefinedLsp(n);
    readComma(s);
    const int x = readIntegerExpression(s);
    readComma(s);
    const int y = readIntegerExpression(s);
    // This is the area being left; the one at the end is the area being entered. Both are needed,
    // or the old image would stay on the screen.
    if (slot.visible) addLspArea(s, slot);
    slot.x = relative ? saturatingAdd(slot.x, x) : x;
    slot.y = relative ? saturatingAdd(slot.y, y) : y;
    if (readOptionalComma(s)) {
        const int alpha = readIntegerExpression(s);
        // For `msp` an opaque sprite starts from 255, so a change of -55 gives 200, and a further
        // +100 stops at 255, not at -1. For `amsp` the value is absolute and -1 becomes 0.
        slot.surface.alpha = relative ? movedAlpha(slot.surface.alpha, alpha) : clampedAlpha(alpha, false);
    }
    if (slot.visible) addLspArea(s, slot);
}

void cmdMsp(EngineState& s) { moveLsp(s, true); }
void cmdAmsp(EngineState& s) { moveLsp(s, false); }

void cmdCell(EngineState& s) {
    SpriteSlot& slot = lspSlot(s, readLspNumber(s));
    readComma(s);
    const int cell = readIntegerExpression(s);
    if (!slot.hasTag()) return;
    slot.surface.cell = cell;
    // The animation's clock restarts with the chosen cell, so that time already spent on the
    // previous cell does not count against it.
    slot.surface.stepTime = s.platform->now();
    if (slot.visible) addLspArea(s, slot);
}

void cmdAllsphide(EngineState& s) {
    // Only this flag changes. Each slot keeps its own visible value, so `allspresume` brings back
    // just the sprites that were showing.
    s.scene.allSpritesHidden = true;
    addWholeScreen(s);
}

void cmdAllspresume(EngineState& s) {
    s.scene.allSpritesHidden = false;
    addWholeScreen(s);
}

void cmdSphide(EngineState& s) {
    s.scene.hiddenLow = readIntegerExpression(s);
    readComma(s);
    s.scene.hiddenHigh = readIntegerExpression(s);
    addWholeScreen(s);
}

void cmdSpresume(EngineState& s) {
    // The low end above the high end makes the range empty: no number is both at least 9999 and at
    // most -9999.
    s.scene.hiddenLow = 9999;
    s.scene.hiddenHigh = -9999;
    addWholeScreen(s);
}

void cmdGetspmode(EngineState& s) {
    const int v = readNumberVariable(s, "getspmodeの第一引数は数字変数です。");
    readComma(s);
    const int n = readLspNumber(s);
    // Gives back the flag exactly as stored, so a value such as 2 set by `vsp` is returned as 2.
    // An empty slot is no error here.
    s.variables.numbers[static_cast<size_t>(v)] = lspSlot(s, n).visible;
}

void cmdGetspsize(EngineState& s) {
    const SpriteSlot& slot = lspSlot(s, readLspNumber(s));
    readComma(s);
    const int width = readNumberVariable(s, "getspsizeの第ニ引数は数字変数です。");
    readComma(s);
    const int height = readNumberVariable(s, "getspsizeの第三引数は数字変数です。");
    auto& numbers = s.variables.numbers;
    // The width is that of one cell, not of the whole picture, while the height is the picture's
    // own. The optional fourth argument receives the number of cells.
    numbers[static_cast<size_t>(width)] = slot.surface.cellWidth();
    numbers[static_cast<size_t>(height)] = slot.surface.image.height;
    if (readOptionalComma(s))
        numbers[static_cast<size_t>(readNumberVariable(s, "getspsizeの第四引数は数字変数です。"))] =
            slot.surface.cellCount;
}

void cmdSpreload(EngineState& s) {
    const int n = readLspNumber(s, true);
    // -1 stands for the text window's picture instead of a sprite. A window drawn in a plain
    // colour, or one without a picture name, has nothing to reload.
    if (n == -1) {
        TextWindowState& w = s.textWindow;
        if (w.settings.windowColour != -1 || w.settings.windowImage.empty()) return;
        w.windowSurface.name.clear();
        loadPicture(s, w.windowSurface, w.settings.windowImage);
        const ClipRect r = windowRect(s);
        addDirtyRect(s.scene.dirty, r.left, r.top, r.right, r.bottom, screenSizeOf(s));
        return;
    }
    SpriteSlot& slot = lspSlot(s, n);
    // A text sprite's "bklg" names no file: reloading it would only fail.
    if (!slot.hasTag() || slot.tag == kTextSpriteTag) return;
    if (slot.visible) addLspArea(s, slot);
    // The name is emptied so that loadPicture fetches the picture again instead of taking the same
    // tag as already loaded. The slot's area is added on both sides of this, as the new picture
    // may differ in size.
    slot.surface.name.clear();
    loadPicture(s, slot.surface, slot.tag);
    s.sprites.spritesChanged();
    if (slot.visible) addLspArea(s, slot);
}

// ---- lsp2 family.

void loadLsp2(EngineState& s, bool visible, int blend) {
    eraseTextWindow(s);
    const int n = readLsp2Number(s);
    Lsp2Slot& slot = lsp2Slot(s, n);
    // The area of the old sprite is taken first, before any of the fields it depends on is
    // overwritten.
    if (slot.shown()) addLsp2Area(s, slot);
    slot.blendMode = blend;
    readComma(s);
    slot.tag = limitedTag(readStringExpression(s));
    // The script's order is x, y, horizontal scale, vertical scale, rotation. Unlike `lsp`, these
    // are required even for a tag beginning with '*'.
    for (std::int32_t* field : {&slot.x, &slot.y, &slot.scaleX, &slot.scaleY, &slot.rotation}) {
        readComma(s);
        *field = readIntegerExpression(s);
    }
    loadPicture(s, slot.surface, slot.tag);
    // This table has no -1 for opaque: a missing argument gives 255, and an explicit -1 is clamped
    // to 0.
    slot.surface.alpha = readOptionalComma(s) ? clampedAlpha(readIntegerExpression(s), false) : 255;
    slot.visible = visible ? 1 : 0;
    if (visible) addLsp2Area(s, slot);
}

void cmdLsp2(EngineState& s) { loadLsp2(s, true, 0); }
void cmdLsph2(EngineState& s) { loadLsp2(s, false, 0); }
void cmdLsp2add(EngineState& s) { loadLsp2(s, true, 1); }
void cmdLsph2add(EngineState& s) { loadLsp2(s, false, 1); }
void cmdLsp2sub(EngineState& s) { loadLsp2(s, true, 2); }
void cmdLsph2sub(EngineState& s) { loadLsp2(s, false, 2); }

// Works like clearLsp; scale, rotation and blend mode stay in the slot until the next load
// overwrites them.
void clearLsp2(EngineState& s, Lsp2Slot& slot) {
    if (!slot.hasTag()) return;
    if (slot.shown()) addLsp2Area(s, slot);
    slot.tag.clear();
    slot.surface.reset();
}

void cmdCsp2(EngineState& s) {
    eraseTextWindow(s);
    const int n = readLsp2Number(s, true);
    if (n >= 0) {
        clearLsp2(s, lsp2Slot(s, n));
        return;
    }
    for (Lsp2Slot& slot : s.sprites.transformed) {
        if (!slot.hasTag()) continue;
        clearLsp2(s, slot);
        // As with `csp -1`, the position is reset only when the whole table is cleared.
        slot.x = slot.y = kClearedSpritePosition;
    }
}

void cmdVsp2(EngineState& s) {
    eraseTextWindow(s);
    Lsp2Slot& slot = lsp2Slot(s, readLsp2Number(s));
    readComma(s);
    const int v = readIntegerExpression(s);
    if (!slot.hasTag() || slot.visible == v) return;
    slot.visible = v;
    addLsp2Area(s, slot);
}

void moveLsp2(EngineState& s, bool relative) {
    eraseTextWindow(s);
    const int n = readLsp2Number(s);
    Lsp2Slot& slot = lsp2Slot(s, n);
    if (!slot.hasTag()) undefinedLsp2(n);
    std::int32_t values[5];
    // All five values are read before the slot is touched, so the old area below still describes
    // the sprite as it was last placed.
    for (int i = 0; i < 5; ++i) {
        readComma(s);
        values[i] = readIntegerExpression(s);
    }
    if (slot.visible) addLsp2Area(s, slot);
    std::int32_t* fields[5] = {&slot.x, &slot.y, &slot.scaleX, &slot.scaleY, &slot.rotation};
    // `msp2` adds to each field, the scales included: a scale of 100 with a change of 20 becomes
    // 120, where `amsp2` would set it to 20.
    for (int i = 0; i < 5; ++i) *fields[i] = relative ? saturatingAdd(*fields[i], values[i]) : values[i];
    // Relative turns add up from one command to the next, so the sum is normalised before it is
    // stored.
    slot.rotation = normalisedRotation(slot.rotation);
    if (readOptionalComma(s)) {
        const int alpha = readIntegerExpression(s);
        slot.surface.alpha = relative ? movedAlpha(slot.surface.alpha, alpha) : clampedAlpha(alpha, false);
    }
    if (slot.visible) addLsp2Area(s, slot);
}

void cmdMsp2(EngineState& s) { moveLsp2(s, true); }
void cmdAmsp2(EngineState& s) { moveLsp2(s, false); }

void cmdAllsp2hide(EngineState& s) {
    s.scene.allLsp2Hidden = true;
    addWholeScreen(s);
}

void cmdAllsp2resume(EngineState& s) {
    s.scene.allLsp2Hidden = false;
    addWholeScreen(s);
}

// ---- Settings.

bool nextIsBareWord(EngineState& s) {
    skipBlanks(s);
    const char c = s.script.current();
    // Only blanks have been skipped; the word itself is left for the caller to read. The cast is
    // needed because isalpha is undefined for negative values, which the bytes of Japanese text
    // can be in a signed char.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

void cmdSpfont(EngineState& s) {
    SpriteFontSettings& font = s.sprites.font;
    if (nextIsBareWord(s)) {
        const std::string word = readCommandName(s);
        if (word != "clear") scriptError("エラー", "spfontの引数は、文字列もしくはclearです。");
        // `spfont clear` puts back the defaults, which also undoes the `set` mark.
        font = SpriteFontSettings{};
        return;
    }
    font.face = readStringExpression(s);
    font.set = true;
    // The six numbers come all together or not at all. Without them the text window's present
    // values are copied, so later changes to the window do not reach the sprite font.
    if (!readOptionalComma(s)) {
        const TextWindowSettings& w = s.textWindow.settings;
        font.width = w.fontWidth;
        font.height = w.fontHeight;
        font.pitchX = w.pitchX;
        font.pitchY = w.pitchY;
        font.bold = w.bold;
        font.shadow = w.shadow;
        return;
    }
    int values[6];
    for (int i = 0; i < 6; ++i) {
        // The comma before the first number was already consumed by readOptionalComma.
        if (i > 0) readComma(s);
        values[i] = readIntegerExpression(s);
    }
    font.width = values[0];
    font.height = values[1];
    // The script gives the gap between characters, but the pitch is stored as the full step: width
    // 24 and gap 2 give 26.
    font.pitchX = saturatingAdd(values[0], values[2]);
    font.pitchY = saturatingAdd(values[1], values[3]);
    font.bold = values[4] != 0;
    font.shadow = values[5] != 0;
}

// Ties each script word to its handler. The pairs that share a loader or mover go through small
// wrappers, since a handler takes nothing but the engine state.
const CommandSpec kSpriteCommands[] = {
    {"lsp", cmdLsp},
    {"lsph", cmdLsph},
    {"csp", cmdCsp},
    {"vsp", cmdVsp},
    {"msp", cmdMsp},
    {"amsp", cmdAmsp},
    {"cell", cmdCell},
    {"allsphide", cmdAllsphide},
    {"allspresume", cmdAllspresume},
    {"sphide", cmdSphide},
    {"spresume", cmdSpresume},
    {"getspmode", cmdGetspmode},
    {"getspsize", cmdGetspsize},
    {"spreload", cmdSpreload},
    {"lsp2", cmdLsp2},
    {"lsph2", cmdLsph2},
    {"lsp2add", cmdLsp2add},
    {"lsph2add", cmdLsph2add},
    {"lsp2sub", cmdLsp2sub},
    {"lsph2sub", cmdLsph2sub},
    {"csp2", cmdCsp2},
    {"vsp2", cmdVsp2},
    {"msp2", cmdMsp2},
    {"amsp2", cmdAmsp2},
    {"allsp2hide", cmdAllsp2hide},
    {"allsp2resume", cmdAllsp2resume},
    {"spfont", cmdSpfont},
    {"spstr", cmdSpstr},
    {"sp_rgb_gradation", cmdSpRgbGradation},
    {"strsp", cmdStrsp},
    {"strsph", cmdStrsph},
    {"logsp", cmdLogsp},
    {"logsph", cmdLogsph},
    {"logsp2", cmdLogsp2},
    {"logsph2", cmdLogsph2},
    {"spwait", cmdSpwait},
};

}  // namespace

CommandList spriteCommands() { return kSpriteCommands; }
