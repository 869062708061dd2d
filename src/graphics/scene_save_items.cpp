/*
 * Carries the scene's settings to and from the save stream through pairs of functions, in which
 * the reader takes its values in the order the writer put them. A change to one side of a pair
 * needs the same change on the other. The readers fill only SceneSaveItems; applySceneItems alone
 * touches the live scene, and it loads the pictures again from their names, since no pixels are
 * written here.
 */
#include "graphics/scene_save_items.h"

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "graphics/image_tag.h"
#include "graphics/scene_commands.h"
#include "resources/save_stream.h"

void writeStandingItems(SaveWriter& w, const EngineState& s) {
    const SceneState& scene = s.scene;
    w.string(scene.backgroundName);
    // Written field by field, not picture by picture: three tags, three x, three y, then a cell
    // and alpha pair for each picture.
    for (const StandingPicture& picture : scene.standing) w.string(picture.tag);
    for (const StandingPicture& picture : scene.standing) w.number(picture.x);
    for (const StandingPicture& picture : scene.standing) w.number(picture.y);
    for (const StandingPicture& picture : scene.standing) {
        w.number(picture.surface.cell);
        w.number(picture.surface.alpha);
    }
}

void readStandingItems(SaveReader& r, SceneSaveItems& items) {
    items.backgroundName = r.string(kMaxStringBytes);
    // The limit is the length `ld` cuts a tag to, so a tag stored by it fits.
    for (SavedStanding& picture : items.standing) picture.tag = r.string(kMaxStandingTagBytes);
    for (SavedStanding& picture : items.standing) picture.x = r.number();
    for (SavedStanding& picture : items.standing) picture.y = r.number();
    for (SavedStanding& picture : items.standing) {
        picture.cell = r.number();
        picture.alpha = r.number();
    }
}

void writeFilterItems(SaveWriter& w, const EngineState& s) {
    w.flag(s.scene.monochrome);
    w.number(s.scene.monoRed);
    w.number(s.scene.monoGreen);
    w.number(s.scene.monoBlue);
    w.number(s.scene.negative);
}

void readFilterItems(SaveReader& r, SceneSaveItems& items) {
    items.monochrome = r.flag();
    // The mask keeps the value in a byte, so the later cast to uint8_t loses nothing: 0x1FF is
    // already 0xFF here.
    items.monoRed = r.number() & 0xFF;
    items.monoGreen = r.number() & 0xFF;
    items.monoBlue = r.number() & 0xFF;
    items.negative = r.number();
}

void writeAllSpritesHiddenItem(SaveWriter& w, const EngineState& s) { w.flag(s.scene.allSpritesHidden); }
void readAllSpritesHiddenItem(SaveReader& r, SceneSaveItems& items) { items.allSpritesHidden = r.flag(); }
void writeAllLsp2HiddenItem(SaveWriter& w, const EngineState& s) { w.flag(s.scene.allLsp2Hidden); }
void readAllLsp2HiddenItem(SaveReader& r, SceneSaveItems& items) { items.allLsp2Hidden = r.flag(); }
void writeEffectSpeedItem(SaveWriter& w, const EngineState& s) { w.number(s.scene.effectSpeed); }
void readEffectSpeedItem(SaveReader& r, SceneSaveItems& items) { items.effectSpeed = r.number(); }

void writeLayoutItems(SaveWriter& w, const EngineState& s) {
    // Stored inverted: the flag is set when effect skipping is off, and readLayoutItems turns it
    // back.
    w.flag(!s.scene.effectSkip);
    for (int centre : s.scene.centres) w.number(centre);
    w.number(s.scene.baseLine);
}

void readLayoutItems(SaveReader& r, SceneSaveItems& items) {
    items.effectSkip = !r.flag();
    for (std::int32_t& centre : items.centres) centre = r.number();
    items.baseLine = r.number();
}

void applySceneItems(EngineState& s, const SceneSaveItems& items, const DibImage* screenCopy) {
    SceneState& scene = s.scene;
    scene.monochrome = items.monochrome;
    scene.monoRed = static_cast<std::uint8_t>(items.monoRed);
    scene.monoGreen = static_cast<std::uint8_t>(items.monoGreen);
    scene.monoBlue = static_cast<std::uint8_t>(items.monoBlue);
    scene.negative = items.negative;
    scene.allSpritesHidden = items.allSpritesHidden;
    scene.allLsp2Hidden = items.allLsp2Hidden;
    scene.effectSpeed = items.effectSpeed;
    scene.effectSkip = items.effectSkip;
    scene.centres = items.centres;
    scene.baseLine = items.baseLine;
    // This marks the whole screen dirty, which also covers the standing pictures, as
    // restoreStanding marks nothing itself.
    restoreBackground(s, items.backgroundName, screenCopy);
    for (int slot = 0; slot < kStandingCount; ++slot) {
        const SavedStanding& saved = items.standing[static_cast<size_t>(slot)];
        restoreStanding(s, slot, saved.tag, saved.x, saved.y, saved.cell, saved.alpha);
    }
}
