/*
 * Carries out one screen transition. The requested type and duration are first adjusted for the
 * speed settings and fast-forward, then either a built-in effect draws its frames through an
 * EffectRun or an external library draws them through callbacks. Effects that end on the new
 * picture copy the scene into the display surface and present it, so the display surface again
 * holds what the window shows. While frames run, an EffectInProgress guard blocks nested effects
 * and the idle step.
 */
#include "graphics/effects.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine_state.h"
#include "engine/script_error.h"
#include "graphics/compose_scene.h"
#include "graphics/effect_frames.h"
#include "graphics/effect_plugins.h"
#include "graphics/surface_blit.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "text/event_loop.h"

namespace {

constexpr int kTypeNone = 0, kTypeInstant = 1, kTypeCrossfade = 10, kTypeMaskWipe = 15, kTypeMosaicOut = 16,
              kTypeMosaicIn = 17, kTypeMaskCrossfade = 18, kTypeHold = 90, kTypePlugin = 99;

bool fastForward(const EngineState& s) {
    return s.textFlow.skipMode || (s.scene.layers.ctrlHeld && s.scene.layers.ctrlHeld(s));
}

// The sign test must come before the cast, which would turn -1 into a wait of 4294967295 ms.
void sleepBlank(EngineState& s) {
    // A negative `effectblank` means no pause.
    if (s.scene.effectBlank > 0) s.platform->sleep(static_cast<std::uint32_t>(s.scene.effectBlank));
}

void logEffect(int type, std::int64_t duration) {
    platform::logEvent("effect", {{"type", type}, {"duration", static_cast<std::int64_t>(duration)}});
}

void copySceneToDisplay(EngineState& s, const ClipRect& r) {
    blitInto(s.surfaces.display, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, s.surfaces.scene, r.left,
             r.top);
}

// The end of every effect that shows the new picture.
void commonEnd(EngineState& s, const ClipRect& r, int type) {
    // A click made during the effect is dropped here, unless a click trap label is set; then it
    // stays pending.
    if (s.controlFlow.clickTrap.label.empty()) s.input.click = false;
    copySceneToDisplay(s, r);
    presentSurface(s, s.surfaces.display);
    if (type != kTypeInstant) sleepBlank(s);
}

// Effects that leave their own last frame on the screen (16, 90).
void endWithoutNewPicture(EngineState& s) {
    sleepBlank(s);
    // The display surface still differs from the scene here, and runEffect has already emptied the
    // dirty rectangle. Marking the whole screen makes the next effect over that rectangle cover
    // all of it.
    markWholeScreen(s.scene.dirty, screenSizeOf(s));
}

// Declared ahead because runEffect calls it, and it calls runEffect back for the crossfade
// fallback.
void runPluginEffect(EngineState& s, std::int64_t duration, const std::string& mask, const std::optional<ClipRect>& r);

// The instant type falls to the default case and draws no frames; commonEnd does all of its work.
void runBuiltIn(EffectRun& run, int type) {
    switch (type) {
        case 2: case 3: case 4: case 5: runBlinds(run, type); break;
        case 6: case 7: case 8: case 9: runCombWipe(run, type); break;
        case 11: case 12: case 13: case 14: runScroll(run, type); break;
        case kTypeCrossfade: runCrossfade(run); break;
        case kTypeMaskWipe: runMaskWipe(run); break;
        case kTypeMosaicOut: runMosaicOut(run); break;
        case kTypeMosaicIn: runMosaicIn(run); break;
        case kTypeMaskCrossfade: runMaskCrossfade(run); break;
        case kTypeHold: runHold(run); break;
        default: break;
    }
}

// The plug-in number is absent on purpose: by the time runEffect asks, type 99 has either been
// handed to runPluginEffect or been changed to instant.
bool knownType(int type) {
    return (type >= 1 && type <= 18) || type == kTypeHold;
}

// The level effects divide by their duration; without time they are instant.
bool needsTime(int type) { return type == kTypeCrossfade || type == kTypeMaskWipe || type == kTypeMaskCrossfade; }

}  // namespace

EffectInProgress::EffectInProgress(EngineState& s)
    : s_(s), idleStep_(std::move(s.hooks.idleStep)), wasRunning_(s.scene.effectRunning) {
    // A moved-from std::function has an unspecified value, so the hook is cleared explicitly.
    s.hooks.idleStep = nullptr;
    s.scene.effectRunning = true;
}

