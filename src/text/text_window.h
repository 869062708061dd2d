// The text window: its settings (TextWindowSettings, set by `setwindow`), the
// typeface, colour and ruby state, the text layer with its coverage, and the
// operations that draw a glyph cell, break lines, clear the page and show
// or erase the window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/draw_cell.h"
#include "graphics/surface.h"
#include "text/kinsoku.h"

struct EngineState;

struct TextWindowSettings {
    int textLeft = 21, textTop = 16;
    int columns = 23, lines = 16;
    int fontWidth = 26, fontHeight = 26;
    int pitchX = 26, pitchY = 28;
    int textSpeed = 20;  // ms per character; -1: the menu's speed
    bool bold = true, shadow = true;
    std::int32_t windowColour = 0x999999;  // 0xRRGGBB multiply, or -1 for an image
    std::string windowImage;
    int windowLeft = 0, windowTop = 0, windowRight = 640, windowBottom = 480;  // inclusive
};

// A glyph cell drawn while skip mode skips the text: it reaches the display
// only when someone looks (a wait that waits, a composition), so pages that
// are cleared unseen cost nothing.
struct PendingCell {
    std::string face;
    std::string unit;
    int width = 0, height = 0;
    bool heavy = false, doubleDraw = false, vertical = false;
    int x = 0, y = 0;
    std::uint32_t colour = 0;
    bool shadow = false, shadowOffsetSet = false, rubyShadow = false;
    int shadowDX = 0, shadowDY = 0;
};

// How the text of the current page makes room for ruby.
enum class RubySpace : std::uint8_t { None, Always, ThisText };

struct TextWindowState {
    TextWindowSettings settings;
    Surface windowSurface;  // the window image, when windowColour is -1

    std::uint32_t textColour = 0xFFFFFF;
    std::array<std::uint32_t, 256> colourTable{};
    std::uint32_t linkColour = 0xFFFF00, linkColour2 = 0x88FFFF;
    std::string currentFace, nextFace;  // Shift-JIS
    bool vertical = false, verticalRequested = false;
    bool rubyOn = false, rubyOn2 = false;
    int rubyWidth = -1, rubyHeight = -1;
    std::string rubyFace;
    RubySpace rubySpace = RubySpace::None;
    bool brokeInText = false;  // an AutoBreak happened in the text being shown
    bool kinsokuOff = false;
    bool shadowOffsetSet = false;
    int shadowDX = 0, shadowDY = 0;
    int indent = 0;
    int textMode = 1;
    bool textHidden = false;
    int eraseSetting = 0;
    bool windowShown = false, windowDisplayed = false;
    int mojiType = 0;
    bool lookbackOpen = false;
    int lastCellX = -1, lastCellY = -1;  // the last drawn cell (`getcursorpos2`)
    // Pixels by which ruby has moved the cells of this line beyond the grid.
    int rubyShift = 0;

    // The text layer's coverage, one byte per screen pixel, and the box that
    // holds every covered pixel (so a clear touches only that).
    std::vector<std::uint8_t> coverage;
    int layerWidth = 0, layerHeight = 0;
    ClipRect drawnBox{0, 0, -1, -1};
    std::vector<PendingCell> pendingCells;

    // Settings only the definition block makes; they last for a run.
    std::string defaultFace;
    KinsokuLists kinsoku;
    std::string fontDll;

    void resetPerRun();
};

// The per-game defaults (the game reset); the screen size bounds the window.
void resetTextWindow(EngineState& s);

// Top-left pixel of the cell at (COLUMN, LINE), with the ruby space rule.
struct CellPosition {
    int x = 0, y = 0;
};
CellPosition cellPosition(const EngineState& s, int column, int line);
CellPosition nextCellPosition(const EngineState& s);
// The cell lies inside the screen and the window rectangle.
bool cellInsideWindow(const EngineState& s, CellPosition cell);

// Draws UNIT at the current cell into the display and the text layer; with
// PRESENT the window shows it at once.  Errors: the text mode, a cell
// outside the screen or the window.
void drawTextCell(EngineState& s, std::string_view unit, bool present);

// UNIT in COLOUR at CELL, on the display only (the lookback's pages).
void drawCellAt(EngineState& s, std::string_view unit, CellPosition cell, std::uint32_t colour);

// UNIT drawn again in COLOUR at CELL into the text layer (text buttons change
// colour so); the caller recomposes the area to show it.
void redrawCellAt(EngineState& s, std::string_view unit, CellPosition cell, std::uint32_t colour);

// UNIT of a choice, menu item or choice-text button in COLOUR at CELL: the
// cell's glyphs in the text layer are taken away first, then it is drawn
// as `mojitype` says (0 smoothed with the window's bold and shadow, 1
// plain, 2 plain with a black outline) and shown at once.
void drawChoiceCell(EngineState& s, std::string_view unit, CellPosition cell, std::uint32_t colour);

// The ruby over (horizontal) or right of (vertical) a base that starts at
// (X, Y) and is BASEWIDTH pixels long.
void drawRuby(EngineState& s, int x, int y, std::string_view ruby, int baseWidth, bool present);

// A new line: `br` and the end of a text (logged), and the line-breaking
// rule's break (logged only with an indent).
void lineFeed(EngineState& s);
void autoBreak(EngineState& s);

// The page is cleared: position, text buttons, instant page, text layer; the
// next face takes over; a displayed window is recomposed.
void clearText(EngineState& s);
void showTextWindow(EngineState& s);
// With FORCE the erase setting counts as 1.
void eraseTextWindow(EngineState& s, bool force = false);

// The window rectangle (inclusive), widened by GROW right and down.
ClipRect windowRect(const EngineState& s, int grow = 0);
// Recomposes RECT of the screen (scene, then the text window) and shows it.
void recomposeAndShow(EngineState& s, const ClipRect& rect);
// As recomposeAndShow, but brings RECT to the screen with the window effect
// (`windoweffect`).
void recomposeWithWindowEffect(EngineState& s, const ClipRect& rect);
// Draws the cells skip mode has held back.
void flushPendingCells(EngineState& s);
// Shows the display in the window, except while skip mode skips the text.
void presentText(EngineState& s);
// The text window's own layer over TARGET within RECT: the background
// (multiply colour or image), then the glyphs of the text layer.
void drawTextWindowLayer(EngineState& s, Surface& target, const ClipRect& rect);

// Fits a multiply colour or image name into the settings (`setwindow2`).
void setWindowBackground(EngineState& s, std::string_view colourOrImage, bool isColour, std::uint32_t colour);

void installTextWindowHooks(EngineState& s);
