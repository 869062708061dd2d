/*
 * Runs one button wait, from its setup to the number it returns. A loop object is made for the
 * wait: it prepares the input state, draws the buttons, notes which keys are already down, and
 * then lets waitForInput call pass until there is a result or an interruption. A pass asks the
 * possible endings in a fixed order, and the first that applies sets the result through finish,
 * which also records the time. Hover is kept in hover_ and redrawn by changeHover as the pointer
 * moves. Arrow keys work by moving the pointer, not by choosing a button directly.
 */
#include "text/button_wait.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/engine_state.h"
#include "graphics/sprite_access.h"
#include "platform/event_log.h"
#include "platform/text_encoding.h"
#include "text/button_drawing.h"
#include "text/device_state.h"
#include "text/event_loop.h"
#include "text/key_names.h"
#include "text/text_waits.h"
#include "text/text_window.h"

namespace {

using platform::Key;

constexpr std::uint32_t kKeyRepeat = 125;       // Up / Down repeat; a counted key's longest hold
constexpr std::uint32_t kPersistAfter = 1000;   // the persistent files are written once after this
constexpr std::uint32_t kVoicePoll = 10;        // how often a wait looks whether the voice has ended

// The signed difference keeps working when the 32-bit clock wraps: with now 0xFFFFFFFB and
// deadline 5 it is -10, so not reached. This holds while the two lie less than 2^31 ms apart.
bool reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

// An empty value means no deadline, so the other one wins, and two empty ones stay empty.
std::optional<std::uint32_t> earliest(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
    if (!a) return b;
    if (!b) return a;
    return static_cast<std::int32_t>(*a - *b) <= 0 ? a : b;
}

const char* modeName(ButtonWaitMode mode) {
    switch (mode) {
        case ButtonWaitMode::Plain: return "plain";
        case ButtonWaitMode::Text: return "text";
        case ButtonWaitMode::Select: return "select";
    }
    return "plain";
}

bool down(const EngineState& s, Key key) { return keyIsDown(s, keyCodeOf(key)); }

void dropCharacters(EngineState& s) {
    std::erase_if(s.input.queue, [](const platform::InputEvent& e) { return e.type == platform::InputEvent::Type::Char; });
}

bool voicePlaying(EngineState& s) { return s.hooks.voicePlaying && s.hooks.voicePlaying(s); }

// The keys whose press the wait looks for, with the code each returns when
// the settings ask for it (0: not asked for).
struct KeyReturn {
    Key key;
    int result;
};

// The order matters, because countedKey takes the first new press it finds in this list.
std::vector<KeyReturn> countedKeys(const EngineState& s) {
    const ButtonWaitKeys& k = s.window.buttonKeys;
    std::vector<KeyReturn> keys;
    if (k.pageUp || k.page) keys.push_back({Key::PageUp, -12});
    if (k.page) keys.push_back({Key::PageDown, -13});
    if (k.insert) keys.push_back({Key::Insert, -50});
    if (k.zxc) {
        keys.push_back({Key::Z, -51});
        keys.push_back({Key::X, -52});
        keys.push_back({Key::C, -53});
    }
    if (k.tab) keys.push_back({Key::Tab, -20});
    // F1 gives -21 and F12 gives -32. The cast relies on the twelve keys being consecutive in Key.
    if (k.functionKeys)
        for (int i = 0; i < 12; ++i) keys.push_back({static_cast<Key>(static_cast<int>(Key::F1) + i), -21 - i});
    if (k.cursorKeys) {
        keys.push_back({Key::Up, -40});
        keys.push_back({Key::Right, -41});
        keys.push_back({Key::Down, -42});
        keys.push_back({Key::Left, -43});
    }
    return keys;
}

class ButtonWaitLoop {
public:
    ButtonWaitLoop(EngineState& s, ButtonWaitMode mode) : s_(s), mode_(mode), keys_(countedKeys(s)) {}

