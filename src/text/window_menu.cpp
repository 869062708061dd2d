/*
 * Keeps the window's menu as a tree of entries, with check marks that follow the engine's settings
 * and the full-screen mode. Changes are made to the entries first, and the whole menu is then sent
 * to the platform. Font faces are numbered from 0 and may share an id with a command, so they are
 * told apart by their place in the font menu, which is itself recognised by its default entry. In
 * full screen, separate flags record whether the strip is hidden and whether the pointer brought
 * it up.
 */
#include "text/window_menu.h"

#include <algorithm>
#include <initializer_list>

#include "engine/engine_state.h"
#include "platform/event_log.h"
#include "platform/text_encoding.h"

namespace {

using platform::MenuEntry;
using namespace menu_id;

// The items that check one another off.
constexpr std::initializer_list<int> kRadioGroups[] = {
    {kFullScreen, kWindowMode}, {kLineMode, kPageMode},  {kSpeedSlow, kSpeedNormal, kSpeedFast},
    {kSoundOn, kSoundOff},      {kCdOn, kCdOff},         {kReadMarkOn, kReadMarkOff},
};

MenuEntry item(const char* label, const char* plain, int id, bool checked = false) {
    return MenuEntry{label, plain, id, checked, {}};
}

MenuEntry menu(const char* label, const char* plain, std::vector<MenuEntry> items) {
    return MenuEntry{label, plain, 0, false, std::move(items)};
}

// Every entry of the menu, top-level commands and the items of the menus.
template <typename Menus, typename Fn>
void forEachEntry(Menus& menus, Fn fn) {
    for (auto& top : menus) {
        // A top entry without items is itself a command. A heading with items is passed over, so
        // its id of 0 is not mistaken for that of a command or the first font face.
        if (top.items.empty()) fn(top);
        for (auto& entry : top.items) fn(entry);
    }
}

template <typename Menus>
auto fontMenu(Menus& menus) -> decltype(&menus.front()) {
    // The default entry is what marks the font menu, so it must remain there. The result points
    // into the menus vector and goes stale if that vector is rebuilt or reallocated.
    for (auto& top : menus)
        for (const MenuEntry& entry : top.items)
            if (entry.id == kDefaultFont) return &top;
    return nullptr;
}

bool isFontItem(const MenuEntry& entry, const MenuEntry* fonts) {
    // The test is by address, since the id alone cannot tell a face from a command. It needs a
    // reference to the entry in place; a copy would not count as a font item.
    return fonts && &entry >= fonts->items.data() && &entry < fonts->items.data() + fonts->items.size() &&
           entry.id != kDefaultFont;
}

// Command titles and menu items share the numbering of the command ids,
// except the font faces, which count from 0.
void setChecks(EngineState& s, int id, bool fontItem) {
    std::vector<MenuEntry>& menus = s.window.menus;
    MenuEntry* fonts = fontMenu(menus);
    if (fontItem || id == kDefaultFont) {
        if (!fonts) return;
        // Choosing a face unchecks the default entry as well as the other faces, and choosing the
        // default unchecks all faces. An index that no face has leaves nothing checked.
        for (MenuEntry& entry : fonts->items) entry.checked = fontItem ? isFontItem(entry, fonts) && entry.id == id
                                                                        : entry.id == kDefaultFont;
        return;
    }
    for (const auto& group : kRadioGroups) {
        // An id that belongs to no group, such as kSkip, changes nothing. For kSpeedFast, the slow
        // and normal entries are unchecked and the fast one checked; a group whose entries are
        // absent from the menu has no effect.
        if (std::find(group.begin(), group.end(), id) == group.end()) continue;
        forEachEntry(menus, [&](MenuEntry& entry) {
            if (!isFontItem(entry, fonts) && std::find(group.begin(), group.end(), entry.id) != group.end())
                entry.checked = entry.id == id;
        });
    }
}

}  // namespace

std::vector<MenuEntry> defaultWindowMenu() {
    return {
        menu("画面", "Screen", {item("フルスクリーン", "Full screen", kFullScreen), item("ウィンドウ", "Window", kWindowMode, true)}),
        menu("フォント", "Font", {item("デフォルト", "Default", kDefaultFont, true)}),
        menu("表示形式", "Display", {item("デフォルト", "Default", kLineMode, true), item("一ページごと", "Page at a time", kPageMode)}),
        menu("文字速度", "Speed", {item("低速", "Slow", kSpeedSlow), item("普通", "Normal", kSpeedNormal, true),
                                   item("高速", "Fast", kSpeedFast)}),
        menu("ボリューム", "Volume", {item("オン", "On", kSoundOn, true), item("オフ", "Off", kSoundOff),
                                      item("ボリューム", "Volume...", kVolume)}),
        item("選択肢まで進む", "Skip", kSkip),
        item("オートモード", "Auto", kAutoMode),
        menu("CD-DA", "CD-DA", {item("演奏ドライブ選択", "Drive...", kCdDrive), item("CD-DA再生 オン", "CD on", kCdOn, true),
                                item("CD-DA再生 オフ", "CD off", kCdOff)}),
        item("バージョン情報", "About", kVersion),
        item("終了", "Quit", kQuit),
    };
}

