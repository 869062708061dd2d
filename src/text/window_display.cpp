#include "text/window_display.h"

#include "engine/engine_state.h"
#include "platform/platform.h"

void presentDisplay(EngineState& s) {
    const DibImage& image = s.surfaces.display.image;
    if (!s.platform || !image.hasImage() || image.bitCount != 24) return;
    s.platform->present({image.bits.data(), image.width, image.height, image.stride});
}

void installWindowHooks(EngineState& s) {
    s.hooks.createScreen = [](EngineState& state) {
        state.surfaces.createAtScreenSize(state.script.screenWidth, state.script.screenHeight);
    };
    s.hooks.afterDefinitionBlock = [](EngineState& state) { presentDisplay(state); };
}