    int run() {
        prepare();
        drawButtonsAtStart(s_);
        start_ = s_.platform->now();
        autoStart_ = start_;
        // Skipping ends a text wait here with 0, after the buttons were drawn but before any input
        // is looked at.
        if (mode_ == ButtonWaitMode::Text && skipping()) return finish(0);
        hoverPending_ = !s_.textFlow.kanadeMode;
        // The move a wait posts at its start, with the pointer where it is now.
        if (hoverPending_) {
            s_.window.lastX = s_.window.devices.pointerX;
            s_.window.lastY = s_.window.devices.pointerY;
        }
        for (auto& k : wasDown_) k = false;
        // Keys already held when the wait begins are noted as down, so pressed() reports them only
        // after they were let go and pressed again.
        for (const KeyReturn& k : keys_) wasDown_[keyCodeOf(k.key)] = down(s_, k.key);
        for (Key k : {Key::Up, Key::Down, Key::Space, Key::Escape, Key::Return}) wasDown_[keyCodeOf(k)] = down(s_, k);
        cWasDown_ = down(s_, Key::C);
        px_ = s_.window.lastX;
        py_ = s_.window.lastY;
        // The deadline is worked out anew for each call, as the timers it depends on change
        // between calls.
        for (bool logged = false;; logged = true) {
            if (waitForInput(s_, "button", [this] { return pass(); }, deadline(), logged)) break;
            if (waitInterrupted(s_)) return finish(0);
        }
        return result_;
    }

private:
    void prepare() {
        auto& flow = s_.textFlow;
        if (mode_ == ButtonWaitMode::Plain && !s_.buttons.keepWindow) eraseTextWindow(s_);
        if (mode_ != ButtonWaitMode::Text) flow.skipMode = false;
        pollDevices(s_);
        // A mouse release still queued from before a text wait switches skip and auto mode off.
        // The queue has to be read before flushInput below.
        if (mode_ == ButtonWaitMode::Text) {
            const bool buttonUp = std::any_of(s_.input.queue.begin(), s_.input.queue.end(), [](const auto& e) {
                return e.type == platform::InputEvent::Type::MouseUp;
            });
            if (buttonUp || s_.input.leftUpQueued) flow.skipMode = flow.autoMode = false;
        }
        flushInput(s_, true);
        s_.input.lowerClickFlags();
        s_.input.wheelDelta = 0;
        // Taken after the changes above, so that pass() notices switches made during the wait and
        // not those of its preparation.
        skipAtStart_ = flow.skipMode;
        autoAtStart_ = flow.autoMode;
    }

    // While autoClick is set, skipMode does not count, but a held skip key still does.
    bool skipping() const { return (s_.textFlow.skipMode && !s_.textFlow.autoClick) || skipKeyHeld(s_); }

    std::uint32_t elapsed() const { return s_.platform->now() - start_; }

    // The next moment a pass must look even when no message comes.
    std::optional<std::uint32_t> deadline() const {
        // This time just wakes the loop; the tests in pass() decide whether anything ends.
        std::optional<std::uint32_t> at;
        const auto& set = s_.buttons.settings;
        if (!persisted_) at = start_ + kPersistAfter;
        if (set.timeout >= 0) {
            // The extra 1 matches timedOut(), which needs more than the timeout to have passed: a
            // timeout of 500 is due at 501. Once that is past and the wait still goes on for a
            // voice, it looks again every 10 ms.
            const std::uint32_t due = start_ + static_cast<std::uint32_t>(set.timeout) + 1;
            at = earliest(at, reached(s_.platform->now(), due) ? s_.platform->now() + kVoicePoll : due);
        }
        if (pendingKey_) at = earliest(at, pendingSince_ + kKeyRepeat);
        if (arrowHeld_) at = earliest(at, nextArrowMove_);
        if (mode_ == ButtonWaitMode::Text) at = earliest(at, autoDeadline());
        return at;
    }

