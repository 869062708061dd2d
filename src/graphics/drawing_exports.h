// The drawing functions offered to plug-ins, as plain C-callable functions
// over the one engine state (bound once with bindDrawingExports).  Device
// contexts are handles of the program's own drawing contexts over its
// Surfaces; the window is an opaque handle.
#pragma once

#include <cstdint>

struct EngineState;

extern "C" {

// A drawing context: the Surface it draws into.
typedef struct QuilDrawingContext QuilDrawingContext;
typedef struct QuilWindowHandle QuilWindowHandle;

// An image as plug-ins see it: the pixel memory is the bottom-up DIB layout.
struct QuilImageRecord {
    std::int32_t width;
    std::int32_t height;
    std::int32_t paletteCount;
    void* pixels;
};

QuilDrawingContext* QuilGetDestDC(void);
QuilDrawingContext* QuilGetSrcDC(void);
void QuilUpdateSrcDC(void);
void QuilRefreshWindow(void);
QuilWindowHandle* QuilGetWindow(void);
void DrawBG(void);
void DrawBG2(int x, int y, int scaleX, int scaleY, int rotation);
void DrawSP(int n, int cell, int alpha, int x, int y);
void DrawSP2(int n, int cell, int alpha, int x, int y, int scaleX, int scaleY, int rotation);
void DrawClear(void);
void DrawFill(int r, int g, int b);
void RenderSprite(int n, int cell, int x, int y, int alpha);
void BltSpriteTo(QuilDrawingContext* context, int n);
void BltBGTo(QuilDrawingContext* context);
int GetSpriteCellNum(int n);
int GetSpriteData(int n, int* cellWidth, int* height, int* cellCount);
void GetSpriteDIB(int n, QuilImageRecord* record);
void AllocDIB(QuilImageRecord* record, const char* tag);
void FreeDIB(QuilImageRecord* record);
}

// The state the exports work on (none: they do nothing and return zeros).
void bindDrawingExports(EngineState* s);
