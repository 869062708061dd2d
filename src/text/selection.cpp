/*
 * Draws a list of choices into the text window and waits until one is picked, cancelled or
 * interrupted. selectionLoop() makes a SelectionRun, whose run() draws the choices, clears the
 * waiting input and hands pass() to waitForInput(). Mouse and arrow keys share one path: arrows()
 * only moves the pointer, and pointerMoved() alone finds the choice under it with choiceAt() and
 * lights it up. A click then picks hovered_, so the layout recorded in layOut() has to match what
 * was drawn.
 */
#include "text/selection.h"

#include <algorithm>
#include <functional>

#include "engine/engine_state.h"
#include "platform/event_log.h"
#include "text/button_wait.h"
#include "text/choice_text.h"
#include "text/device_state.h"
#include "text/event_loop.h"
#include "text/key_names.h"
#include "text/lookback_viewer.h"
#include "text/text_window.h"

namespace {

using platform::Key;

constexpr std::uint32_t kKeyRepeat = 125;

// The signed difference keeps the test right when the 32-bit clock wraps: now 5 against deadline
// 0xFFFFFFF0 gives 21, so it is reached. This holds while the two lie less than 2^31 apart.
bool reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

void playVoice(EngineState& s, const std::string& file) {
    if (!file.empty() && s.hooks.playSystemVoice) s.hooks.playSystemVoice(s, file);
}

bool down(const EngineState& s, Key key) { return keyIsDown(s, keyCodeOf(key)); }

// Takes the idle step away while it lives, when HOLD says so.
class IdleStepHeld {
public:
    IdleStepHeld(EngineState& s, bool hold) : s_(s), hold_(hold) {
        // A moved-from std::function has unspecified contents, so the hook is set to null
        // explicitly. The destructor puts it back however run() is left.
        if (hold_) idle_ = std::move(s_.hooks.idleStep), s_.hooks.idleStep = nullptr;
    }
    ~IdleStepHeld() {
        if (hold_) s_.hooks.idleStep = std::move(idle_);
    }
    IdleStepHeld(const IdleStepHeld&) = delete;
    IdleStepHeld& operator=(const IdleStepHeld&) = delete;

private:
    EngineState& s_;
    bool hold_;
    std::function<void(EngineState&)> idle_;
};

class SelectionRun {
public:
    SelectionRun(EngineState& s, const std::vector<std::string>& texts, const SelectionLook& look)
        : s_(s), texts_(texts), look_(look) {}

    int run(int column, int line) {
        playVoice(s_, look_.enterVoice);
        s_.textFlow.skipMode = false;
        showWindow();
        layOut(column, line);
        flushInput(s_);
        s_.input.lowerClickFlags();
        s_.input.wheelDelta = 0;
        hoverPending_ = !s_.textFlow.kanadeMode;
        // The move a wait posts at its start, with the pointer where it is now.
        if (hoverPending_) {
            s_.window.lastX = s_.window.devices.pointerX;
            s_.window.lastY = s_.window.devices.pointerY;
        }
        // Keys already down on entry are recorded here, so the first pass does not take them for
        // new presses.
        upWasDown_ = down(s_, Key::Up);
        downWasDown_ = down(s_, Key::Down);
        const std::string kind = look_.menuMode ? look_.waitKind : "choice";
        // Menu mode runs no idle step.
        IdleStepHeld held(s_, look_.menuMode);
        for (bool logged = false;; logged = true) {
            // One call keeps one deadline, while pass() may start or end a key repeat; each turn
            // of the loop therefore asks deadline() again.
            if (waitForInput(s_, kind, [this] { return pass(); }, deadline(), logged)) break;
            if (waitInterrupted(s_)) {
                picked_ = 0;
                break;
            }
        }
        return picked_;
    }

private:
    void showWindow() {
        auto& w = s_.textWindow;
        if (w.windowDisplayed) recomposeAndShow(s_, windowRect(s_, 2));
        else showTextWindow(s_);
    }

    void layOut(int column, int line) {
        const auto& set = s_.textWindow.settings;
        layout_ = {set.textLeft, set.textTop, set.pitchX, set.pitchY, column, 0, {}};
        column_ = column;
        int c = column;
        for (const std::string& text : texts_) {
            layout_.lineOf.push_back(line);
            const int start = c;
            // The returned column less the start is this choice's width, and the widest one sets
            // the clickable width of all. The line was pushed just above, so lineOf.size() - 1 is
            // this choice's index.
            layout_.width = std::max(layout_.width, drawChoiceText(s_, text, c, line, offColour(layout_.lineOf.size() - 1)) - start);
        }
        layout_.lineOf.push_back(line);
    }

    void redraw(int k, bool highlighted) {
        // -1 means no choice, which lets callers pass hovered_ without a check.
        if (k < 0) return;
        int column = k == 0 ? column_ : 0, line = layout_.lineOf[static_cast<size_t>(k)];
        drawChoiceText(s_, texts_[static_cast<size_t>(k)], column, line, highlighted ? look_.on : offColour(static_cast<size_t>(k)));
    }

    std::uint32_t offColour(size_t k) const { return k < look_.offOf.size() ? look_.offOf[k] : look_.off; }

    std::optional<std::uint32_t> deadline() const {
        if (arrowHeld_) return nextArrowMove_;
        return std::nullopt;
    }

