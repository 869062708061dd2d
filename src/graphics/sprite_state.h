// The two sprite tables: the 1000 `lsp` sprites drawn with their cell,
// transparency and alpha, and the 256 `lsp2` sprites drawn scaled, rotated
// and blended; plus the `spfont` settings of text sprites and text images.
//
// The visibility settings that composition reads (the `sphide` range and the
// hide-all flags) live in SceneState beside the other layer settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/draw_cell.h"
#include "graphics/surface.h"

constexpr int kLspCount = 1000;
constexpr int kLsp2Count = 256;
constexpr size_t kMaxSpriteTagBytes = 255;
constexpr int kClearedSpritePosition = -1000;  // `csp -1`, `csp2 -1`
constexpr const char* kTextSpriteTag = "bklg";

// Saved per sprite with a tag: tag, x, y, visible, surface.alpha, surface.cell.
struct SpriteSlot {
    std::string tag;  // empty: no sprite
    Surface surface;
    std::int32_t visible = 0;
    std::int32_t x = 0, y = 0;

    bool hasTag() const { return !tag.empty(); }
    bool shown() const { return hasTag() && visible != 0; }
    // A tag "*n" names a layer plug-in; its area is the whole screen.
    bool isLayer() const;
};

enum class Lsp2Blend : std::int32_t { Normal = 0, Additive = 1, Subtractive = 2 };

// Saved per sprite: tag, x, y, scaleX, scaleY, rotation, visible,
// surface.alpha, blendMode.
struct Lsp2Slot {
    std::int32_t x = 0, y = 0;  // the centre on the screen
    std::int32_t scaleX = 0, scaleY = 0;
    std::int32_t rotation = 0;  // degrees, counter-clockwise on the screen
    std::string tag;
    std::int32_t visible = 0;
    std::int32_t blendMode = 0;
    Surface surface;

    bool hasTag() const { return !tag.empty(); }
    bool shown() const { return hasTag() && visible != 0; }
};

// `spfont`: when set, text sprites and text images use this face and these
// glyph settings instead of the text window's.  Saved.
struct SpriteFontSettings {
    bool set = false;
    std::string face;
    std::int32_t width = -1, height = 0, pitchX = 0, pitchY = 0;
    bool bold = false, shadow = false;
};

struct SpriteTable {
    std::vector<SpriteSlot> sprites = std::vector<SpriteSlot>(kLspCount);
    std::vector<Lsp2Slot> transformed = std::vector<Lsp2Slot>(kLsp2Count);
    SpriteFontSettings font;

    // The sprites the animation step looks at (a tag and more than one cell,
    // or a layer), rebuilt after spritesChanged(): the step then costs what
    // the animated sprites cost, not what the whole table does.
    std::vector<int> animationCandidates;
    bool candidatesStale = true;

    // Whoever gives a sprite a new picture or takes it away calls this.
    void spritesChanged() { candidatesStale = true; }
    const std::vector<int>& candidates();

    void resetPerGame();
};

// The area a command adds to DirtyRect for a sprite (inclusive corners):
// its cell plus one pixel right and down.  Layer sprites take the screen.
ClipRect lspArea(const SpriteSlot& slot, ScreenSize screen);
// The square around the centre with half-side
// trunc(sqrt((H * scaleY / 100)^2 + (cellW * scaleX / 100)^2) + 1) / 2.
ClipRect lsp2Area(const Lsp2Slot& slot);

// A rotation brought back towards 0..359 by one subtraction or addition of
// 360 (450 gives 90, -400 gives -40).
int normalisedRotation(int rotation);