// Puts back the earlier flag, not plain false, so a guard inside another leaves the outer one in
// force. Nested guards must therefore end in reverse order.
EffectInProgress::~EffectInProgress() {
    s_.hooks.idleStep = std::move(idleStep_);
    s_.scene.effectRunning = wasRunning_;
}

void EffectRun::show(const Surface& surface) { presentSurface(s, surface); }

// The unsigned difference survives a wrap of the millisecond clock: from 4294967290 to 5 it gives
// 11.
std::int64_t EffectRun::elapsed() const { return static_cast<std::uint32_t>(s.platform->now() - start); }

// Offsets count from the start of the effect, not from the previous frame, so a late frame
// shortens the next wait and delays do not add up. Messages are pumped even when the deadline has
// passed. Once stopped is set it stays set, and callers must end their frame loop on false.
bool EffectRun::paceTo(std::int64_t offset) {
    pumpMessages(s);
    const std::uint32_t deadline = start + static_cast<std::uint32_t>(std::max<std::int64_t>(offset, 0));
    if (!waitUntil(s, deadline) || waitInterrupted(s) || (s.input.click && s.scene.effectSkip)) stopped = true;
    return !stopped;
}

void presentSurface(EngineState& s, const Surface& surface) {
    const DibImage& image = surface.image;
    if (!s.platform || !image.hasImage() || image.bitCount != 24) return;
    platform::FrameView view{image.bits.data(), image.width, image.height, image.stride};
    if (s.hooks.overlayMovie) s.hooks.overlayMovie(s, view);
    s.platform->present(view);
}

void runEffectOverDirtyRect(EngineState& s, const EffectSpec& effect) {
    runEffect(s, effect, s.scene.dirty.asClip());
}

void runEffect(EngineState& s, const EffectSpec& effect, const std::optional<ClipRect>& rectangle) {
    if (s.scene.effectRunning) return;
    SceneState& scene = s.scene;
    int type = effect.type;
    std::int64_t duration = effect.duration;
    const bool fast = fastForward(s);

    // With speed 2, or with effectCut during fast-forward, a plug-in effect is not loaded at all;
    // it goes on below and becomes instant.
    if (type == kTypePlugin && scene.effectSpeed != 2 && !(scene.effectCut && fast)) {
        runPluginEffect(s, duration, effect.mask, rectangle);
        return;
    }
    if (type == -1) scriptError("エラー", "未定義のエフェクトを使いました");
    if (type == kTypeNone) return;

    const ScreenSize screen = screenSizeOf(s);
    const std::optional<ClipRect> r = clipToScreen(rectangle, screen);
    scene.dirty.clear();
    if (scene.effectSpeed == 1) duration /= 2;
    if (scene.effectSpeed == 2) {
        type = kTypeInstant;
    } else if ((type == kTypeMaskWipe || type == kTypeMaskCrossfade) && effect.mask.empty()) {
        scriptError("エラー", "エフェクトの三番目の画像指定がありません。");
    }
    // The reductions add up: at speed 1, 1000 ms becomes 500, and fast-forward without effectCut
    // then leaves 62.
    if (fast) {
        if (scene.effectCut) type = kTypeInstant;
        else duration /= 8;
    }
    // The dirty rectangle is already empty at this point, but with no area left nothing is drawn,
    // logged or paused for.
    if (!r) return;
    if (!knownType(type)) scriptError("エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。");
    // Without time the level effects would divide by zero: the common end
    // shows the scene at once.
    const bool framesToRun = !(needsTime(type) && duration <= 0);
    // The mask is tiled only if frames will run. A mask effect without time keeps its type and so
    // still gets the blank pause in commonEnd, while one turned instant below does not.
    if (framesToRun && (type == kTypeMaskWipe || type == kTypeMaskCrossfade) && !tileMask(s, effect.mask)) {
        // A mask that gave no picture: silently instant under `noloaderror`.
        if (!s.images.noLoadError) scriptError("エラー", "エフェクトの三番目の画像指定がありません。");
        type = kTypeInstant;
    }
    logEffect(type, duration);

    const ClipRect whole{0, 0, screen.width - 1, screen.height - 1};
    // Mosaic-in redraws the full display surface whatever the rectangle, so its final copy must
    // cover the full screen too. The clock is read after the mask is prepared, which keeps that
    // time out of the effect's duration.
    EffectRun run{s, type == kTypeMosaicIn ? whole : *r, duration, s.platform->now(), screen};
    if (framesToRun) {
        // The guard ends with this block, so the idle step hook and the earlier flag are back
        // before the closing step.
        EffectInProgress running(s);
        runBuiltIn(run, type);
    }
    if (type == kTypeMosaicOut || type == kTypeHold) {
        endWithoutNewPicture(s);
        return;
    }
    commonEnd(s, run.r, type);
}

