/*
 * Holds the script back until the player, a deadline or a skip setting lets it go on, while window
 * messages keep being handled. The click wait hands a condition to waitForInput and starts a new
 * pass when its automatic end changes; the timed wait and the character delay run their own loops
 * over handleNextMessage. Deadlines are 32-bit millisecond times and must be compared through
 * signed differences, as the clock wraps. The click cursor is painted straight onto the display,
 * so the pixels under it are saved first and put back when the wait ends.
 */
#include "text/text_waits.h"

#include <algorithm>
#include <optional>

#include "engine/engine_state.h"
#include "engine/labels.h"
#include "graphics/draw_cell.h"
#include "graphics/image_tag.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "resources/resource_lookup.h"
#include "text/device_state.h"
#include "text/event_loop.h"
#include "text/key_names.h"
#include "text/lookback_viewer.h"
#include "text/text_window.h"
#include "text/window_display.h"
#include "text/window_input.h"

namespace {

constexpr std::uint32_t kPersistAfterMs = 1000;

// The signed difference keeps the order right across the clock's wrap: with a deadline of
// 0xFFFFFFFB and now at 5 the difference is 10, so the deadline is reached. This holds while the
// two are less than 2^31 ms apart.
bool reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

void logWait(EngineState& s, const char* kind) {
    if (!platform::eventLogOpen()) return;
    auto position = positionToFileLine(s.script, s.script.cursor);
    platform::logEvent("wait", {{"kind", kind}, {"file", position.fileName}, {"line", position.line}});
}

// Clicks made before the wait began are dropped here, so that they cannot end it.
void startWait(EngineState& s) {
    s.input.flushQueuedClicks();
    s.input.lowerClickFlags();
}

// The cursor of a click wait: the screen under it is kept and put back.
class CursorOverlay {
public:
    // A null cursor_ means that there is nothing to draw, and the other steps test for it. The
    // order matters: place() fixes the position that area() works from, and save() must copy the
    // screen before draw() covers it.
    CursorOverlay(EngineState& s, ClickWaitKind kind) : s_(s) {
        if (kind == ClickWaitKind::NoCursor) return;
        cursor_ = &s.textFlow.cursors[kind == ClickWaitKind::Page ? 1 : 0];
        load();
        if (!cursor_->image.hasImage()) {
            cursor_ = nullptr;
            return;
        }
        place();
        save();
        draw();
    }
    // Being a destructor, this takes the cursor off the screen on every way out of clickWait, an
    // interrupted wait included.
    ~CursorOverlay() { restore(); }

    // After something drew over the screen (the lookback): the cursor goes
    // on top of what is there now.
    void redraw() {
        if (!cursor_) return;
        save();
        draw();
    }

