// String images: text drawn into a Surface of its own, for the text images
// of the :s image tag and for sprite strings.
#pragma once

#include <cstdint>
#include <string_view>

struct EngineState;
class Surface;
struct TextImageRequest;

enum class StringImageMode : int { Smooth = 0, Plain = 1, Outlined = 2, FontDll = 3 };

struct StringImageStyle {
    int cellWidth = 26, cellHeight = 26, pitchX = 26;
    bool bold = true, shadow = true;
    bool shadowOffsetSet = false;
    int shadowDX = 0, shadowDY = 0;
    StringImageMode mode = StringImageMode::Smooth;
};

// Draws TEXT (Shift-JIS, two bytes a cell; spaces and tabs are skipped
// without advancing) into the columns LEFT .. LEFT + WIDTH - 1 of TARGET,
// stopping at their end, with the cells' tops at row TOP.  COLOUR is
// 0xRRGGBB; -1 fills the columns white and draws in black (the mask of a
// text image).
void renderStringImage(Surface& target, int left, int width, std::string_view text, std::int32_t colour,
                       const StringImageStyle& style, std::string_view face, int top = 0);

// The :s text image: one cell per colour, each the coloured text on black
// followed by its mask.
void renderTextImageCells(EngineState& s, Surface& surface, const TextImageRequest& request);
