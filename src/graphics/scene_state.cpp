/*
 * Puts the scene's state back to its defaults at two depths. A new run resets the settings and
 * layout and then calls the new-game reset, which clears only what is on the screen.
 */
#include "graphics/scene_state.h"

void SceneState::resetPerRun(int screenWidth, int screenHeight) {
    SceneLayers keptLayers = std::move(layers);
    placement = {};
    centres = {screenWidth / 4, screenWidth / 2, 3 * screenWidth / 4};
    baseLine = screenHeight;
    humanz = 499;
    keepStanding = windowBack = modeSaya = composingMenu = false;
    windowChips.clear();
    effects = {};
    effects[0].type = 0;
    effects[1].type = 1;
    windowEffect = {1, 0, {}};
    effectSpeed = 0;
    effectSkip = true;
    effectBlank = 30;
    effectCut = false;
    effectRunning = false;
    inDisplayStep = false;
    resetPerGame();
    layers = std::move(keptLayers);
}

void SceneState::resetPerGame() {
    backgroundName.clear();
    for (StandingPicture& picture : standing) {
        picture.remove();
        picture.x = picture.y = 0;
    }
    humanOrder.clear();
    // Low above high is an empty range, so spriteHidden is false for every number.
    hiddenLow = 9999;
    hiddenHigh = -9999;
    allSpritesHidden = allLsp2Hidden = false;
    monochrome = false;
    monoRed = monoGreen = monoBlue = 0;
    negative = 0;
    dirty.clear();
}
