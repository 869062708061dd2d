// The sprites' items of the save stream: the 1000 `lsp` sprites (item 47:
// tag, x, y, visible, cell, alpha, with the tag of a text sprite `bklg`
// saved empty) and the 256 `lsp2` sprites (item 79: tag, x, y, scales,
// rotation, visible, alpha, blend mode), read into SpriteSaveItems first
// and applied, pictures loaded from their tags, after the whole slot has
// been checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SaveWriter;
class SaveReader;
struct EngineState;

struct SavedSprite {
    std::string tag;
    std::int32_t x = 0, y = 0, visible = 0, cell = 0, alpha = -1;
};

struct SavedLsp2 {
    std::string tag;
    std::int32_t x = 0, y = 0, scaleX = 0, scaleY = 0, rotation = 0, visible = 0, alpha = -1, blendMode = 0;
};

struct SpriteSaveItems {
    std::vector<SavedSprite> sprites;
    std::vector<SavedLsp2> transformed;
};

void writeSpriteItems(SaveWriter& w, const EngineState& s);
void readSpriteItems(SaveReader& r, SpriteSaveItems& items);
void writeLsp2Items(SaveWriter& w, const EngineState& s);
void readLsp2Items(SaveReader& r, SpriteSaveItems& items);
void applySpriteItems(EngineState& s, const SpriteSaveItems& items);
