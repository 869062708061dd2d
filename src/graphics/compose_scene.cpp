/*
 * Repaints one rectangle of the scene surface by drawing the layers from back to front, each over
 * the last. composeScene fixes the rectangle and the order; the helpers draw one layer each and
 * test their own hide flags. Sprites, bars and the text window are drawn through callbacks in the
 * scene's layers, and a callback that is not set leaves its layer out. The filters change pixels
 * in place, so they affect just what was drawn before them.
 */
#include "graphics/compose_scene.h"

#include <algorithm>
#include <cstdint>

#include "engine/engine_state.h"
#include "graphics/blend.h"
#include "graphics/surface_blit.h"

namespace {

using Byte = std::uint8_t;

// keepStanding lets the standing pictures stay when all sprites are hidden. Drawing and
// backgroundCovered both ask here, so that a hidden picture does not suppress the background.
bool standingDrawn(const SceneState& scene) { return !scene.allSpritesHidden || scene.keepStanding; }

bool drawableBitCount(const Surface& surface) {
    // The depths drawSurfaceCell can draw. A picture of another depth draws nothing and so cannot
    // hide the background.
    return surface.image.bitCount == 24 || surface.image.bitCount == 8;
}

bool coversScreen(const Surface& surface, int x, int y, ScreenSize screen) {
    // One cell must cover the screen, not the whole strip of cells: at x = -10 on a 640-pixel
    // screen the cell has to be at least 650 wide. The sums are 64-bit so that far-off positions
    // do not overflow.
    return x <= 0 && y <= 0 && static_cast<std::int64_t>(x) + surface.cellWidth() >= screen.width &&
           static_cast<std::int64_t>(y) + surface.image.height >= screen.height;
}

// Sprites 0..9 stay out of the right-click menu screen under `mode_saya`.
bool spriteLeftOut(const SceneState& scene, int n) {
    return scene.spriteHidden(n) || (scene.modeSaya && scene.composingMenu && n < 10);
}

void drawBackground(EngineState& s, const ClipRect& c) {
    Surface& target = s.surfaces.scene;
    const Surface& background = s.surfaces.background;
    // C has inclusive corners, hence the + 1; fillRect below takes an exclusive right and bottom
    // instead.
    const int width = c.right - c.left + 1, height = c.bottom - c.top + 1;
    const BackgroundPlacement& at = s.scene.placement;
    if (!at.on()) {
        blitInto(target, c.left, c.top, width, height, background, c.left, c.top);
        return;
    }
    // The placed picture may leave part of C uncovered, and old scene pixels would show there
    // without this fill.
    fillRect(target.image, c.left, c.top, c.right + 1, c.bottom + 1, Bgr{});
    // The part of the placed picture inside C, clipped on all four sides.
    const std::int64_t left = std::max<std::int64_t>(c.left, at.x);
    const std::int64_t top = std::max<std::int64_t>(c.top, at.y);
    // From here right and bottom are exclusive. A 300-pixel picture at x = -50 with C starting at
    // 0 gives left 0 and right 250, read from source column 50.
    const std::int64_t right = std::min<std::int64_t>(c.right + 1, static_cast<std::int64_t>(at.x) + background.image.width);
    const std::int64_t bottom =
        std::min<std::int64_t>(c.bottom + 1, static_cast<std::int64_t>(at.y) + background.image.height);
    if (left >= right || top >= bottom) return;
    blitInto(target, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
             static_cast<int>(bottom - top), background, static_cast<int>(left - at.x), static_cast<int>(top - at.y));
}

void drawSprites(EngineState& s, int highest, int lowest, const ClipRect& c) {
    SceneState& scene = s.scene;
    if (scene.allSpritesHidden || !scene.layers.drawSprite) return;
    // Counting down puts lower numbers in front. The clamps allow any humanz: at -1 the rear pass
    // takes all sprites and the front pass none.
    for (int n = std::min(highest, kSpriteCount - 1); n >= std::max(lowest, 0); --n)
        if (!spriteLeftOut(scene, n)) scene.layers.drawSprite(s, n, s.surfaces.scene, c);
}

// With a standing order its letters count from the third to the first, so
// that the first letter ends up in front.
void drawStandingPictures(EngineState& s, const ClipRect& c) {
    SceneState& scene = s.scene;
    if (!standingDrawn(scene)) return;
    auto draw = [&](int slot) {
        StandingPicture& picture = scene.standing[static_cast<size_t>(slot)];
        if (!picture.tag.empty())
            drawSurfaceCell(picture.surface, s.surfaces.scene, c, picture.x, picture.y, screenSizeOf(s));
    };
    // Without an order the slots are drawn by rising number, so the last one is in front.
    if (scene.humanOrder.empty()) {
        for (int slot = 0; slot < kStandingCount; ++slot) draw(slot);
        return;
    }
    for (size_t i = scene.humanOrder.size(); i-- > 0;) {
        // Setting bit 0x20 turns ASCII capitals into small letters. For "lcr" the right picture is
        // drawn first and the left one last; a slot whose letter is missing is not drawn.
        switch (scene.humanOrder[i] | 0x20) {
            case 'l': draw(kStandingLeft); break;
            case 'c': draw(kStandingCentre); break;
            case 'r': draw(kStandingRight); break;
            default: break;
        }
    }
}

void drawTransformedSprites(EngineState& s, const ClipRect& c) {
    if (!s.scene.allLsp2Hidden && s.scene.layers.drawTransformedSprites)
        s.scene.layers.drawTransformedSprites(s, s.surfaces.scene, c);
}

void drawBarsAndNumbers(EngineState& s, const ClipRect& c) {
    // The same condition that keeps sprites 0..9 out of the menu screen.
    if (s.scene.modeSaya && s.scene.composingMenu) return;
    if (s.scene.layers.drawBarsAndNumbers) s.scene.layers.drawBarsAndNumbers(s, s.surfaces.scene, c);
}

void drawTextWindow(EngineState& s, const ClipRect& c) {
    if (s.scene.layers.drawTextWindow) s.scene.layers.drawTextWindow(s, s.surfaces.scene, c);
}

// Byte runs of CLIP: one run over the whole buffer when CLIP is the whole
// image, else one per row.
template <typename Fn>
void forEachRun(Surface& target, const ClipRect& clip, Fn&& fn) {
    DibImage& image = target.image;
    // The single run needs rows without padding, such as 640 pixels in a stride of 1920, or
    // padding bytes would be counted as pixels. FN must treat each pixel by itself, since the runs
    // differ in length and row order.
    if (clip.left == 0 && clip.top == 0 && clip.right == image.width - 1 && clip.bottom == image.height - 1 &&
        image.stride == image.width * 3) {
        fn(image.bits.data(), static_cast<size_t>(image.imageSize) / 3);
        return;
    }
    for (int y = clip.top; y <= clip.bottom; ++y)
        fn(image.row(y) + static_cast<size_t>(clip.left) * 3, static_cast<size_t>(clip.right - clip.left + 1));
}

void invertRun(Byte* p, size_t pixels) {
    for (size_t i = 0; i < pixels * 3; ++i) p[i] = static_cast<Byte>(~p[i]);
}

void monochromeRun(Byte* p, size_t pixels, Byte blue, Byte green, Byte red) {
    for (size_t i = 0; i < pixels; ++i, p += 3) {
        // The plain average of the channels is scaled by the tint: (30, 60, 90) gives 60, and a
        // tint channel of 128 makes that about 30.
        const unsigned grey = (unsigned{p[0]} + p[1] + p[2]) / 3;
        p[0] = multiplyDiv255(grey, blue);
        p[1] = multiplyDiv255(grey, green);
        p[2] = multiplyDiv255(grey, red);
    }
}

}  // namespace

