// The scene's items of the save stream: the background and standing
// pictures (with the cells and alpha taken at the save point), the colour
// filters, the hide-all flags, the effect settings and the standing layout.
// Read into SceneSaveItems first; applied and redrawn after the whole slot
// has been checked.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/scene_state.h"

class SaveWriter;
class SaveReader;
struct EngineState;

struct SavedStanding {
    std::string tag;
    std::int32_t x = 0, y = 0;
    std::int32_t cell = 0, alpha = -1;
};

struct SceneSaveItems {
    std::string backgroundName;
    std::array<SavedStanding, kStandingCount> standing;
    bool monochrome = false;
    std::int32_t monoRed = 0, monoGreen = 0, monoBlue = 0;
    std::int32_t negative = 0;
    bool allSpritesHidden = false, allLsp2Hidden = false;
    std::int32_t effectSpeed = 0;
    bool effectSkip = true;
    std::array<std::int32_t, kStandingCount> centres{};
    std::int32_t baseLine = 0;
};

// The name a background is saved under when it is the screen copy of `bgcpy`.
inline constexpr const char* kScreenCopyBackground = "*bgcpy";

// Items 36 to 46.
void writeStandingItems(SaveWriter& w, const EngineState& s);
void readStandingItems(SaveReader& r, SceneSaveItems& items);
// Items 50 and 51.
void writeFilterItems(SaveWriter& w, const EngineState& s);
void readFilterItems(SaveReader& r, SceneSaveItems& items);
// Item 66 (written again as 84) and item 85.
void writeAllSpritesHiddenItem(SaveWriter& w, const EngineState& s);
void readAllSpritesHiddenItem(SaveReader& r, SceneSaveItems& items);
void writeAllLsp2HiddenItem(SaveWriter& w, const EngineState& s);
void readAllLsp2HiddenItem(SaveReader& r, SceneSaveItems& items);
// Item 70.
void writeEffectSpeedItem(SaveWriter& w, const EngineState& s);
void readEffectSpeedItem(SaveReader& r, SceneSaveItems& items);
// Items 88 to 92.  A missing item 88 (an older file) means effect skipping on.
void writeLayoutItems(SaveWriter& w, const EngineState& s);
void readLayoutItems(SaveReader& r, SceneSaveItems& items);

// The settings, then the background (a colour, an image or SCREENCOPY for
// `*bgcpy`) and the standing pictures loaded from their tags.
void applySceneItems(EngineState& s, const SceneSaveItems& items, const DibImage* screenCopy);
