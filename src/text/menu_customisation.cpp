/*
 * Carries out the script commands that rebuild the window's menu or post one of its commands. The
 * editing commands change the entry tree in s.window.menus and then call refreshMenuBar so that
 * the strip follows it. insertmenu is refused until resetmenu has set rightClick.menuReset, and a
 * second resetmenu is refused while that flag is set. The menu_* commands leave the tree alone and
 * pass an id to postMenuCommand.
 */
#include "text/menu_customisation.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "platform/font_files.h"
#include "platform/text_encoding.h"
#include "text/window_commands.h"
#include "text/window_menu.h"

namespace {

using platform::MenuEntry;
using namespace menu_id;

// An inserted popup that has no items yet still counts as a popup.
constexpr int kPopupId = -1;

struct MenuKeyword {
    const char* name;
    int id;
};
// Keywords of insertmenu, in capitals because the script's word is upper-cased before the search.
// FONT and SUB are absent since cmdInsertmenu builds those popups itself.
constexpr MenuKeyword kMenuKeywords[] = {
    {"RESET", kReset},         {"END", kQuit},           {"FULL", kFullScreen},      {"WINDOW", kWindowMode},
    {"VERSION", kVersion},     {"SKIP", kSkip},          {"AUTO", kAutoMode},        {"CDDRIVE", kCdDrive},
    {"DWAVEVOLUME", kVolume},  {"WAVEON", kSoundOn},     {"WAVEOFF", kSoundOff},     {"CDON", kCdOn},
    {"CDOFF", kCdOff},         {"TEXTSLOW", kSpeedSlow}, {"TEXTMIDDLE", kSpeedNormal}, {"TEXTFAST", kSpeedFast},
    {"CLICKDEF", kLineMode},   {"CLICKPAGE", kPageMode}, {"KIDOKUON", kReadMarkOn},  {"KIDOKUOFF", kReadMarkOff},
    {"TEXTSPEED", kTextSpeedDialog}, {"AUTOSPEED", kAutoSpeedDialog},
};

[[noreturn]] void badCustomisation() { scriptError("エラー", "メニューカスタマイズ指定が間違っています。"); }

// Both tests are needed: a FONT popup keeps id 0 and is known by its items, while a fresh SUB
// popup has no items and is known by its id.
bool isPopup(const MenuEntry& e) { return !e.items.empty() || e.id == kPopupId; }

std::string upper(std::string text) {
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The label the strip's ASCII font can show: the text itself when it is
// plain ASCII, else the keyword.
std::string plainLabel(const std::string& utf8, const std::string& keyword) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? utf8 : keyword;
}

// The menu DEPTH levels down, each time into the first popup.
std::vector<MenuEntry>& menuAtDepth(EngineState& s, int depth) {
    // A pointer, because it moves on to another vector at each level. Depth 0 gives the strip
    // itself, depth 1 the items of its first popup; a level without a popup is a script error. The
    // returned reference holds only while the vectors above it stay unchanged.
    std::vector<MenuEntry>* menu = &s.window.menus;
    for (int level = 0; level < depth; ++level) {
        auto popup = std::find_if(menu->begin(), menu->end(), isPopup);
        if (popup == menu->end()) badCustomisation();
        menu = &popup->items;
    }
    return *menu;
}

void cmdResetmenu(EngineState& s) {
    if (s.rightClick.menuReset) scriptError("エラー", "resetmenuは一度だけしか使えません。");
    s.rightClick.menuReset = true;
    s.window.menus.clear();
    // Font items are indexes into this list, so it is emptied together with the entries.
    s.window.fontFaces.clear();
    refreshMenuBar(s);
}

void cmdInsertmenu(EngineState& s) {
    if (!s.rightClick.menuReset) scriptError("エラー", "resetmenuを使わないとメニューをカスタムできません。");
    const std::string label = platform::sjisToUtf8(readStringExpression(s));
    readComma(s);
    // The keyword may be a string expression, which starts with '"' or '$', or a bare word; the
    // next character decides which reader takes it.
    const char next = peekAfterBlanks(s);
    const std::string keyword = upper(next == '"' || next == '$' ? readStringExpression(s) : readCommandName(s));
    const int depth = readOptionalComma(s) ? readIntegerExpression(s) : 0;
    if (depth < 0) badCustomisation();
    // The depth is resolved and the keyword checked before anything is inserted, so a refused
    // command leaves the tree as it was.
    std::vector<MenuEntry>& menu = menuAtDepth(s, depth);
    MenuEntry entry{label, plainLabel(label, keyword), 0, false, {}};
    if (keyword == "FONT") {
        entry.items.push_back({"デフォルト", "Default", kDefaultFont, true, {}});
    } else if (keyword == "SUB") {
        entry.id = kPopupId;
    } else {
        const auto* found = std::find_if(std::begin(kMenuKeywords), std::end(kMenuKeywords),
                                         [&](const MenuKeyword& k) { return keyword == k.name; });
        if (found == std::end(kMenuKeywords)) badCustomisation();
        entry.id = found->id;
        if (found->id == kTextSpeedDialog) s.rightClick.speedFollowsDialog = true;
    }
    // New entries go to the front, so a script lists them from last to first. It also makes a new
    // popup the first one at its level: after a SUB at depth 0, an insertmenu at depth 1 lands
    // inside that SUB.
    menu.insert(menu.begin(), std::move(entry));
    // Has to follow the insertion: the call receives no entry, only the engine state, and the
    // local one has been moved from.
    if (keyword == "FONT") fillFontMenu(s, platform::fixedPitchJapaneseFamilies());
    refreshMenuBar(s);
}

void cmdKillmenu(EngineState& s) {
    const int position = readIntegerExpression(s);
    auto& menus = s.window.menus;
    // A position outside the strip is ignored without an error. Positions count top-level entries
    // from 0, so items inside popups can't be removed singly.
    if (position < 0 || position >= static_cast<int>(menus.size())) return;
    menus.erase(menus.begin() + position);
    refreshMenuBar(s);
}

void cmdDeletemenu(EngineState& s) {
    s.window.menuDeleted = true;
    s.window.menus.clear();
    s.window.fontFaces.clear();
    refreshMenuBar(s);
    s.platform->setMenuBarVisible(false);
}

// These post the command instead of acting here, so it takes the same path through runMenuCommand
// as one chosen from the menu, check marks included.
void cmdMenuClickPage(EngineState& s) { postMenuCommand(s, kPageMode); }
void cmdMenuClickDef(EngineState& s) { postMenuCommand(s, kLineMode); }
void cmdMenuAutomode(EngineState& s) { postMenuCommand(s, kAutoMode); }
void cmdMenuDwavvol(EngineState& s) { postMenuCommand(s, kVolume); }
void cmdMenuEnd(EngineState& s) { postMenuCommand(s, kQuit); }
void cmdMenuCdOn(EngineState& s) { postMenuCommand(s, kCdOn); }
void cmdMenuCdOff(EngineState& s) { postMenuCommand(s, kCdOff); }

constexpr CommandSpec kMenuCustomisationCommands[] = {
    {"resetmenu", cmdResetmenu},
    {"insertmenu", cmdInsertmenu},
    {"killmenu", cmdKillmenu},
    {"deletemenu", cmdDeletemenu},
    {"menu_click_page", cmdMenuClickPage},
    {"menu_click_def", cmdMenuClickDef},
    {"menu_automode", cmdMenuAutomode},
    {"menu_dwavvol", cmdMenuDwavvol},
    {"menu_end", cmdMenuEnd},
    {"menu_cd_on", cmdMenuCdOn},
    {"menu_cd_off", cmdMenuCdOff},
};

}  // namespace

CommandList menuCustomisationCommands() { return kMenuCustomisationCommands; }
