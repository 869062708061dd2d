// Text sprites (`strsp`, `logsp`, `logsp2` and their hidden forms): a text
// typeset on a grid of columns and rows like the text window, one mode-1
// cell (text and mask) per colour, under the tag "bklg".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct EngineState;
class Surface;

struct TextSpriteLayout {
    int columns = 0, rows = 0;
    int fontWidth = 0, fontHeight = 0;
    int pitchX = 0, pitchY = 0;
    bool bold = false, shadow = false;
};

// The block one colour takes: the grid, the glyph overhang when the pitch is
// smaller than the glyph, the shadow and 2 more pixels each way.
struct TextBlockSize {
    std::int64_t width = 0, height = 0;
};
TextBlockSize textBlockSize(const EngineState& s, const TextSpriteLayout& layout);

// The text split into the lines of the grid: COLUMNS two-byte units a line
// (blanks and tabs take no cell), at most ROWS lines.
std::vector<std::string> textSpriteLines(std::string_view text, int columns, int rows);

// Makes SURFACE the text sprite; COLOURS are 0xRRGGBB (none: white).  A
// size without pixels or beyond the picture limits leaves it empty.
void makeTextSprite(EngineState& s, Surface& surface, std::string_view text, const TextSpriteLayout& layout,
                    std::vector<std::uint32_t> colours);

void cmdStrsp(EngineState& s);
void cmdStrsph(EngineState& s);
void cmdLogsp(EngineState& s);
void cmdLogsph(EngineState& s);
void cmdLogsp2(EngineState& s);
void cmdLogsph2(EngineState& s);
