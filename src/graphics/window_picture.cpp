/*
 * Keeps a copy of the frame on show and hands frames to the platform. showInWindow() lets a movie
 * hook overlay the new image, copies the result into the stored picture and presents that copy.
 * presentWindowPicture() presents the stored picture again, with the hook applied, and
 * windowPicture() gives callers access to it for reading or drawing.
 */
#include "graphics/window_picture.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "platform/platform.h"

namespace {

// A movie playing lays its picture over every frame shown.
platform::FrameView overlaid(EngineState& s, const DibImage& image) {
    // The view borrows the image's pixels, so it is valid while the image lives and keeps its
    // buffer.
    platform::FrameView view{image.bits.data(), image.width, image.height, image.stride};
    if (s.hooks.overlayMovie) s.hooks.overlayMovie(s, view);
    return view;
}

}  // namespace

// Recreated when size or depth differ; otherwise the earlier contents stay.
DibImage& windowPicture(EngineState& s) {
    DibImage& picture = s.drawing.windowPicture;
    const int width = s.script.screenWidth, height = s.script.screenHeight;
    if (picture.width != width || picture.height != height || picture.bitCount != 24)
        picture.create(width, height, 24);
    return picture;
}

void showInWindow(EngineState& s, const DibImage& image) {
    if (!s.platform || !image.hasImage() || image.bitCount != 24) return;
    const platform::FrameView view = overlaid(s, image);
    DibImage& picture = s.drawing.windowPicture;
    // The size is taken from the view, not from the image, because the hook has run in between.
    if (picture.width != view.width || picture.height != view.height || picture.bitCount != 24)
        picture.create(view.width, view.height, 24);
    if (!picture.hasImage()) return;
    // The two strides may differ, so rows are copied one by one and by the shorter stride, which
    // stays inside both buffers.
    const size_t rowBytes = std::min(static_cast<size_t>(picture.stride), static_cast<size_t>(view.stride));
    for (int y = 0; y < view.height; ++y)
        std::memcpy(picture.bits.data() + static_cast<size_t>(y) * picture.stride,
                    view.pixels + static_cast<size_t>(y) * view.stride, rowBytes);
    s.platform->present({picture.bits.data(), picture.width, picture.height, picture.stride});
}

void presentWindowPicture(EngineState& s) {
    const DibImage& picture = s.drawing.windowPicture;
    if (!s.platform || !picture.hasImage()) return;
    s.platform->present(overlaid(s, picture));
}