    std::optional<std::uint32_t> autoDeadline() const {
        const auto& flow = s_.textFlow;
        std::optional<std::uint32_t> at;
        if (flow.autoMode) {
            // During a voice this is a time to look again, not an end, and autoEnds() refuses to
            // finish on it.
            if (voicePlaying(s_)) return s_.platform->now() + kVoicePoll;
            const int t = flow.autoModeTime;
            // A negative autoModeTime is a time per character: -50 with 20 characters waits 1000
            // ms. The product is formed in 64 bits and capped below, so that reached() can still
            // compare it.
            const long long ms = t >= 0 ? t : -static_cast<long long>(t) * flow.lastTextCharacters;
            at = autoStart_ + static_cast<std::uint32_t>(std::min<long long>(ms, 0x7fffffff));
        }
        if (flow.autoClick) at = earliest(at, start_ + static_cast<std::uint32_t>(flow.autoClickTime));
        return at;
    }

    // TIME replaces the measured time when given; a timeout reports its set length, not the slight
    // overshoot.
    int finish(int result, std::optional<int> time = std::nullopt) {
        result_ = result;
        auto& b = s_.buttons;
        b.lastWaitTime = time ? *time : static_cast<int>(elapsed());
        platform::logEvent("button", {{"mode", modeName(mode_)}, {"result", result}, {"time", b.lastWaitTime}});
        return result;
    }

    // A click, the wheel, the right button and the area line end the page
    // of choice-text buttons, outside the selection mode.
    bool endWithPage(int result) {
        if (mode_ != ButtonWaitMode::Select && choiceButtonsShown()) {
            // The page is committed to the message log before the text is cleared.
            s_.messageLog.commit();
            clearText(s_);
        }
        finish(result);
        return true;
    }

    bool choiceButtonsShown() const {
        return std::any_of(s_.buttons.buttons.begin(), s_.buttons.buttons.end(),
                           [](const ButtonRecord& b) { return b.kind == ButtonKind::ChoiceText; });
    }

    // Without a hover the number is 0, which is what a click beside all buttons returns.
    int hoveredNumber() const {
        switch (hover_.kind) {
            case ButtonHover::Kind::Button: return s_.buttons.buttons[static_cast<size_t>(hover_.index)].number;
            case ButtonHover::Kind::Text: return s_.textFlow.textButtons[static_cast<size_t>(hover_.index)].number;
            case ButtonHover::Kind::None: break;
        }
        return 0;
    }

    ButtonHover hitTest(int px, int py) {
        const auto& set = s_.buttons.settings;
        const auto& ts = s_.textWindow.settings;
        if (set.textButtonsActive) {
            const int text = hitTestTextButtons(s_.textFlow.textButtons, set.maskNumber, px, py,
                                                {ts.textLeft, ts.pitchX, ts.pitchY, ts.columns});
            if (text >= 0) return {ButtonHover::Kind::Text, text};
        }
        std::function<bool(const ButtonRecord&, int, int)> opaque;
        // Without pixelExact the function stays empty, and the hit test then goes by rectangles
        // alone.
        if (set.pixelExact)
            opaque = [this](const ButtonRecord& b, int x, int y) {
                const SpriteSlot& slot = lspSlot(s_, b.sprite);
                // The point is made relative to the sprite's slot, since the surface is addressed
                // from its own corner.
                return !isTransparentAt(slot.surface, x - slot.x, y - slot.y);
            };
        const int index = hitTestButtons(s_.buttons.buttons, set.maskNumber, px, py, opaque);
        if (index >= 0) return {ButtonHover::Kind::Button, index};
        return {};
    }

    bool areaLineCrossed(int py) const {
        const int line = s_.buttons.settings.areaLine;
        // A positive line ends the wait above it, a negative one below its absolute value: 100 is
        // crossed at py 99, -400 at py 401. Zero switches it off.
        return (line > 0 && py < line) || (line < 0 && py > -line);
    }

