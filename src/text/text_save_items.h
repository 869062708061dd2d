// The text window's, the text flow's and the message log's items of the
// save stream: written from the live records at a save point, read into
// TextSaveItems (nothing live changes while a slot is checked), then
// applied and the window rebuilt.
#pragma once

#include <array>
#include <vector>
#include <cstdint>
#include <optional>
#include <string>

#include "text/text_window.h"

class SaveWriter;
class SaveReader;
struct EngineState;

struct SavedClickCursor {
    std::string tag;
    bool relative = true;
    std::int32_t dx = 0, dy = 0;
};

struct TextSaveItems {
    bool vertical = false;
    std::int32_t indent = 0;
    std::int32_t lastTextCharacters = 0;
    std::int32_t rightClickMode = 0;
    std::uint32_t textColour = 0xFFFFFF;
    std::int32_t windowEffect = 1, windowEffectDuration = 0;
    std::string windowEffectImage;
    TextWindowSettings settings;
    std::string windowBackground;
    std::array<SavedClickCursor, 2> cursors;
    bool windowShown = false;
    std::int32_t textMode = 1;
    bool lookbackOn = true;
    std::int32_t eraseSetting = 0;
    bool rubyOn = false, rubyOn2 = false;
    std::int32_t rubyWidth = -1, rubyHeight = -1;
    std::string rubyFace;
    bool textHidden = false, kinsokuOff = false;
};

// Items 2 to 35 (the window, its font, colours and cursors; item 5 is the
// right-click mode), 61 to 62, 67, 71, 74 to 78 and 80 to 82.
void writeTextWindowItems(SaveWriter& w, const EngineState& s);
void readTextWindowItems(SaveReader& r, TextSaveItems& t);
// What makes the items unusable (what `setwindow` would refuse), or nothing.
std::optional<std::string> textItemsFault(const TextSaveItems& t);
void writeTextShownItems(SaveWriter& w, const EngineState& s);
void readTextShownItems(SaveReader& r, TextSaveItems& t);
void writeLookbackItem(SaveWriter& w, const EngineState& s);
void readLookbackItem(SaveReader& r, TextSaveItems& t);
void writeEraseItem(SaveWriter& w, const EngineState& s);
void readEraseItem(SaveReader& r, TextSaveItems& t);
void writeRubyItems(SaveWriter& w, const EngineState& s);
void readRubyItems(SaveReader& r, TextSaveItems& t);
// Item 80 is written again as item 83.
std::int32_t messageLogItem(const EngineState& s);
void writeMessageLogItems(SaveWriter& w, const EngineState& s);
void readMessageLogItems(SaveReader& r, TextSaveItems& t);

// The message log and its tag log as appended to a slot, and read back.
void writeMessageLog(SaveWriter& w, const EngineState& s);
struct SavedMessageLog {
    std::vector<std::string> pages, tags;
};
// False when a count is impossible for the bytes left.
bool readMessageLog(SaveReader& r, SavedMessageLog& log);

// Before a load: the log and the page are emptied.
void clearTextForLoad(EngineState& s);
// After a load: the settings, cursors, log and the window from the items.
void applyTextItems(EngineState& s, const TextSaveItems& t, SavedMessageLog log);
