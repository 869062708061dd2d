// The game screen as the right-click menu, the in-window question and the
// slot list draw on it: while a MenuScreen lives, the page's text layer is
// put aside, the whole screen is the text window (multiplied by the menu
// colour) and its cells use the menu font.  Ending it puts the page back
// exactly as it was and shows it again.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text_window.h"

struct EngineState;

class MenuScreen {
public:
    explicit MenuScreen(EngineState& s);
    ~MenuScreen();
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    // Clears the text layer (the page's, or what the menus drew) and shows
    // the multiplied scene; nothing shows on the screen before it.
    void clear();
    // TEXT on one line from pixel (X, Y), both at least 1.
    void draw(std::string_view text, int x, int y, std::uint32_t colour);
    // Gives the page back now (a load or reset keeps nothing to restore).
    void release(bool restore = true);

private:
    EngineState& s_;
    bool active_ = true;
    TextWindowSettings settings_;
    bool shown_, displayed_;
    std::vector<std::uint8_t> coverage_;
    std::vector<std::uint8_t> layer_;
    ClipRect drawnBox_;
};

// The pixel column where a centred menu text of BYTES bytes starts.
int menuTextLeft(const EngineState& s, int bytes);
