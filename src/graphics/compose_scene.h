// ComposeScene: rebuilds SceneSurface inside a rectangle from the fixed
// stack of layers:
//
//   background, sprites 999..humanz+1, standing pictures, sprites humanz..0,
//   lsp2 sprites, filters, bars and numbers, text window
//
// and with `windowback`:
//
//   background, rear sprites, standing pictures, filters, lsp2 sprites,
//   text window, front sprites, bars and numbers.
//
// It touches neither DisplaySurface nor the window and leaves DirtyRect alone.
#pragma once

#include <optional>

#include "graphics/draw_cell.h"

struct EngineState;
struct SceneState;
class Surface;

ScreenSize screenSizeOf(const EngineState& s);

// R is inclusive (none: the whole screen); it is widened by one pixel to the
// right and the bottom and clipped to the screen.
void composeScene(EngineState& s, const std::optional<ClipRect>& r);

// The negative and monochrome filters over CLIP of a 24-bit SCENE.
void applySceneFilters(const SceneState& scene, Surface& target, const ClipRect& clip);

// Would an opaque full-screen sprite or standing picture hide the background
// in this pass?
bool backgroundCovered(EngineState& s);
