// The text flow's state: where the next character goes, the speeds, the
// click waits and their cursors, skip and auto modes, the read-text record
// and the text buttons of the page.  The statement loop and the control flow
// read and reset the first members.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"

struct ClickCursor {
    std::string tag;
    bool relative = true;  // placed at the next cell, else at (dx, dy) of the screen
    int dx = 0, dy = 0;
    Surface image;
    bool loaded = false;
};

struct TextButton {
    int number = 0;
    int left = 0, top = 0, right = 0;  // right: the last pixel of the last cell
    int endTop = 0;                    // the top of the line it ended on
    std::string text;
    std::string extra;  // `textexbtn`
};

struct TextFlowState {
    int column = 0;
    int line = 0;
    int charsPerRow = 23;
    int rowCount = 16;
    int clickStrLines = 0;
    bool deferredNewPage = false;  // `texec2`
    bool skipMode = false;
    std::vector<std::uint8_t> readBits;  // one bit per script byte; empty: no record
    // The menu's page-at-a-time click mode ('@' does not wait); a setting of
    // the player, kept by game resets and new runs.
    bool pageAtATime = false;

    // Per game.
    int speedIndex = 1;
    bool instantPage = false;
    bool autoMode = false;
    bool autoClick = false;
    int autoClickTime = 0;
    int lastTextCharacters = 0;  // of the last text, for a per-character auto time
    std::array<ClickCursor, 2> cursors;
    std::vector<TextButton> textButtons;
    int nextTextButton = -2000;  // -2000: textButtonStart is used
    int textButtonStart = 1;

    // Per run: settings of the definition block.
    std::array<int, 3> speedTable{40, 10, 0};
    bool speedFromMenuDialog = false;
    bool clickSkipsPage = false;
    std::string clickStr;
    std::array<std::string, 2> clickVoices;
    int autoModeTime = 1000;
    int textSpeedMin = 0, textSpeedMax = 100;
    int autoModeMin = 0, autoModeMax = 0;
    bool kanadeMode = false;

    bool isRead(int offset) const {
        size_t byte = static_cast<size_t>(offset) / 8;
        return byte < readBits.size() && (readBits[byte] & (1u << (offset % 8)));
    }
    void markRead(int offset) {
        size_t byte = static_cast<size_t>(offset) / 8;
        if (byte < readBits.size()) readBits[byte] |= static_cast<std::uint8_t>(1u << (offset % 8));
    }

    void resetPerGame();
    void resetPerRun();
};

// The speed in ms per character that a text speed setting means (-1: the menu's).
int effectiveTextSpeed(const TextFlowState& flow, int textSpeed);