void fillFontMenu(EngineState& s, const std::vector<platform::FontFamily>& families) {
    MenuEntry* fonts = fontMenu(s.window.menus);
    if (!fonts) return;
    // Faces from an earlier call are removed first so that they do not pile up; the default entry
    // survives because isFontItem excludes it.
    std::erase_if(fonts->items, [fonts](const MenuEntry& e) { return isFontItem(e, fonts); });
    s.window.fontFaces.clear();
    std::vector<MenuEntry> items;
    for (const platform::FontFamily& family : families) {
        // The limit counts accepted faces, so families skipped below do not use it up.
        if (static_cast<int>(items.size()) == kMaxFontItems) break;
        // The script names faces in Shift-JIS: a name it could not write is left out.
        std::string face = platform::utf8ToSjis(family.name);
        // On Windows, names starting with '@' are the rotated faces for vertical writing.
        if (face.empty() || face.front() == '@' || platform::sjisToUtf8(face) != family.name) continue;
        s.window.fontFaces.push_back(std::move(face));
        // The id is the count before this entry is added, which keeps it equal to the face's index
        // in fontFaces. With families A, @A and B, A gets 0 and B gets 1.
        items.push_back(item(family.name.c_str(), family.latinName.c_str(), static_cast<int>(items.size())));
    }
    // The faces go in ahead of the default entry and unchecked; checkFontItem or syncMenuChecks
    // sets the mark.
    fonts->items.insert(fonts->items.begin(), items.begin(), items.end());
    refreshMenuBar(s);
}

void refreshMenuBar(EngineState& s) {
    // Without a platform the entries are still updated, and only the display step is left out.
    if (s.platform) s.platform->setMenuBar(s.window.menus);
}

void checkMenuItem(EngineState& s, int id) {
    setChecks(s, id, false);
    refreshMenuBar(s);
}

bool menuItemChecked(const EngineState& s, int id) {
    bool checked = false;
    const auto& menus = s.window.menus;
    const MenuEntry* fonts = fontMenu(menus);
    forEachEntry(menus, [&](const MenuEntry& e) {
        if (e.id == id && !isFontItem(e, fonts)) checked = e.checked;
    });
    return checked;
}

bool fontItemChecked(const EngineState& s, int index) {
    const MenuEntry* fonts = fontMenu(s.window.menus);
    if (!fonts) return false;
    // Faces lie in the same menu as the default entry, so both the index and isFontItem must
    // match. An unknown index gives false.
    for (const MenuEntry& e : fonts->items)
        if (e.id == index && isFontItem(e, fonts)) return e.checked;
    return false;
}

void checkFontItem(EngineState& s, int index) {
    setChecks(s, index, true);
    refreshMenuBar(s);
}

void syncMenuChecks(EngineState& s) {
    const TextFlowState& flow = s.textFlow;
    // Relies on the three speed ids being consecutive, slow to fast. An index outside 0 to 2 is
    // pulled to the nearer end, so 5 counts as 2.
    setChecks(s, kSpeedSlow + std::clamp(flow.speedIndex, 0, 2), false);
    setChecks(s, flow.pageAtATime ? kPageMode : kLineMode, false);
    setChecks(s, s.dispatch.readMarkMode ? kReadMarkOn : kReadMarkOff, false);
    const auto& faces = s.window.fontFaces;
    const auto face = std::find(faces.begin(), faces.end(), s.textWindow.nextFace);
    // The default entry is checked even if the default face is also listed by name, and it stands
    // in for a face that the menu lacks. Otherwise the position in fontFaces is the entry's id.
    if (s.textWindow.nextFace == s.textWindow.defaultFace || face == faces.end()) setChecks(s, kDefaultFont, false);
    else setChecks(s, static_cast<int>(face - faces.begin()), true);
    refreshMenuBar(s);
}

void enterFullScreen(EngineState& s) {
    WindowState& w = s.window;
    // When full screen is already on, only the check mark is renewed; the strip's state and the
    // platform are left alone.
    if (!w.fullScreen) {
        w.fullScreen = true;
        w.menuHidden = true;
        w.menuShownByPointer = false;
        s.platform->setMenuBarVisible(false);
        s.platform->setFullScreen(true);
        platform::logEvent("fullscreen", {{"on", true}});
    }
    checkMenuItem(s, kFullScreen);
}

void leaveFullScreen(EngineState& s) {
    WindowState& w = s.window;
    if (w.fullScreen) {
        w.fullScreen = false;
        w.menuHidden = false;
        w.menuShownByPointer = false;
        s.platform->setFullScreen(false);
        // A deleted menu stays invisible on the way back to window mode.
        s.platform->setMenuBarVisible(!w.menuDeleted);
        platform::logEvent("fullscreen", {{"on", false}});
    }
    checkMenuItem(s, kWindowMode);
}

void showMenuInFullScreen(EngineState& s, bool shown) {
    WindowState& w = s.window;
    // Callers need not check the state first: outside full screen, with the menu deleted, or with
    // the strip already as wanted, nothing happens. With shown true and menuHidden false, for
    // example, both sides of the comparison are false and the call returns.
    if (!w.fullScreen || w.menuDeleted || w.menuHidden == !shown) return;
    w.menuHidden = !shown;
    s.platform->setMenuBarVisible(shown);
}
