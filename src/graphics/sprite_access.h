// What the sprite commands share: reading a sprite number with its range
// error, and adding a sprite's area to DirtyRect.
#pragma once

#include "graphics/sprite_state.h"

struct EngineState;

// The number must name a slot; MINUSONE lets -1 through (the commands that
// give it a meaning).  Anything else is the "undefined sprite" error.
int readLspNumber(EngineState& s, bool minusOne = false);
int readLsp2Number(EngineState& s, bool minusOne = false);
[[noreturn]] void undefinedLsp(int n);
[[noreturn]] void undefinedLsp2(int n);

SpriteSlot& lspSlot(EngineState& s, int n);
Lsp2Slot& lsp2Slot(EngineState& s, int n);

void addLspArea(EngineState& s, const SpriteSlot& slot);
void addLsp2Area(EngineState& s, const Lsp2Slot& slot);
void addWholeScreen(EngineState& s);

// A stored alpha: clamped to 0..255 (-1, opaque, only where KEEPOPAQUE).
int clampedAlpha(int alpha, bool keepOpaque);
// x + d without overflow.
int saturatingAdd(int x, int d);
