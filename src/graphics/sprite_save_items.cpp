#include "graphics/sprite_save_items.h"

#include "engine/engine_state.h"
#include "resources/save_stream.h"

namespace {

constexpr int kSavedSprites = 1000;
constexpr int kSavedLsp2 = 256;
constexpr size_t kMaxSavedTagBytes = 255;

}  // namespace

// No sprite table yet: every sprite is saved as an empty slot, so the
// layout stays that of a game without sprites.
void writeSpriteItems(SaveWriter& w, const EngineState&) {
    for (int i = 0; i < kSavedSprites; ++i) {
        w.string("");
        w.zeros(4);
        w.number(-1);
    }
}

void readSpriteItems(SaveReader& r, SpriteSaveItems& items) {
    items.sprites.resize(kSavedSprites);
    for (SavedSprite& sprite : items.sprites) {
        sprite.tag = r.string(kMaxSavedTagBytes);
        sprite.x = r.number();
        sprite.y = r.number();
        sprite.visible = r.number();
        sprite.cell = r.number();
        sprite.alpha = r.number();
    }
}

void writeLsp2Items(SaveWriter& w, const EngineState&) {
    for (int i = 0; i < kSavedLsp2; ++i) {
        w.string("");
        w.zeros(6);
        w.number(-1);
        w.number(0);
    }
}

void readLsp2Items(SaveReader& r, SpriteSaveItems& items) {
    items.transformed.resize(kSavedLsp2);
    for (SavedLsp2& sprite : items.transformed) {
        sprite.tag = r.string(kMaxSavedTagBytes);
        for (std::int32_t* v : {&sprite.x, &sprite.y, &sprite.scaleX, &sprite.scaleY, &sprite.rotation,
                                &sprite.visible, &sprite.alpha, &sprite.blendMode})
            *v = r.number();
    }
}

void applySpriteItems(EngineState&, const SpriteSaveItems&) {}
