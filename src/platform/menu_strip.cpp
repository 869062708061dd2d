/*
 * Turns pointer positions and key presses into changes of two numbers, the open menu and its
 * highlighted item, and paints the strip from them. No rectangle is stored: painting and hit
 * testing both work theirs out from the labels, the row height and the scale, so setMetrics has to
 * run before either. Each input method answers whether the strip took the input; a command id
 * comes with it only through choose(), which closes the menu first. While no menu is open both
 * numbers are -1.
 */
#include "platform/menu_strip.h"

#include <algorithm>

#include "platform/plain_font.h"

namespace platform {
namespace {

constexpr std::uint32_t kStripColour = 0xE8E8E8;
constexpr std::uint32_t kHighlightColour = 0x3366CC;
constexpr std::uint32_t kTextColour = 0x000000;
constexpr std::uint32_t kHighlightTextColour = 0xFFFFFF;
constexpr std::uint32_t kBorderColour = 0x808080;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string_view MenuStrip::shownLabel(const MenuEntry& entry) {
    // Until real glyphs are drawn, a Japanese label shows its plain form.
    if (isAscii(entry.label) || entry.plainLabel.empty()) return entry.label;
    return entry.plainLabel;
}

void MenuStrip::setMenus(std::vector<MenuEntry> menus) {
    menus_ = std::move(menus);
    // The menus can be replaced while one is open. It stays open if its index still exists;
    // otherwise the next paint or hit test would index past the new end.
    if (open_ >= static_cast<int>(menus_.size())) close();
    if (open_ >= 0 && hovered_ >= static_cast<int>(menus_[open_].items.size())) hovered_ = -1;
}

void MenuStrip::setMetrics(int rowHeight, int scale) {
    rowHeight_ = std::max(rowHeight, 1);
    scale_ = std::max(scale, 1);
}

void MenuStrip::openFirst() {
    if (menus_.empty()) return;
    open_ = 0;
    hovered_ = menus_[0].items.empty() ? -1 : 0;
}

void MenuStrip::close() {
    open_ = -1;
    hovered_ = -1;
}

// At scale 2 a label 48 pixels wide takes 48 + 2 * 8 = 64. An index equal to the number of titles
// gives an empty rectangle at the end of the row, so its x is the width of all titles.
StripRect MenuStrip::titleRect(int menu) const {
    const int padding = 4 * scale_;
    int x = 0;
    for (int i = 0; i < menu && i < static_cast<int>(menus_.size()); ++i)
        x += plainTextWidth(shownLabel(menus_[i]), scale_) + 2 * padding;
    if (menu < 0 || menu >= static_cast<int>(menus_.size())) return {x, 0, 0, rowHeight_};
    return {x, 0, plainTextWidth(shownLabel(menus_[menu]), scale_) + 2 * padding, rowHeight_};
}

int MenuStrip::dropdownWidth() const {
    if (open_ < 0) return 0;
    int widest = 0;
    for (const MenuEntry& item : menus_[open_].items) widest = std::max(widest, plainTextWidth(shownLabel(item), scale_));
    // Room for the check mark on the left and a margin on the right.
    return widest + 16 * scale_;
}

// Row 0 holds the titles, so with rows of 20 pixels item 2 covers y 60 to 79.
StripRect MenuStrip::itemRect(int item) const {
    const StripRect title = titleRect(open_);
    return {title.x, rowHeight_ * (item + 1), dropdownWidth(), rowHeight_};
}

int MenuStrip::titleAt(int x, int y) const {
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i)
        if (titleRect(i).contains(x, y)) return i;
    return -1;
}

int MenuStrip::itemAt(int x, int y) const {
    if (open_ < 0) return -1;
    for (int i = 0; i < static_cast<int>(menus_[open_].items.size()); ++i)
        if (itemRect(i).contains(x, y)) return i;
    return -1;
}

// ITEM -1 stands for the title itself, a menu without items that acts as a command. The entry
// refers into menus_, which close() leaves alone, so its id can still be read after it.
MenuStrip::Outcome MenuStrip::choose(int menu, int item) {
    const MenuEntry& entry = item < 0 ? menus_[menu] : menus_[menu].items[item];
    close();
    return {true, true, entry.id};
}

MenuStrip::Outcome MenuStrip::pointerMoved(int x, int y) {
    if (open_ < 0) return {y < rowHeight_ && titleAt(x, y) >= 0};
    const int title = titleAt(x, y);
    if (title >= 0 && title != open_) {
        open_ = title;
        hovered_ = -1;
    }
    // Over the open title the highlight stays as it was; off both titles and items it goes out.
    hovered_ = itemAt(x, y) >= 0 ? itemAt(x, y) : (title >= 0 ? hovered_ : -1);
    return {true};
}

MenuStrip::Outcome MenuStrip::pointerPressed(int x, int y) {
    const int title = titleAt(x, y);
    if (title >= 0) {
        if (menus_[title].items.empty()) return {true};  // a command title acts on release
        if (open_ == title) close();
        else open_ = title, hovered_ = -1;
        return {true};
    }
    if (open_ < 0) return {};
    // A press outside the open menu closes it and goes nowhere else.
    if (itemAt(x, y) < 0) close();
    return {true};
}

MenuStrip::Outcome MenuStrip::pointerReleased(int x, int y) {
    const int title = titleAt(x, y);
    // The press has already opened or closed a menu with items, so its release is only swallowed.
    if (title >= 0) return menus_[title].items.empty() ? choose(title, -1) : Outcome{true};
    if (open_ < 0) return {};
    const int item = itemAt(x, y);
    if (item >= 0) return choose(open_, item);
    return {true};
}

MenuStrip::Outcome MenuStrip::key(Key key) {
    if (open_ < 0) return {};
    const int menuCount = static_cast<int>(menus_.size());
    const int itemCount = static_cast<int>(menus_[open_].items.size());
    switch (key) {
        case Key::Left:
        case Key::Right:
            // Adding menuCount - 1 steps back without a negative remainder: of 4 menus, Left from
            // 0 gives (0 + 3) % 4 = 3.
            open_ = (open_ + (key == Key::Left ? menuCount - 1 : 1)) % menuCount;
            hovered_ = menus_[open_].items.empty() ? -1 : 0;
            break;
        case Key::Up:
        case Key::Down:
            // With nothing highlighted the count starts from item 0: of three items, Down lights
            // item 1 and Up item 2.
            if (itemCount > 0) hovered_ = (std::max(hovered_, 0) + (key == Key::Up ? itemCount - 1 : 1)) % itemCount;
            break;
        case Key::Return:
            if (itemCount == 0) return choose(open_, -1);
            if (hovered_ >= 0) return choose(open_, hovered_);
            break;
        case Key::Escape:
        case Key::Alt:
        case Key::F10: close(); break;
        default: break;
    }
    return {true};
}

void MenuStrip::paint(const StripPainter& painter, int outputWidth) const {
    const int textTop = (rowHeight_ - kPlainGlyphHeight * scale_) / 2;
    const int padding = 4 * scale_;
    painter.fill({0, 0, outputWidth, rowHeight_}, kStripColour);
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
        const StripRect r = titleRect(i);
        const bool lit = i == open_;
        if (lit) painter.fill(r, kHighlightColour);
        painter.text(shownLabel(menus_[i]), r.x + padding, textTop, scale_, lit ? kHighlightTextColour : kTextColour);
    }
    if (open_ < 0 || menus_[open_].items.empty()) return;
    const auto& items = menus_[open_].items;
    const StripRect first = itemRect(0);
    // The border is a larger rectangle painted first; the rows then cover all but its one-pixel
    // rim.
    painter.fill({first.x - 1, first.y - 1, first.width + 2, rowHeight_ * static_cast<int>(items.size()) + 2},
                 kBorderColour);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const StripRect r = itemRect(i);
        const bool lit = i == hovered_;
        const std::uint32_t ink = lit ? kHighlightTextColour : kTextColour;
        painter.fill(r, lit ? kHighlightColour : kStripColour);
        if (items[i].checked) painter.fill({r.x + 3 * scale_, r.y + rowHeight_ / 2 - scale_, 3 * scale_, 3 * scale_}, ink);
        painter.text(shownLabel(items[i]), r.x + 10 * scale_, r.y + textTop, scale_, ink);
    }
}

}  // namespace platform
