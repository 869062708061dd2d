// Where the game screen goes inside the window: scaled to fit below the menu
// strip, keeping its aspect ratio, with black bars; a whole multiple when
// one fits, so that pixels stay sharp.  Pure arithmetic, shared by drawing
// and by the mapping of pointer positions back to screen pixels.
#pragma once

namespace platform {

struct ScreenPlacement {
    int x = 0, y = 0, width = 0, height = 0;  // in output pixels
    bool wholeMultiple = false;
};

// OUTPUT is the drawable area in pixels; the top TOPMARGIN pixels belong to
// the menu strip.
ScreenPlacement placeScreen(int outputWidth, int outputHeight, int topMargin, int screenWidth, int screenHeight);

struct ScreenPoint {
    int x = 0, y = 0;
};

// An output pixel as a screen pixel; points in the bars fall outside
// 0..screen size.
ScreenPoint outputToScreen(const ScreenPlacement& placement, int screenWidth, int screenHeight, int outputX,
                           int outputY);
// The first output pixel of screen pixel X, Y (it maps back to X, Y).
ScreenPoint screenToOutput(const ScreenPlacement& placement, int screenWidth, int screenHeight, int x, int y);

}  // namespace platform
