/*
 * Turns sprite numbers from the script into slots, and slots into areas to redraw. A command first
 * reads a number with readLspNumber or readLsp2Number, whose range check is what allows lspSlot
 * and lsp2Slot to index their tables unchecked. An area is worked out from the slot as it stands,
 * so a command that moves a sprite must add it both before and after the change.
 */
#include "graphics/sprite_access.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "graphics/compose_scene.h"

void undefinedLsp(int n) {
    char message[96];
    std::snprintf(message, sizeof message, "定義されていないスプライト%dを使おうとしました。", n);
    scriptError("エラー", message);
}

void undefinedLsp2(int n) {
    char message[96];
    std::snprintf(message, sizeof message, "定義されていないスプライト２%dを使おうとしました。", n);
    scriptError("エラー", message);
}

int readLspNumber(EngineState& s, bool minusOne) {
    const int n = readIntegerExpression(s);
    // With minusOne the caller may get -1 back and must deal with it before asking for a slot.
    if ((n < 0 || n >= kLspCount) && !(minusOne && n == -1)) undefinedLsp(n);
    return n;
}

int readLsp2Number(EngineState& s, bool minusOne) {
    const int n = readIntegerExpression(s);
    if ((n < 0 || n >= kLsp2Count) && !(minusOne && n == -1)) undefinedLsp2(n);
    return n;
}

SpriteSlot& lspSlot(EngineState& s, int n) { return s.sprites.sprites[static_cast<size_t>(n)]; }
Lsp2Slot& lsp2Slot(EngineState& s, int n) { return s.sprites.transformed[static_cast<size_t>(n)]; }

void addLspArea(EngineState& s, const SpriteSlot& slot) {
    const ScreenSize screen = screenSizeOf(s);
    const ClipRect a = lspArea(slot, screen);
    addDirtyRect(s.scene.dirty, a.left, a.top, a.right, a.bottom, screen);
}

void addLsp2Area(EngineState& s, const Lsp2Slot& slot) {
    const ClipRect a = lsp2Area(slot);
    addDirtyRect(s.scene.dirty, a.left, a.top, a.right, a.bottom, screenSizeOf(s));
}

void addWholeScreen(EngineState& s) { markWholeScreen(s.scene.dirty, screenSizeOf(s)); }

int clampedAlpha(int alpha, bool keepOpaque) {
    // -1 has to be caught before the clamp, which would turn opaque into 0.
    if (keepOpaque && alpha == -1) return -1;
    return std::clamp(alpha, 0, 255);
}

int saturatingAdd(int x, int d) {
    // The sum is formed in 64 bits, so INT_MAX + 1 gives INT_MAX.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(x) + d, INT_MIN, INT_MAX));
}