    // A pointer move: the area line, then the hover.
    bool pointerMoved() {
        const int px = s_.window.lastX, py = s_.window.lastY;
        // hoverPending_ forces the first test although the pointer has not moved since the wait
        // began.
        if (!hoverPending_ && px == px_ && py == py_) return false;
        hoverPending_ = false;
        px_ = px;
        py_ = py;
        if (areaLineCrossed(py)) {
            const ButtonHover none{};
            if (!s_.buttons.keepWindow) changeHover(s_, hover_, none);
            hover_ = none;
            return endWithPage(-4);
        }
        const ButtonHover now = hitTest(px, py);
        // hover_ must still hold the old button here, because changeHover has to restore it.
        changeHover(s_, hover_, now);
        hover_ = now;
        return false;
    }

    bool pressed(Key key) {
        const int code = keyCodeOf(key);
        const bool isDown = down(s_, key);
        // The call also stores the new state, so a second call for the same key in one pass would
        // miss the press. A key must therefore be asked about in one place per pass.
        const bool edge = isDown && !wasDown_[code];
        wasDown_[code] = isDown;
        return edge;
    }

    // The buttons Up and Down walk through: those placed at positive x and y.
    void stepPointer(int direction) {
        const auto& buttons = s_.buttons.buttons;
        const int count = static_cast<int>(buttons.size());
        auto eligible = [&](int i) {
            const ButtonRecord& b = buttons[static_cast<size_t>(i)];
            return b.x > 0 && b.y > 0 && b.number > s_.buttons.settings.maskNumber;
        };
        // The walk uses a ring of count + 1 places, the extra one standing for no button. With
        // three buttons, Down from index 2 meets place 3, which is skipped, and then 0. Without a
        // hover, Down starts at the first button and Up at the last. If no button is eligible the
        // pointer stays where it is.
        const int from = hover_.kind == ButtonHover::Kind::Button ? hover_.index : (direction > 0 ? -1 : count);
        for (int step = 1; step <= count + 1; ++step) {
            // The remainder is made positive in two steps, since -1 % 4 is -1 in C++; adding 4
            // gives 3.
            const int i = ((from + direction * step) % (count + 1) + (count + 1)) % (count + 1);
            if (i >= count || !eligible(i)) continue;
            const auto [x, y] = pointerTarget(buttons[static_cast<size_t>(i)]);
            movePointerTo(s_, x, y);
            return;
        }
    }

    // The button's top-left, or with `transbtn` its first opaque pixel.
    std::pair<int, int> pointerTarget(const ButtonRecord& b) {
        const bool sprite = b.kind == ButtonKind::Sprite || b.kind == ButtonKind::ExtendedSprite;
        if (!s_.buttons.settings.pixelExact || !sprite) return {b.x, b.y};
        const SpriteSlot& slot = lspSlot(s_, b.sprite);
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                if (!isTransparentAt(slot.surface, x, y)) return {b.x + x, b.y + y};
        // A sprite without an opaque pixel in the button's area falls back to the corner.
        return {b.x, b.y};
    }

    void arrows() {
        // With cursorKeys set, the arrows are counted keys and return codes. Reading them here as
        // well would use up their press before countedKey sees it.
        if (s_.window.buttonKeys.cursorKeys) return;
        const std::uint32_t now = s_.platform->now();
        const bool up = pressed(Key::Up), dn = pressed(Key::Down);
        const bool held = down(s_, Key::Up) || down(s_, Key::Down);
        if (up || dn) {
            // A new press moves at once, and holding repeats the step every 125 ms. Up wins when
            // both are pressed.
            stepPointer(up ? -1 : 1);
            nextArrowMove_ = now + kKeyRepeat;
        } else if (held && arrowHeld_ && reached(now, nextArrowMove_)) {
            stepPointer(down(s_, Key::Up) ? -1 : 1);
            nextArrowMove_ = now + kKeyRepeat;
        }
        arrowHeld_ = held;
    }

    // Shift+C: the page being written goes to the clipboard.
    void copyPage() {
        const bool isDown = down(s_, Key::C);
        // C has its own edge state here, so looking for the copy does not use up the press in
        // wasDown_. Shift must already be down when C goes down.
        const bool edge = isDown && !cWasDown_;
        cWasDown_ = isDown;
        if (!edge || !keyIsDown(s_, keycode::kShift)) return;
        copiedC_ = true;
        s_.platform->clipboard().setText(platform::sjisToUtf8(s_.messageLog.page(0) + "\n"));
    }

