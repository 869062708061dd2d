/*
 * Fits the game screen into the drawable area and converts points between the two. Both
 * conversions need the placement together with the screen size it was made for. One rounds down
 * and the other up, so a screen pixel survives the round trip as long as the picture is not
 * smaller than the screen.
 */
#include "platform/screen_layout.h"

#include <algorithm>

namespace platform {
namespace {

// Rounds toward minus infinity, so that bars left of or above the picture
// map to negative screen positions.
int floorDiv(long long a, long long b) {
    long long q = a / b;
    // Division drops the fraction toward zero: -1 / 2 gives 0, and one is taken off to reach -1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int>(q);
}

// Rounds up: the first output pixel of a screen pixel maps back to it.
int ceilDiv(long long a, long long b) { return -floorDiv(-a, b); }

}  // namespace

ScreenPlacement placeScreen(int outputWidth, int outputHeight, int topMargin, int screenWidth, int screenHeight) {
    ScreenPlacement p;
    const int areaWidth = std::max(outputWidth, 1);
    const int areaHeight = std::max(outputHeight - topMargin, 1);
    if (screenWidth <= 0 || screenHeight <= 0) return p;
    const int whole = std::min(areaWidth / screenWidth, areaHeight / screenHeight);
    // The multiple must fill one side exactly. For a 640 x 480 screen an area of 1280 x 1000 gives
    // 2 and bars above and below; 1300 x 970 also gives 2, but 1280 and 960 fill neither side, so
    // the picture is scaled to fit.
    if (whole >= 1 && (whole * screenWidth == areaWidth || whole * screenHeight == areaHeight)) {
        p.width = whole * screenWidth;
        p.height = whole * screenHeight;
        p.wholeMultiple = true;
    } else if (static_cast<long long>(areaWidth) * screenHeight <= static_cast<long long>(areaHeight) * screenWidth) {
        p.width = areaWidth;
        p.height = static_cast<int>(static_cast<long long>(areaWidth) * screenHeight / screenWidth);
    } else {
        p.height = areaHeight;
        p.width = static_cast<int>(static_cast<long long>(areaHeight) * screenWidth / screenHeight);
    }
    p.width = std::max(p.width, 1);
    p.height = std::max(p.height, 1);
    p.x = (areaWidth - p.width) / 2;
    p.y = topMargin + (areaHeight - p.height) / 2;
    return p;
}

ScreenPoint outputToScreen(const ScreenPlacement& p, int screenWidth, int screenHeight, int outputX, int outputY) {
    if (p.width <= 0 || p.height <= 0) return {outputX, outputY};
    return {floorDiv(static_cast<long long>(outputX - p.x) * screenWidth, p.width),
            floorDiv(static_cast<long long>(outputY - p.y) * screenHeight, p.height)};
}

ScreenPoint screenToOutput(const ScreenPlacement& p, int screenWidth, int screenHeight, int x, int y) {
    if (screenWidth <= 0 || screenHeight <= 0) return {x, y};
    return {p.x + ceilDiv(static_cast<long long>(x) * p.width, screenWidth),
            p.y + ceilDiv(static_cast<long long>(y) * p.height, screenHeight)};
}

}  // namespace platform
