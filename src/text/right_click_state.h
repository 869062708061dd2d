// The right-click settings and the look of the game-screen menus: the
// right-click menu's items, its font, colours and voices, the texts of the
// save and load slot lists, and the menu strip's customisation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

// Action codes of the right-click menu's items.
namespace menu_action {
constexpr int kLookback = 0, kWindowErase = 1, kLoad = 2, kSave = 3, kReset = 4, kSkip = 5;
constexpr int kSaveDialog = 6, kLoadDialog = 7, kLookback2 = 8, kResetDialog = 9, kEnd = 10;
}  // namespace menu_action

struct RightClickMenuItem {
    std::string text;  // Shift-JIS
    int action = 0;
};

struct MenuLook {
    int fontWidth = 26, fontHeight = 26;
    int pitchX = 26, pitchY = 28;
    bool bold = false, shadow = false;
    std::uint32_t colour = 0x999999;  // multiplies the scene under the menu
    std::uint32_t on = 0xFFFFFF, off = 0xAAAAAA, disabled = 0x555599;
    // 0 open, 1 cancel, 2 move, 3 click, 4 warning, 5 yes, 6 no
    std::array<std::string, 7> voices;
};

struct RightClickState {
    bool enabled = true;  // `rmode`
    std::vector<RightClickMenuItem> items;
    MenuLook look;
    bool menuOpen = false;

    // The slot lists (Shift-JIS, each at most 255 bytes).
    std::string saveTitle = platform::utf8ToSjis("＜セーブ＞");
    std::string loadTitle = platform::utf8ToSjis("＜ロード＞");
    std::string slotName = platform::utf8ToSjis("しおり");
    int slotCount = 9;

    // `englishdialog`: the in-window return question (UTF-8 when set).
    bool english = false;

    // The version box's two lines (`versionstr`), Shift-JIS.
    std::string versionLine1, versionLine2;

    // Menu-strip customisation.
    bool menuReset = false;
    bool speedFollowsDialog = false;  // a "textspeed" item was inserted

    // Set by a menu action; the caller carries it out after the wait.
    bool loadHappened = false;
};