    // A counted key returns once it is let go, or after 125 ms held.
    bool countedKey() {
        const std::uint32_t now = s_.platform->now();
        // While a key is pending no other counted key is looked at, so the first one pressed
        // decides the code.
        if (pendingKey_) {
            if (!down(s_, pendingKey_->key) || reached(now, pendingSince_ + kKeyRepeat)) {
                finish(pendingKey_->result);
                return true;
            }
            return false;
        }
        for (const KeyReturn& k : keys_) {
            if (k.key == Key::C && copiedC_) {
                copiedC_ = false;
                continue;
            }
            if (!pressed(k.key)) continue;
            pendingKey_ = k;
            pendingSince_ = now;
            // The character the press may have queued is removed, so that later readers of the
            // queue do not get it.
            dropCharacters(s_);
            return false;
        }
        return false;
    }

    bool enterKey() {
        const bool isDown = down(s_, Key::Return);
        // Enter counts as soon as it is down, but only after it was seen up once in this wait, so
        // an Enter still held from before does not end it.
        if (!isDown) enterSeenUp_ = true;
        if (!s_.window.buttonKeys.enter || !isDown || !enterSeenUp_) return false;
        dropCharacters(s_);
        finish(-19);
        return true;
    }

    // Space and Escape count when they are let go.
    bool spaceAndEscape() {
        const ButtonWaitKeys& k = s_.window.buttonKeys;
        if (!k.useEscSpace) return false;
        // With spaceClicks, Space is not handled here and returns no code of its own.
        if (!k.spaceClicks) {
            if (down(s_, Key::Space)) {
                spaceHeld_ = true;
                dropCharacters(s_);
                // A click raised while Space is held is dropped, so the wait goes on until the
                // release returns -11.
                s_.input.click = false;
            } else if (spaceHeld_) {
                finish(-11);
                return true;
            }
        }
        if (down(s_, Key::Escape)) {
            escapeHeld_ = true;
        } else if (escapeHeld_) {
            escapeHeld_ = false;
            // With escOutCursor, Escape over a button moves the pointer to the set place instead
            // of ending the wait. Escape with nothing hovered returns -10.
            if (!(k.escOutCursor && hover_.kind != ButtonHover::Kind::None)) {
                finish(-10);
                return true;
            }
            movePointerTo(s_, k.escOutX, k.escOutY);
        }
        return false;
    }

    bool pressCounts() const {
        const PressMode mode = s_.buttons.settings.pressMode;
        if (mode == PressMode::Release || !leftButtonIsDown(s_)) return false;
        // PressOutside counts a held button just where nothing is hovered, so it returns 0; over a
        // button the wait needs a real click.
        return mode == PressMode::AnyPress || hover_.kind == ButtonHover::Kind::None;
    }

    bool click() {
        if (!s_.input.click && !pressCounts()) return false;
        // Lowered before returning, so the same click does not also end the next wait.
        s_.input.lowerClickFlags();
        if (hover_.kind == ButtonHover::Kind::Text) s_.buttons.hoveredTextButton = hover_.index;
        return endWithPage(hoveredNumber());
    }

    bool wheel() {
        const int delta = s_.input.wheelDelta;
        // Cleared even when the wheel is not in use, so that turns do not add up.
        s_.input.wheelDelta = 0;
        if (delta == 0 || !s_.window.buttonKeys.useWheel) return false;
        return endWithPage(delta > 0 ? -2 : -3);
    }

    bool hoverReturn() {
        const ButtonWaitKeys& k = s_.window.buttonKeys;
        // Hovering alone ends the wait when the number lies from hoverMin to hoverMax, both
        // included. A hoverMin of 0 or less switches this off.
        if (k.hoverMin <= 0 || hover_.kind == ButtonHover::Kind::None) return false;
        const int n = hoveredNumber();
        if (n < k.hoverMin || n > k.hoverMax) return false;
        finish(n);
        return true;
    }