    // Steps the animation when its time has come; the time of the next step.
    std::optional<std::uint32_t> animate(std::uint32_t now) {
        // Without an animated cursor there is no next step to wake for. With stepTime 1000 and a
        // delay of 160, a call at 1100 returns 1160; a call at 1200 steps one cell and returns
        // 1360, so a late call does not catch up on missed steps.
        Surface& image = cursor_ ? cursor_->image : dummy_;
        if (!cursor_ || image.cellCount <= 1 || image.cellDelay <= 0 || image.cellDelay == kNoAnimationDelay)
            return std::nullopt;
        const std::uint32_t due = image.stepTime + static_cast<std::uint32_t>(image.cellDelay);
        if (!reached(now, due)) return due;
        image.stepTime = now;
        step(image);
        // The saved background goes back before the next cell is drawn, so that the old cell does
        // not show through it. saved_ is not taken anew, so it never contains the cursor itself.
        restore();
        draw();
        return now + static_cast<std::uint32_t>(image.cellDelay);
    }

private:
    void load() {
        if (cursor_->loaded) return;
        // Marked before the attempt, so that a missing file is not searched for again at each
        // wait.
        cursor_->loaded = true;
        // A cursor file that is found nowhere means no cursor, as a blank picture would.
        std::string_view file = cursor_->tag;
        // ":l/3,160,2;cursor0.bmp" leaves "cursor0.bmp". Without a ';' find() gives npos, adding 1
        // wraps it to 0, and the whole tag is kept.
        if (!file.empty() && file[0] == ':') file = file.substr(std::min(file.size(), file.find(';') + 1));
        if (!openResource(s_, file)) return;
        // The setting is shared with other picture loads, so it is changed for this one load and
        // then put back.
        const bool blank = s_.images.missingImagesBlank;
        s_.images.missingImagesBlank = true;
        loadPicture(s_, cursor_->image, cursor_->tag);
        s_.images.missingImagesBlank = blank;
    }
    void place() {
        // A relative cursor is offset from the cell where the next character would go; otherwise
        // dx and dy are the screen position itself.
        if (cursor_->relative) {
            const CellPosition cell = nextCellPosition(s_);
            x_ = cell.x + cursor_->dx;
            y_ = cell.y + cursor_->dy;
        } else {
            x_ = cursor_->dx;
            y_ = cursor_->dy;
        }
        cursor_->image.cell = 0;
        cursor_->image.stepTime = s_.platform->now();
    }
    // The saved area is the cursor's cell plus one pixel, clipped to the screen.
    ClipRect area() const {
        const DibImage& display = s_.surfaces.display.image;
        return {std::max(0, x_), std::max(0, y_), std::min(display.width - 1, x_ + cursor_->image.cellWidth()),
                std::min(display.height - 1, y_ + cursor_->image.image.height)};
    }
    void save() {
        DibImage& display = s_.surfaces.display.image;
        const ClipRect r = area();
        saved_.clear();
        for (int y = r.top; y <= r.bottom; ++y)
            saved_.insert(saved_.end(), display.row(y) + 3 * r.left, display.row(y) + 3 * (r.right + 1));
    }
    void restore() {
        if (!cursor_ || saved_.empty()) return;
        DibImage& display = s_.surfaces.display.image;
        // The rectangle is computed again and not stored with the pixels, so the position and the
        // cell size must not change between save() and restore().
        const ClipRect r = area();
        const size_t rowBytes = 3 * static_cast<size_t>(r.right - r.left + 1);
        for (int y = r.top, i = 0; y <= r.bottom; ++y, ++i)
            std::copy_n(saved_.data() + i * rowBytes, rowBytes, display.row(y) + 3 * r.left);
        presentDisplay(s_);
    }
    void draw() {
        drawSurfaceCell(cursor_->image, s_.surfaces.display, area(), x_, y_,
                        {s_.script.screenWidth, s_.script.screenHeight});
        presentDisplay(s_);
    }
    void step(Surface& image) {
        // Mode 0 starts again, mode 1 stays on the last cell, mode 2 turns back.
        int next = image.cell + direction_;
        if (next >= image.cellCount || next < 0) {
            // With three cells, mode 2 runs 0, 1, 2, 1, 0: at cell 2 the next would be 3, so the
            // direction turns and the step is taken from cell 2 to 1.
            if (image.animMode == 2) {
                direction_ = -direction_;
                next = image.cell + direction_;
            } else {
                next = image.animMode == 1 ? image.cellCount - 1 : 0;
            }
        }
        image.cell = std::clamp(next, 0, image.cellCount - 1);
    }

    EngineState& s_;
    ClickCursor* cursor_ = nullptr;
    Surface dummy_;
    int x_ = 0, y_ = 0;
    int direction_ = 1;
    std::vector<std::uint8_t> saved_;
};

// A missing time means no deadline, so the other one wins. The signed difference orders two times
// across the clock's wrap.
std::optional<std::uint32_t> earliest(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
    if (!a) return b;
    if (!b) return a;
    return static_cast<std::int32_t>(*a - *b) <= 0 ? a : b;
}

}  // namespace

bool skipKeyHeld(const EngineState& s) { return skipKeyDown(s); }

