/*
 * Moves both sprite tables to and from a save. Reading goes in two stages: the read functions fill
 * a SpriteSaveItems without touching the engine, and applySpriteItems later rebuilds the slots
 * from it, loading the pictures again from their tags. No picture data is written. The stream
 * holds neither counts nor field names, so each writer and its reader must agree on the order and
 * number of the values.
 */
#include "graphics/sprite_save_items.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "graphics/image_tag.h"
#include "graphics/sprite_access.h"
#include "platform/platform.h"
#include "resources/save_stream.h"

void writeSpriteItems(SaveWriter& w, const EngineState& s) {
    for (const SpriteSlot& slot : s.sprites.sprites) {
        // A text sprite's picture cannot be made again from its tag.
        w.string(slot.tag == kTextSpriteTag ? std::string_view() : std::string_view(slot.tag));
        // The reader takes these in the same order: x, y, visible, cell, alpha.
        w.numbers({slot.x, slot.y, slot.visible, slot.surface.cell, slot.surface.alpha});
    }
}

void readSpriteItems(SaveReader& r, SpriteSaveItems& items) {
    // The number of slots is not in the stream, so another kLspCount would shift everything that
    // follows.
    items.sprites.resize(kLspCount);
    for (SavedSprite& sprite : items.sprites) {
        sprite.tag = r.string(kMaxSpriteTagBytes);
        sprite.x = r.number();
        sprite.y = r.number();
        sprite.visible = r.number();
        sprite.cell = r.number();
        sprite.alpha = r.number();
    }
}

void writeLsp2Items(SaveWriter& w, const EngineState& s) {
    for (const Lsp2Slot& slot : s.sprites.transformed) {
        w.string(slot.tag);
        // Eight numbers follow each tag, in the order of the pointer list in readLsp2Items.
        w.numbers({slot.x, slot.y, slot.scaleX, slot.scaleY, slot.rotation, slot.visible, slot.surface.alpha,
                   slot.blendMode});
    }
}

void readLsp2Items(SaveReader& r, SpriteSaveItems& items) {
    items.transformed.resize(kLsp2Count);
    for (SavedLsp2& sprite : items.transformed) {
        sprite.tag = r.string(kMaxSpriteTagBytes);
        for (std::int32_t* v : {&sprite.x, &sprite.y, &sprite.scaleX, &sprite.scaleY, &sprite.rotation,
                                &sprite.visible, &sprite.alpha, &sprite.blendMode})
            *v = r.number();
    }
}

namespace {

void restoreLsp(EngineState& s, SpriteSlot& slot, const SavedSprite& saved) {
    // Starts from a fresh slot, so that nothing of the sprite shown before the load survives.
    slot = SpriteSlot{};
    slot.x = saved.x;
    slot.y = saved.y;
    slot.visible = saved.visible != 0 ? 1 : 0;
    // An empty slot still gets its saved position and flag. Text sprites end here too, since they
    // were written with an empty tag.
    if (saved.tag.empty()) return;
    slot.tag = saved.tag;
    loadPicture(s, slot.surface, slot.tag);
    slot.surface.stepTime = s.platform->now();
    // Must follow loadPicture, which settles the cell count. With 4 cells a saved 7 becomes 3;
    // with none, the inner max keeps the upper bound at 0.
    slot.surface.cell = std::clamp(saved.cell, 0, std::max(slot.surface.cellCount - 1, 0));
    slot.surface.alpha = clampedAlpha(saved.alpha, true);
}

void restoreLsp2(EngineState& s, Lsp2Slot& slot, const SavedLsp2& saved) {
    slot = Lsp2Slot{};
    slot.x = saved.x;
    slot.y = saved.y;
    slot.scaleX = saved.scaleX;
    slot.scaleY = saved.scaleY;
    slot.rotation = saved.rotation;
    slot.visible = saved.visible != 0 ? 1 : 0;
    // Keeps a value from the save within the three modes the `lsp2` commands set.
    slot.blendMode = std::clamp(saved.blendMode, 0, 2);
    if (saved.tag.empty()) return;
    slot.tag = saved.tag;
    loadPicture(s, slot.surface, slot.tag);
    // Set after loading, so that the saved alpha is the one that stays; -1 becomes 0 here, unlike
    // in restoreLsp.
    slot.surface.alpha = clampedAlpha(saved.alpha, false);
}

}  // namespace

void applySpriteItems(EngineState& s, const SpriteSaveItems& items) {
    SpriteTable& table = s.sprites;
    // The shorter of the two lists sets the limit, so items that were never read leave the table
    // as it is.
    for (size_t i = 0; i < items.sprites.size() && i < table.sprites.size(); ++i)
        restoreLsp(s, table.sprites[i], items.sprites[i]);
    for (size_t i = 0; i < items.transformed.size() && i < table.transformed.size(); ++i)
        restoreLsp2(s, table.transformed[i], items.transformed[i]);
    // Reported once, after both tables are complete, and not for each slot.
    table.spritesChanged();
}