    bool timedOut() {
        const auto& set = s_.buttons.settings;
        if (set.timeout < 0 || elapsed() <= static_cast<std::uint32_t>(set.timeout)) return false;
        if (set.timeoutWaitsVoice && voicePlaying(s_)) return false;
        flushPersistent();
        // With the wheel in use -2 already means a turn with positive delta, so the timeout
        // returns -5 instead.
        finish(s_.window.buttonKeys.useWheel ? -5 : -2, set.timeout);
        return true;
    }

    bool autoEnds() {
        if (mode_ != ButtonWaitMode::Text) return false;
        const auto& flow = s_.textFlow;
        const std::uint32_t now = s_.platform->now();
        // The start moves along while the voice plays, so the full auto time runs after it. start_
        // is left alone, as the timeout and the reported time are measured from it.
        if (flow.autoMode && voicePlaying(s_)) autoStart_ = now;  // counts from the voice's end
        const auto at = autoDeadline();
        if (!at || !reached(now, *at) || (flow.autoMode && voicePlaying(s_))) return false;
        finish(0);
        return true;
    }

    void flushPersistent() {
        if (persisted_) return;
        // Set before the hook is called, so the files are written at most once in a wait, whether
        // by the one-second mark or by a timeout.
        persisted_ = true;
        if (s_.hooks.flushPersistentState) s_.hooks.flushPersistentState(s_);
    }

    // One pass of the wait: true when it has its result.
    bool pass() {
        auto& flow = s_.textFlow;
        // This must come before the skipping test below, which would end a text wait with 0 when
        // skip mode is switched on and hide the -60.
        if (s_.window.buttonKeys.skipOff) {
            if (flow.skipMode != skipAtStart_) return finish(-60), true;
            if (flow.autoMode != autoAtStart_) return finish(-61), true;
        }
        if (mode_ == ButtonWaitMode::Text && skipping()) return finish(0), true;
        if (waitInterrupted(s_)) return finish(0), true;
        if (!persisted_ && elapsed() >= kPersistAfter) flushPersistent();
        // Time is tested before input, so a timeout that is due wins over a click arriving in the
        // same pass.
        if (timedOut() || autoEnds()) return true;
        // The hover is brought up to date before the click is looked at, so the click returns the
        // button now under the pointer.
        if (pointerMoved()) return true;
        arrows();
        copyPage();
        if (countedKey() || enterKey() || spaceAndEscape()) return true;
        if (click() || wheel()) return true;
        if (s_.input.rightClick) {
            s_.input.lowerClickFlags();
            return endWithPage(-1);
        }
        // Comes last, so a key, click or wheel turn in the same pass decides the result first.
        return hoverReturn();
    }

    EngineState& s_;
    ButtonWaitMode mode_;
    std::vector<KeyReturn> keys_;
    std::array<bool, 256> wasDown_{};
    std::uint32_t start_ = 0, autoStart_ = 0;
    bool skipAtStart_ = false, autoAtStart_ = false;
    bool persisted_ = false;
    bool hoverPending_ = true;
    int px_ = -1, py_ = -1;
    ButtonHover hover_;
    std::optional<KeyReturn> pendingKey_;
    std::uint32_t pendingSince_ = 0;
    bool arrowHeld_ = false;
    std::uint32_t nextArrowMove_ = 0;
    bool enterSeenUp_ = false, spaceHeld_ = false, escapeHeld_ = false, copiedC_ = false, cWasDown_ = false;
    int result_ = 0;
};

}  // namespace

int buttonWait(EngineState& s, ButtonWaitMode mode) { return ButtonWaitLoop(s, mode).run(); }

void movePointerTo(EngineState& s, int x, int y) {
    s.platform->warpPointer(x, y);
    // The stored position is set here as well as the real pointer, so code reading it sees the new
    // place before the posted move is handled.
    s.window.devices.pointerX = x;
    s.window.devices.pointerY = y;
    platform::InputEvent move;
    move.type = platform::InputEvent::Type::MouseMove;
    move.x = x;
    move.y = y;
    postMessage(s, move);
}