// True lets the script go on; false means that a request interrupted the wait or that a
// right-click routine took over. Each pass arms the earliest of the automatic end, the next cursor
// step and the persistent write, and done decides whether the wait is over.
bool clickWait(EngineState& s, ClickWaitKind kind) {
    startWait(s);
    auto& flow = s.textFlow;
    auto& input = s.input;
    input.wheelDelta = 0;
    // Skipping returns before anything is flushed or presented, which spares the drawing. With
    // autoClick on, this shortcut is not taken.
    if (!flow.autoClick && (skipKeyHeld(s) || flow.skipMode)) return true;
    flushPendingCells(s);
    presentDisplay(s);
    CursorOverlay cursor(s, kind);
    std::uint32_t start = s.platform->now();
    // Once the player has lingered a second, the persistent data is written.
    std::optional<std::uint32_t> persistAt = start + kPersistAfterMs;
    bool endedByAction = false;
    // Starting from the key's present state, an Escape already held when the wait begins counts
    // once it is released.
    bool escapeHeld = keyIsDown(s, keycode::kEscape);
    auto autoDeadline = [&]() -> std::optional<std::uint32_t> {
        std::optional<std::uint32_t> deadline;
        if (flow.autoMode) {
            const int t = flow.autoModeTime;
            // A negative time is a time per character: -50 with 20 characters gives 1000 ms. The
            // product is formed in 64 bits and capped at 0x7fffffff, the furthest deadline that
            // reached() can still tell from a past one.
            const long long ms = t >= 0 ? t : -static_cast<long long>(t) * flow.lastTextCharacters;
            deadline = start + static_cast<std::uint32_t>(std::min<long long>(ms, 0x7fffffff));
        }
        if (flow.autoClick) deadline = earliest(deadline, start + static_cast<std::uint32_t>(flow.autoClickTime));
        return deadline;
    };
    // The automatic end this pass of the wait is armed with.  Auto mode may
    // be switched on or off while the wait runs: the wait then goes on with
    // the new deadline.
    std::optional<std::uint32_t> armed;
    bool rearm = false;
    // True when the automatic end appeared, vanished or moved earlier than the armed one. A
    // deadline that merely moves later, as while a voice is playing, is not reported.
    auto deadlineChanged = [&] {
        const std::optional<std::uint32_t> deadline = autoDeadline();
        if (deadline.has_value() != armed.has_value()) return true;
        return deadline && static_cast<std::int32_t>(*deadline - *armed) < 0;
    };
    // More than a test: it uses up flags, writes the persistent data and runs the right-click
    // action, so the order of its steps decides which input wins.
    auto done = [&] {
        const std::uint32_t now = s.platform->now();
        if (persistAt && reached(now, *persistAt)) {
            // Cleared before the hook runs, so that the write happens at most once per wait.
            persistAt.reset();
            if (s.hooks.writePersistent) s.hooks.writePersistent(s);
        }
        if (flow.autoMode && s.hooks.voicePlaying && s.hooks.voicePlaying(s)) start = now;  // counts from the voice's end
        if (auto deadline = autoDeadline(); deadline && reached(now, *deadline)) return true;
        if (!flow.autoClick && input.click) {
            input.click = false;
            return true;
        }
        if (flow.skipMode || (!flow.autoClick && skipKeyHeld(s))) return true;
        // Escape counts as a right click once it is let go.
        const bool escapeDown = keyIsDown(s, keycode::kEscape);
        const bool escaped = escapeHeld && !escapeDown;
        escapeHeld = escapeDown;
        if (kind != ClickWaitKind::NoCursor && !flow.autoClick && (input.rightClick || escaped)) {
            input.rightClick = false;
            // The hook learns from '\\' or '@' whether a page or a line wait was running. When it
            // returns false the wait goes on, and the cursor is drawn again over whatever the
            // action left on the screen.
            if (s.hooks.rightClickAction && s.hooks.rightClickAction(s, kind == ClickWaitKind::Page ? '\\' : '@')) {
                endedByAction = true;
                return true;
            }
            cursor.redraw();
        }
        if (kind != ClickWaitKind::NoCursor && input.wheelDelta > 0) {
            input.wheelDelta = 0;
            showLookback(s);
            cursor.redraw();
        }
        // Leftover wheel movement is dropped at each check, so turns the other way do not add up
        // against a later one.
        input.wheelDelta = 0;
        rearm = deadlineChanged();
        return rearm;
    };
    for (bool logged = false;; logged = true) {
        // The cursor's steps and the write wake the wait, but only the
        // automatic modes end it.
        armed = autoDeadline();
        const std::optional<std::uint32_t> deadline =
            earliest(earliest(armed, cursor.animate(s.platform->now())), persistAt);
        // done can also return true just to have a new deadline armed. rearm tells that case from
        // a real end, so it must be false when a pass begins.
        rearm = false;
        if (waitForInput(s, "click", done, deadline, logged, armed.has_value()) && !rearm) break;
        if (waitInterrupted(s)) return false;
    }
    // A right-click routine that took over abandons the wait; its return
    // starts it again.
    if (endedByAction) return !waitInterrupted(s) && s.controlFlow.interruptedWait.kind == 0;
    if (!flow.skipMode && s.hooks.playSystemVoice) {
        const std::string& voice = flow.clickVoices[kind == ClickWaitKind::Page ? 1 : 0];
        if (!voice.empty()) s.hooks.playSystemVoice(s, voice);
    }
    return true;
}