    void pointerMoved() {
        const int x = s_.window.lastX, y = s_.window.lastY;
        // hoverPending_ forces the hit test for a pointer that has not moved, as after the
        // lookback or the right-click action.
        if (!hoverPending_ && x == px_ && y == py_) return;
        hoverPending_ = false;
        px_ = x;
        py_ = y;
        const int now = choiceAt(layout_, x, y);
        if (now == hovered_) return;
        if (now >= 0) playVoice(s_, look_.moveVoice);
        redraw(hovered_, false);
        redraw(now, true);
        hovered_ = now;
    }

    void movePointerToChoice(int k) {
        // One pixel to the right, because choiceAt() leaves out the left edge: with textLeft 8,
        // column 2 and pitchX 26 the edge is 60, and the pointer goes to 61.
        movePointerTo(s_, layout_.textLeft + layout_.column * layout_.pitchX + 1,
                      layout_.textTop + layout_.lineOf[static_cast<size_t>(k)] * layout_.pitchY);
    }

    void arrows() {
        const int count = static_cast<int>(texts_.size());
        const bool up = down(s_, Key::Up), dn = down(s_, Key::Down);
        const bool upPressed = up && !upWasDown_, downPressed = dn && !downWasDown_;
        upWasDown_ = up;
        downWasDown_ = dn;
        const std::uint32_t now = s_.platform->now();
        int direction = upPressed ? -1 : downPressed ? 1 : 0;
        if (!direction && arrowHeld_ && (up || dn) && reached(now, nextArrowMove_)) direction = up ? -1 : 1;
        arrowHeld_ = up || dn;
        if (!direction || count == 0) return;
        nextArrowMove_ = now + kKeyRepeat;
        // With nothing hovered, down starts from -1 and lands on 0, up starts from count and lands
        // on the last choice. The double modulo wraps both ways: of 3 choices, up from 0 gives -1,
        // then 2.
        const int from = hovered_ >= 0 ? hovered_ : (direction > 0 ? -1 : count);
        movePointerToChoice(((from + direction) % count + count) % count);
    }

    // The right button, or Escape once let go.
    bool cancelAsked() {
        if (s_.input.rightClick) {
            s_.input.lowerClickFlags();
            return true;
        }
        // While Escape is down it is only remembered; the cancel is reported in the first pass
        // that finds it up again.
        if (down(s_, Key::Escape)) {
            escapeHeld_ = true;
            return false;
        }
        if (!escapeHeld_) return false;
        escapeHeld_ = false;
        return true;
    }

    bool pass() {
        if (waitInterrupted(s_)) return picked_ = 0, true;
        arrows();
        pointerMoved();
        if (s_.input.click) {
            s_.input.lowerClickFlags();
            if (hovered_ >= 0) {
                playVoice(s_, look_.clickVoice);
                redraw(hovered_, false);
                picked_ = hovered_;
                return true;
            }
        }
        const int wheel = s_.input.wheelDelta;
        s_.input.wheelDelta = 0;
        if (wheel > 0 && !look_.menuMode) {
            showLookback(s_);
            hoverPending_ = true;
        }
        if (cancelAsked()) {
            redraw(hovered_, false);
            // Forgetting the hovered choice matters when the selection goes on: with hoverPending_
            // set, the next pass sees a change from -1 and lights the choice under a still pointer
            // again.
            hovered_ = -1;
            if (look_.menuMode) {
                playVoice(s_, look_.cancelVoice);
                return picked_ = -1, true;
            }
            const bool ended = s_.hooks.rightClickAction && s_.hooks.rightClickAction(s_, 's');
            if (ended || waitInterrupted(s_)) return picked_ = -1, true;
            hoverPending_ = true;
        }
        return false;
    }

    EngineState& s_;
    const std::vector<std::string>& texts_;
    const SelectionLook& look_;
    ChoiceLayout layout_;
    int column_ = 0;
    int hovered_ = -1;
    int picked_ = -1;
    bool hoverPending_ = true;
    int px_ = -1, py_ = -1;
    bool upWasDown_ = false, downWasDown_ = false, arrowHeld_ = false, escapeHeld_ = false;
    std::uint32_t nextArrowMove_ = 0;
};

}  // namespace

SelectionLook choiceLook(const EngineState& s) {
    const SelectionState& sel = s.selection;
    SelectionLook look;
    look.on = sel.colours.on;
    look.off = sel.colours.off;
    look.enterVoice = sel.voices[0];
    look.moveVoice = sel.voices[1];
    look.clickVoice = sel.voices[2];
    return look;
}

int choiceAt(const ChoiceLayout& layout, int x, int y) {
    const int left = layout.textLeft + layout.column * layout.pitchX;
    const int right = layout.textLeft + (layout.column + layout.width) * layout.pitchX;
    if (x <= left || x > right) return -1;
    // With textTop 10, pitchY 30 and lineOf {3, 5, 6}, choice 0 covers y 100 to 159 and choice 1
    // covers 160 to 189. Writing k + 1 < size() also keeps an empty lineOf from underflowing.
    for (size_t k = 0; k + 1 < layout.lineOf.size(); ++k) {
        const int top = layout.textTop + layout.lineOf[k] * layout.pitchY;
        const int bottom = layout.textTop + layout.lineOf[k + 1] * layout.pitchY;
        if (y >= top && y < bottom) return static_cast<int>(k);
    }
    return -1;
}

int selectionLoop(EngineState& s, int column, int line, const std::vector<std::string>& texts, const SelectionLook& look) {
    return SelectionRun(s, texts, look).run(column, line);
}
