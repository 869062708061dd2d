#include "graphics/window_picture.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "platform/platform.h"

DibImage& windowPicture(EngineState& s) {
    DibImage& picture = s.drawing.windowPicture;
    const int width = s.script.screenWidth, height = s.script.screenHeight;
    if (picture.width != width || picture.height != height || picture.bitCount != 24)
        picture.create(width, height, 24);
    return picture;
}

void showInWindow(EngineState& s, const DibImage& image) {
    if (!image.hasImage() || image.bitCount != 24) return;
    DibImage& picture = s.drawing.windowPicture;
    if (picture.width != image.width || picture.height != image.height || picture.bitCount != 24)
        picture.create(image.width, image.height, 24);
    if (picture.hasImage()) std::copy(image.bits.begin(), image.bits.end(), picture.bits.begin());
    presentWindowPicture(s);
}

void presentWindowPicture(EngineState& s) {
    const DibImage& picture = s.drawing.windowPicture;
    if (!s.platform || !picture.hasImage()) return;
    s.platform->present({picture.bits.data(), picture.width, picture.height, picture.stride});
}
