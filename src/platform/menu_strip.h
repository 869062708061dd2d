// The window's menu strip, drawn by the program itself: the row of menu
// titles, the open menu below its title, pointer and keyboard navigation.
// Works in output pixels and knows nothing of SDL; the window draws what
// paint() describes and sends the commands it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct StripRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct StripPainter {
    std::function<void(const StripRect&, std::uint32_t rgb)> fill;
    std::function<void(std::string_view text, int x, int y, int scale, std::uint32_t rgb)> text;
};

class MenuStrip {
public:
    // What an input did: whether the strip took it, and the menu command
    // chosen, if one was (font items have ids from 0 up).
    struct Outcome {
        bool taken = false;
        bool chosen = false;
        int command = 0;
    };

    void setMenus(std::vector<MenuEntry> menus);
    // ROWHEIGHT is the strip's height in output pixels; text is drawn at
    // SCALE output pixels per font pixel.
    void setMetrics(int rowHeight, int scale);
    int height() const { return rowHeight_; }
    int menuCount() const { return static_cast<int>(menus_.size()); }

    bool isOpen() const { return open_ >= 0; }
    void openFirst();
    void close();

    Outcome pointerMoved(int x, int y);
    Outcome pointerPressed(int x, int y);
    Outcome pointerReleased(int x, int y);
    // Keys while a menu is open (arrows, Return, Escape).
    Outcome key(Key key);

    void paint(const StripPainter& painter, int outputWidth) const;

    StripRect titleRect(int menu) const;
    StripRect itemRect(int item) const;  // of the open menu

private:
    int titleAt(int x, int y) const;
    int itemAt(int x, int y) const;
    int dropdownWidth() const;
    Outcome choose(int menu, int item);
    static std::string_view shownLabel(const MenuEntry& entry);

    std::vector<MenuEntry> menus_;
    int rowHeight_ = 20;
    int scale_ = 2;
    int open_ = -1;     // the open menu, -1 when closed
    int hovered_ = -1;  // the highlighted item of the open menu
};

}  // namespace platform