ScreenSize screenSizeOf(const EngineState& s) { return {s.script.screenWidth, s.script.screenHeight}; }

bool backgroundCovered(EngineState& s) {
    const SceneState& scene = s.scene;
    const ScreenSize screen = screenSizeOf(s);
    if (!scene.allSpritesHidden && scene.layers.spriteCoversScreen)
        for (int n = 0; n < kSpriteCount; ++n)
            if (!spriteLeftOut(scene, n) && scene.layers.spriteCoversScreen(s, n)) return true;
    if (!standingDrawn(scene)) return false;
    // Only an unkeyed, unmasked picture at full alpha counts, because any other may let the
    // background through. The test is against the whole screen, not the rectangle being composed.
    for (const StandingPicture& picture : scene.standing) {
        const Surface& surface = picture.surface;
        if (!picture.tag.empty() && surface.hasImage() && drawableBitCount(surface) &&
            surface.transMode == kTransCopy && (surface.alpha == -1 || surface.alpha >= 255) &&
            coversScreen(surface, picture.x, picture.y, screen))
            return true;
    }
    return false;
}

void applySceneFilters(const SceneState& scene, Surface& target, const ClipRect& clip) {
    if (scene.negative == 0 && !scene.monochrome) return;
    forEachRun(target, clip, [&](Byte* p, size_t pixels) {
        // The order shows once a tint is used: a grey of 60 with a tint of 200 becomes about 153
        // when inverted first (1), but about 208 when inverted last (2).
        if (scene.negative == 1) invertRun(p, pixels);
        if (scene.monochrome) monochromeRun(p, pixels, scene.monoBlue, scene.monoGreen, scene.monoRed);
        if (scene.negative == 2) invertRun(p, pixels);
    });
}

void composeScene(EngineState& s, const std::optional<ClipRect>& r) {
    const ScreenSize screen = screenSizeOf(s);
    std::optional<ClipRect> area = r;
    // Widened before clipping, so the extra pixel cannot pass the screen edge: 10..19 becomes
    // 10..20. Without a rectangle, clipToScreen supplies the whole screen.
    if (area) {
        ++area->right;
        ++area->bottom;
    }
    area = clipToScreen(area, screen);
    Surface& target = s.surfaces.scene;
    // The filters step through the pixels three bytes at a time, so another depth must not get
    // past here.
    if (!area || !target.hasImage() || target.image.bitCount != 24) return;
    const ClipRect c = *area;
    SceneState& scene = s.scene;

    if (!backgroundCovered(s)) drawBackground(s, c);
    drawSprites(s, kSpriteCount - 1, scene.humanz + 1, c);
    drawStandingPictures(s, c);
    // Here the filters run before the lsp2 sprites, the text window and the front sprites, which
    // therefore keep their own colours. In the usual order below only the bars and the text window
    // do.
    if (scene.windowBack) {
        applySceneFilters(scene, target, c);
        drawTransformedSprites(s, c);
        drawTextWindow(s, c);
        drawSprites(s, scene.humanz, 0, c);
        drawBarsAndNumbers(s, c);
        return;
    }
    drawSprites(s, scene.humanz, 0, c);
    drawTransformedSprites(s, c);
    applySceneFilters(scene, target, c);
    drawBarsAndNumbers(s, c);
    drawTextWindow(s, c);
}
