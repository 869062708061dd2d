// The questions and slot lists the right-click menu draws on the game
// screen: YesNoInWindow and SlotListInWindow.
#pragma once

#include <string>
#include <string_view>

struct EngineState;
class MenuScreen;

// QUESTION (Shift-JIS) with "はい" and "いいえ": 1 yes, 0 no, -1 cancelled
// (the right button, Escape, or a request that ended the wait).
int yesNoInWindow(EngineState& s, MenuScreen& screen, std::string_view question);

// The save or load slots: the 0-based slot chosen and its line, or -1.
struct SlotChoice {
    int slot = -1;
    std::string description;  // Shift-JIS
};
SlotChoice slotListInWindow(EngineState& s, MenuScreen& screen, bool save);

// The line of slot SLOT (0-based) in a list of COUNT slots; EXISTS tells
// whether its file is there.
std::string slotLine(const EngineState& s, int slot, int count);

// Plays menu voice INDEX, when one is set.
void playMenuVoice(EngineState& s, int index);