// A time of zero or less is over at once and gives true without handling a message. Only a
// clickable wait is cut short by skipping.
bool timedWait(EngineState& s, int ms, bool clickable) {
    startWait(s);
    flushPendingCells(s);
    logWait(s, clickable ? "delay" : "wait");
    const std::uint32_t deadline = s.platform->now() + static_cast<std::uint32_t>(std::max(0, ms));
    // Enter must go down during this wait; the release of a key pressed earlier does not end it.
    bool enterDown = false;
    while (!reached(s.platform->now(), deadline)) {
        if (clickable && (s.textFlow.skipMode || skipKeyHeld(s))) return true;
        auto event = handleNextMessage(s, deadline);
        if (event) {
            using Type = platform::InputEvent::Type;
            const bool isReturn = event->key == platform::Key::Return;
            if (event->type == Type::KeyDown && isReturn) enterDown = true;
            // A press and release of Enter ends any timed wait; a click only a clickable one.
            if (event->type == Type::KeyUp && isReturn && enterDown) {
                s.input.lowerClickFlags();
                return true;
            }
            if (clickable && event->type == Type::MouseUp && event->button == platform::MouseButton::Left) {
                s.input.lowerClickFlags();
                return true;
            }
        }
        if (s.hooks.idleStep) s.hooks.idleStep(s);
        if (waitInterrupted(s)) return false;
    }
    return true;
}

// False covers both a delay that ran out and an interrupted one, so the result alone does not tell
// them apart. The held skip key also gives true. Unlike the other waits, this one does not flush
// clicks when it starts.
bool characterDelay(EngineState& s, std::uint32_t deadline) {
    while (!reached(s.platform->now(), deadline)) {
        auto event = handleNextMessage(s, deadline);
        if (event) {
            using Type = platform::InputEvent::Type;
            const bool leftUp = event->type == Type::MouseUp && event->button == platform::MouseButton::Left;
            // Enter counts as soon as it goes down here, while timedWait needs the press and the
            // release.
            const bool enter = event->type == Type::KeyDown && event->key == platform::Key::Return;
            if (leftUp || enter) {
                s.input.lowerClickFlags();  // this click is used up here
                return true;
            }
        }
        if (s.hooks.idleStep) s.hooks.idleStep(s);
        if (waitInterrupted(s)) return false;
        if (skipKeyHeld(s)) return true;
    }
    return false;
}
