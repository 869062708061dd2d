/*
 * Puts the text flow back to its starting values and turns a speed setting into milliseconds. A
 * game reset clears the position, modes, cursors and buttons, while a new run restores the
 * script's settings. Neither touches the read-text record or the player's page-at-a-time mode.
 */
#include "text/text_flow_state.h"

namespace {

constexpr const char* kDefaultCursorTags[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};

}  // namespace

void TextFlowState::resetPerGame() {
    column = 0;
    line = 0;
    deferredNewPage = false;
    skipMode = false;
    speedIndex = 1;
    instantPage = false;
    autoMode = false;
    autoClick = false;
    autoClickTime = 0;
    lastTextCharacters = 0;
    for (int i = 0; i < 2; ++i) {
        cursors[i] = ClickCursor{};
        cursors[i].tag = kDefaultCursorTags[i];
    }
    textButtons.clear();
    nextTextButton = -2000;
    textButtonStart = 1;
}

void TextFlowState::resetPerRun() {
    // The defaults are taken from the member initialisers, so a changed default there needs no
    // change here.
    const TextFlowState defaults;
    clickStrLines = 0;
    speedTable = defaults.speedTable;
    speedFromMenuDialog = false;
    clickSkipsPage = false;
    clickStr.clear();
    clickVoices = {};
    autoModeTime = defaults.autoModeTime;
    textSpeedMin = defaults.textSpeedMin;
    textSpeedMax = defaults.textSpeedMax;
    autoModeMin = defaults.autoModeMin;
    autoModeMax = defaults.autoModeMax;
    kanadeMode = false;
}

int effectiveTextSpeed(const TextFlowState& flow, int textSpeed) {
    if (textSpeed != -1) return textSpeed;
    // An index outside the table falls back to the middle speed.
    const int index = flow.speedIndex >= 0 && flow.speedIndex < 3 ? flow.speedIndex : 1;
    return flow.speedTable[index];
}
