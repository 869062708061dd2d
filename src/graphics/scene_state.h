// What the screen is composed from, besides the sprites: the background, the
// three standing pictures, the layer settings, the colour filters and the
// dirty rectangle; and the settings of the effect engine that shows it.
//
// The layers that other parts own (sprites, bars and numbers, the text
// window) are drawn through the seams in SceneLayers, which those parts fill
// in at start-up; an empty seam draws nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/dirty_rect.h"
#include "graphics/surface.h"

struct EngineState;

enum StandingSlot { kStandingLeft = 0, kStandingCentre = 1, kStandingRight = 2 };
constexpr int kStandingCount = 3;
constexpr size_t kMaxStandingTagBytes = 255;
constexpr int kSpriteCount = 1000;
constexpr int kEffectNumbers = 256;
constexpr size_t kMaxWindowChips = 1000;

struct StandingPicture {
    Surface surface;
    std::string tag;  // empty: no picture
    int x = 0, y = 0;

    void remove() {
        surface.reset();
        tag.clear();
    }
};

// `bgalia`: with x = -1 the background fills the screen.
struct BackgroundPlacement {
    int x = -1, y = 0, width = 0, height = 0;
    bool on() const { return x != -1; }
};

// An effect: a built-in type number (-1 undefined), its duration in ms and
// its mask picture (types 15 and 18) or plug-in path (type 99).
struct EffectSpec {
    int type = -1;
    int duration = 0;
    std::string mask;
};

// The seams to the layers of other parts.  CLIP is inclusive and inside the
// screen; everything draws into SCENE.
struct SceneLayers {
    // Draws lsp sprite N if it has a tag and is visible (a layer plug-in
    // sprite through its layer; such layers may ask to be left out while
    // `inDisplayStep` is set).
    std::function<void(EngineState&, int n, Surface& scene, const ClipRect& clip)> drawSprite;
    // Sprite N has a tag, is visible, is drawable (8 or 24 bits), is drawn
    // fully opaque in copy mode and covers the whole screen.
    std::function<bool(EngineState&, int n)> spriteCoversScreen;
    // The lsp2 sprites, 255 down to 0.
    std::function<void(EngineState&, Surface& scene, const ClipRect& clip)> drawTransformedSprites;
    // `bar` then `prnum`.
    std::function<void(EngineState&, Surface& scene, const ClipRect& clip)> drawBarsAndNumbers;
    // The text window background and the text layer, while the window is shown.
    std::function<void(EngineState&, Surface& scene, const ClipRect& clip)> drawTextWindow;
    // EraseTextWindow before `bg`; before `ld` and `cl` with STANDING set
    // (the text part skips it when `erasetextwindow` is 2).
    std::function<void(EngineState&, bool standing)> eraseTextWindow;
    // Ctrl is held (effects are then sped up like in skip mode).
    std::function<bool(const EngineState&)> ctrlHeld;
};

struct SceneState {
    // Background.
    std::string backgroundName;  // `getbgname`
    BackgroundPlacement placement;

    // Standing pictures and their layout.
    std::array<StandingPicture, kStandingCount> standing;
    std::array<int, kStandingCount> centres{160, 320, 480};  // `humanpos`
    int baseLine = 480;                                      // `underline`
    int humanz = 499;
    std::string humanOrder;  // up to three of l, c, r; empty: l, c, r

    // Sprite visibility in composition (the sprite commands set these).
    int hiddenLow = 9999, hiddenHigh = -9999;  // `sphide`
    bool allSpritesHidden = false;             // `allsphide`
    bool allLsp2Hidden = false;                // `allsp2hide`

    bool keepStanding = false;     // `noteraseman`
    bool windowBack = false;       // `windowback`
    bool modeSaya = false;         // `mode_saya`
    bool composingMenu = false;    // the right-click menu screen is being composed
    std::vector<int> windowChips;  // `windowchip`

    // Filters.
    bool monochrome = false;
    std::uint8_t monoRed = 0, monoGreen = 0, monoBlue = 0;
    int negative = 0;  // `nega`: 0 off, 1 before monochrome, 2 after

    DirtyRect dirty;
    bool inDisplayStep = false;

    // Effect engine settings.
    std::array<EffectSpec, kEffectNumbers> effects;
    EffectSpec windowEffect{1, 0, {}};
    int effectSpeed = 0;  // 0 normal, 1 halved, 2 instant
    bool effectSkip = true;
    int effectBlank = 30;
    bool effectCut = false;
    bool effectRunning = false;

    SceneLayers layers;

    SceneState() { resetPerRun(640, 480); }

    bool spriteHidden(int n) const { return n >= hiddenLow && n <= hiddenHigh; }

    // Definition-block settings and the layout for a new run at this screen size.
    void resetPerRun(int screenWidth, int screenHeight);
    // The screen of a new game: no background, no standing pictures, no filters.
    void resetPerGame();
};
