// Direct drawing into DisplaySurface, beside the layered composition: what
// is drawn here stays on screen until the next effect copies the scene over
// it, and is shown by `draw`.  Shared by the drawing commands and the
// drawing exports of plug-ins.
//
// Sprites outside the table or without a picture draw nothing.
#pragma once

#include <cstdint>

struct EngineState;
class Surface;
struct DibImage;

void drawClear(EngineState& s);
void drawFill(EngineState& s, std::uint32_t colorRef);
// BackgroundSurface over the whole of DisplaySurface.
void drawBackground(EngineState& s);
// The background in copy mode, one cell, alpha 255, scaled and rotated
// about (x, y).
void drawBackgroundTransformed(EngineState& s, int x, int y, int scaleX, int scaleY, int rotation);

// The cell (limited to the sprite's cells) and the alpha (0..255) are
// stored in lsp sprite N, which is then drawn at (x, y) into TARGET.
void drawSpriteAt(EngineState& s, int n, int cell, int alpha, int x, int y, Surface& target);
// The same, scaled and rotated about (x, y) into DisplaySurface, blend 0.
void drawSpriteTransformed(EngineState& s, int n, int cell, int alpha, int x, int y, int scaleX, int scaleY,
                           int rotation);

// `drawsp3`: the sprite, as picture and mask side by side (mode 1, which it
// keeps), mapped through the 2 x 2 matrix (a, b, c, d) in thousandths about
// its centre placed at (x, y).
struct Matrix2 {
    int a = 1000, b = 0, c = 0, d = 1000;
};
void drawSpriteMatrix(EngineState& s, int n, int cell, int alpha, int x, int y, const Matrix2& m);
// The same over any sprite Surface (the sprite's own mode is not touched).
void drawMaskedMatrix(const Surface& sprite, Surface& target, int x, int y, const Matrix2& m);

// The text window's background and text layer into DisplaySurface over the
// window rectangle clamped to the screen.
void drawTextIntoDisplay(EngineState& s);

// Shows DisplaySurface in the window.
void presentDirectDrawing(EngineState& s);

// The window picture copied into DisplaySurface (`ofscpy`), and then into
// the background (`bgcpy`).
void copyWindowIntoDisplay(EngineState& s);
void copyWindowIntoBackground(EngineState& s);