namespace {

// Reached by the plug-in as the opaque host pointer. It lives on callPlugin's stack, so the
// pointer is valid only until the entry function returns.
struct PluginHost {
    EngineState& s;
    Surface& window;
};

// All three canvases carry the same host, so present() on any of them shows the window picture.
void hostPresent(void* host) {
    auto* h = static_cast<PluginHost*>(host);
    presentSurface(h->s, h->window);
    pumpMessages(h->s);
}
std::uint32_t hostNow(void* host) { return static_cast<PluginHost*>(host)->s.platform->now(); }
void hostSleep(void* host, std::uint32_t ms) {
    auto* h = static_cast<PluginHost*>(host);
    waitUntil(h->s, h->s.platform->now() + ms);
}

// The canvas borrows the surface's pixel pointer; the buffer must not be reallocated while the
// plug-in runs.
QuillornEffectCanvas canvasOf(Surface& surface, PluginHost& host) {
    DibImage& image = surface.image;
    return {image.bits.data(), image.width, image.height, image.stride, &host, hostPresent, hostNow, hostSleep};
}

void callPlugin(EngineState& s, QuillornEffectEntry entry, const ClipRect& r, const std::string& parameters,
                std::int64_t duration) {
    SurfaceSet& set = s.surfaces;
    // The plug-in starts from a window canvas that already holds the old picture.
    blitInto(set.effect, 0, 0, set.display.image.width, set.display.image.height, set.display, 0, 0);
    PluginHost host{s, set.effect};
    QuillornEffectCanvas window = canvasOf(set.effect, host);
    QuillornEffectCanvas display = canvasOf(set.display, host);
    QuillornEffectCanvas scene = canvasOf(set.scene, host);
    const std::int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
    EffectInProgress running(s);
    entry(&window, &display, &scene, set.display.image.bits.data(), set.scene.image.bits.data(), rect,
          parameters.c_str(), static_cast<std::int32_t>(std::clamp<std::int64_t>(duration, INT32_MIN, INT32_MAX)));
}

// RunDllEffect: type 99.
void runPluginEffect(EngineState& s, std::int64_t duration, const std::string& mask, const std::optional<ClipRect>& rectangle) {
    const ScreenSize screen = screenSizeOf(s);
    const std::optional<ClipRect> r = clipToScreen(rectangle, screen);
    // The fallback needs the undivided duration because runEffect applies the speed again: at
    // speed 1, 1000 ms must arrive as 1000 to become 500, not 250.
    const std::int64_t asked = duration;
    if (s.scene.effectSpeed == 1) duration /= 2;
    if (fastForward(s) && !s.scene.effectCut) duration /= 8;
    const EffectPluginCall call = splitPluginArgument(mask);
    const EffectPlugin plugin = findEffectPlugin(call.library);
    if (plugin.kind == EffectPlugin::Kind::Missing) scriptError("エラー", "エフェクトに指定したDLLが不正です");
    if (plugin.kind == EffectPlugin::Kind::WindowsOnly) {
        // A Windows-only plug-in cannot run here: the player still gets a
        // transition of the same length (the crossfade applies the speed
        // settings itself).
        std::fprintf(stderr, "quillorn: effect plug-in %s is a Windows library; showing a crossfade instead\n",
                     fromScript(call.library).c_str());
        runEffect(s, EffectSpec{kTypeCrossfade, static_cast<int>(asked), {}}, rectangle);
        return;
    }
    logEffect(kTypePlugin, duration);
    // With no area on the screen the library is not called, yet the dirty rectangle is still
    // emptied and the blank pause kept.
    if (r) {
        callPlugin(s, plugin.entry, *r, call.parameters, duration);
        // Whatever the plug-in drew last, the display surface takes the scene inside the
        // rectangle.
        copySceneToDisplay(s, *r);
        presentSurface(s, s.surfaces.display);
    }
    s.scene.dirty.clear();
    sleepBlank(s);
}

}  // namespace
