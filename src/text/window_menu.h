// The window's menu: its items and their check marks, the installed faces
// of the font menu, and full screen.  What each command does is in
// menu_commands.
#pragma once

#include <string>
#include <vector>

#include "platform/font_files.h"
#include "platform/platform.h"

struct EngineState;

namespace menu_id {
constexpr int kQuit = 40001, kFullScreen = 40002, kWindowMode = 40003, kDefaultFont = 40004, kVersion = 40005;
constexpr int kSkip = 40006, kPageMode = 40007, kLineMode = 40008;
constexpr int kSpeedSlow = 40014, kSpeedNormal = 40015, kSpeedFast = 40016;
constexpr int kSoundOn = 40017, kSoundOff = 40018, kAutoMode = 40019, kCdDrive = 40020, kCdOn = 40021, kCdOff = 40022;
constexpr int kVolume = 40024, kReadMarkOn = 40025, kReadMarkOff = 40026, kReset = 40028, kToggleFullScreen = 40029;
constexpr int kTextSpeedDialog = 40030, kAutoSpeedDialog = 40031;
constexpr int kMaxFontItems = 180;
}  // namespace menu_id

// The menu as the window starts with it, defaults checked.
std::vector<platform::MenuEntry> defaultWindowMenu();

// Puts the installed faces (at most 180) before デフォルト in the font menu,
// with ids 0, 1, 2 ...; their names in Shift-JIS are what the items choose.
void fillFontMenu(EngineState& s, const std::vector<platform::FontFamily>& families);

// Shows the menu as it now stands in the strip.
void refreshMenuBar(EngineState& s);

// Checks ID and unchecks the other items of its radio group.
void checkMenuItem(EngineState& s, int id);
// Checks the installed face INDEX of the font menu, and only it.
void checkFontItem(EngineState& s, int index);
bool menuItemChecked(const EngineState& s, int id);
bool fontItemChecked(const EngineState& s, int index);

// Checks the items that show the text flow's settings (speed, page mode,
// read-text mode, face) as they now stand, as after a game reset.
void syncMenuChecks(EngineState& s);

void enterFullScreen(EngineState& s);
void leaveFullScreen(EngineState& s);
// Shows or hides the strip in full screen (the pointer at the top edge, Alt).
void showMenuInFullScreen(EngineState& s, bool shown);
