/*
 * Runs the yes/no question and the slot list on the menu screen, each keeping control until there
 * is an answer, a cancel or a request that ends the wait. YesNoRun gives waitForInput its pass
 * method, which turns arrow keys into pointer moves, lights the answer under the pointer and then
 * reads the click flags. The slot list prepares lines and colours, leaves the input to
 * selectionLoop and judges the slot it returns. Both write their outcome to the event log.
 */
#include "text/in_window_dialogs.h"

#include <cstdio>
#include <vector>

#include "engine/engine_state.h"
#include "engine/save_slots.h"
#include "platform/event_log.h"
#include "platform/local_time.h"
#include "platform/text_encoding.h"
#include "text/button_wait.h"
#include "text/device_state.h"
#include "text/event_loop.h"
#include "text/key_names.h"
#include "text/menu_screen.h"
#include "text/selection.h"

namespace {

using platform::Key;

constexpr std::uint32_t kKeyRepeat = 125;

// The signed difference survives the clock's wrap: now 5 and deadline 0xFFFFFFFB differ by 10, so
// it is reached. This holds while the two are less than 2^31 apart.
bool reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }
bool down(const EngineState& s, Key key) { return keyIsDown(s, keyCodeOf(key)); }
int bytesOf(std::string_view text) { return static_cast<int>(text.size()); }

// Digits and spaces in full width (Shift-JIS).
std::string fullWidth(std::string_view ascii) {
    std::string out;
    for (char c : ascii) {
        // '5' becomes 0x82 0x54. Other bytes pass unchanged, and two-byte characters come through
        // whole, since their second bytes start at 0x40, above the digits and the space.
        if (c >= '0' && c <= '9') out += {'\x82', static_cast<char>(0x4F + (c - '0'))};
        else if (c == ' ') out += "\x81\x40";
        else out += c;
    }
    return out;
}

// SLOT counts from 0, the save files from 1. An empty result, for a missing file or an unreadable
// time, is what marks the slot as empty in the list.
std::string slotTime(EngineState& s, int slot) {
    auto file = existingSaveFile(s, slot + 1);
    if (!file) return {};
    const auto time = platform::modificationLocalTime(*file);
    if (!time) return {};
    char text[64];
    // The padding gives every time the same twelve full-width characters, so the lines stay
    // aligned.
    std::snprintf(text, sizeof text, "%2d\x8C\x8E%2d\x93\xFA%2d\x8E\x9E%02d\x95\xAA", time->month, time->day,
                  time->hour, time->minute);  // 月 日 時 分
    return fullWidth(text);
}

// The answers of the question and where they are.
class YesNoRun {
public:
    YesNoRun(EngineState& s, MenuScreen& screen, std::string_view question) : s_(s), screen_(screen), question_(question) {}

    int run() {
        const MenuLook& look = s_.rightClick.look;
        const int w = s_.script.screenWidth, h = s_.script.screenHeight;
        playMenuVoice(s_, 0);
        screen_.clear();
        screen_.draw(question_, menuTextLeft(s_, bytesOf(question_)), h / 2 - look.pitchY, s_.textWindow.textColour);
        x_[0] = w / 2 - 4 * look.pitchX;
        x_[1] = w / 2 + 2 * look.pitchX;
        y_ = h / 2 + look.pitchY;
        drawAnswer(0, false);
        drawAnswer(1, false);
        // Clicks left over from whatever opened the question must not answer it.
        flushInput(s_);
        s_.input.lowerClickFlags();
        escapeHeld_ = down(s_, Key::Escape);
        int result = -1;
        for (bool logged = false;; logged = true) {
            // A false return may only mean that the arrow repeat is due; the loop then waits again
            // with a new deadline, and LOGGED keeps the question from being logged twice.
            if (waitForInput(s_, "question", [&] { return pass(result); }, deadline(), logged)) break;
            if (waitInterrupted(s_)) {
                result = -1;
                break;
            }
        }
        platform::logEvent("question", {{"text", platform::sjisToUtf8(question_)}, {"answer", result}});
        return result;
    }

private:
    void drawAnswer(int k, bool on) {
        const MenuLook& look = s_.rightClick.look;
        screen_.draw(platform::utf8ToSjis(k == 0 ? "はい" : "いいえ"), x_[k], y_, on ? look.on : look.off);
    }

    // The answers start six pitches apart and each reaches three to either side, so their areas
    // meet. With a screen 640 wide and pitchX 24, "はい" covers 152 to 296 and "いいえ" 296 to 440; the
    // shared column goes to "はい".
    int answerAt(int x, int y) const {
        const MenuLook& look = s_.rightClick.look;
        if (y < y_ - look.pitchY || y > y_ + look.pitchY) return -1;
        for (int k = 0; k < 2; ++k)
            if (x >= x_[k] - 3 * look.pitchX && x <= x_[k] + 3 * look.pitchX) return k;
        return -1;
    }

    // A held key need not send messages, so the wait has to wake by itself for the next repeat.
    std::optional<std::uint32_t> deadline() const {
        if (arrowHeld_) return nextArrowMove_;
        return std::nullopt;
    }

    void hover(int k) {
        // Without this the voice would play and the answers be redrawn on every pass.
        if (k == hovered_) return;
        if (k >= 0) playMenuVoice(s_, 2);
        if (hovered_ >= 0) drawAnswer(hovered_, false);
        if (k >= 0) drawAnswer(k, true);
        hovered_ = k;
    }

    void arrows() {
        const bool toYes = down(s_, Key::Left) || down(s_, Key::Up);
        const bool toNo = down(s_, Key::Right) || down(s_, Key::Down);
        const std::uint32_t now = s_.platform->now();
        // Must be worked out before arrowHeld_ is updated: a fresh press moves at once, a held key
        // only when its repeat is due.
        const bool pressed = (toYes || toNo) && (!arrowHeld_ || reached(now, nextArrowMove_));
        arrowHeld_ = toYes || toNo;
        if (!pressed) return;
        nextArrowMove_ = now + kKeyRepeat;
        // With keys for both directions down, yes wins.
        const int k = toYes ? 0 : 1;
        // The point lies just inside the area that answerAt gives to this answer.
        movePointerTo(s_, x_[k] + 1, y_ + 1);
    }

    // Returns true when the wait is over, with the answer in RESULT. The hover comes before the
    // click, so a click counts for the answer now under the pointer; one beside both answers is
    // used up without effect.
    bool pass(int& result) {
        if (waitInterrupted(s_)) return result = -1, true;
        arrows();
        hover(answerAt(s_.window.lastX, s_.window.lastY));
        if (s_.input.click) {
            s_.input.lowerClickFlags();
            if (hovered_ >= 0) {
                playMenuVoice(s_, hovered_ == 0 ? 5 : 6);
                // Position 0 is "はい", but the result for yes is 1.
                return result = hovered_ == 0 ? 1 : 0, true;
            }
        }
        bool cancel = false;
        if (s_.input.rightClick) {
            s_.input.lowerClickFlags();
            cancel = true;
        }
        const bool escape = down(s_, Key::Escape);
        // Escape cancels when it is let go, which is why the state of the previous pass is kept.
        if (escapeHeld_ && !escape) cancel = true;
        escapeHeld_ = escape;
        if (!cancel) return false;
        playMenuVoice(s_, 1);
        return result = -1, true;
    }

    EngineState& s_;
    MenuScreen& screen_;
    std::string question_;
    int x_[2] = {0, 0};
    int y_ = 0;
    int hovered_ = -1;
    bool escapeHeld_ = false, arrowHeld_ = false;
    std::uint32_t nextArrowMove_ = 0;
};

}  // namespace

// INDEX is not checked against the table. The dialogs here use 0 for opening, 1 cancel, 2 moving,
// 3 a slot taken, 4 an empty slot refused, 5 yes and 6 no.
void playMenuVoice(EngineState& s, int index) {
    const std::string& file = s.rightClick.look.voices[static_cast<size_t>(index)];
    if (!file.empty() && s.hooks.playSystemVoice) s.hooks.playSystemVoice(s, file);
}

int yesNoInWindow(EngineState& s, MenuScreen& screen, std::string_view question) {
    return YesNoRun(s, screen, question).run();
}

std::string slotLine(const EngineState& s, int slot, int count) {
    std::string line = s.rightClick.slotName;
    // In a list of 12, slots 1 to 9 get a full-width space so that their digits line up with those
    // of 10 to 12.
    if (count > 9 && slot < 9) line += "\x81\x40";
    line += fullWidth(std::to_string(slot + 1));
    line += "\x81\x40";
    return line;
}

SlotChoice slotListInWindow(EngineState& s, MenuScreen& screen, bool save) {
    const RightClickState& rc = s.rightClick;
    const MenuLook& look = rc.look;
    const int count = rc.slotCount;
    const int h = s.script.screenHeight;
    std::vector<std::string> lines;
    SelectionLook selection;
    std::vector<bool> empty;
    for (int k = 0; k < count; ++k) {
        const std::string time = slotTime(s, k);
        lines.push_back(slotLine(s, k, count) + (time.empty() ? platform::utf8ToSjis("－－－－－－－－－－－－") : time));
        selection.offOf.push_back(time.empty() ? look.disabled : look.off);
        empty.push_back(time.empty());
    }
    selection.on = look.on;
    selection.off = look.off;
    selection.moveVoice = look.voices[2];
    selection.cancelVoice = look.voices[1];
    selection.menuMode = true;
    selection.waitKind = "slotlist";
    const std::string& title = save ? rc.saveTitle : rc.loadTitle;
    // Goes round again only when an empty slot was picked for loading; lines and times are those
    // read at the start.
    for (;;) {
        playMenuVoice(s, 0);
        screen.clear();
        // With h 480, pitchY 30 and 10 slots the title is at 60 and the list starts at 120. A long
        // list would push the title off the top, so it stops at 1.
        screen.draw(title, menuTextLeft(s, bytesOf(title)), std::max(1, h / 2 - (count / 2 + 1) * look.pitchY),
                    s.textWindow.textColour);
        int picked = -1;
        if (count > 0) {
            // A reference to the text window's own settings, which keep the new position after the
            // return.
            auto& set = s.textWindow.settings;
            set.textLeft = menuTextLeft(s, bytesOf(lines[0]));
            set.textTop = h / 2 - (count / 2 - 1) * look.pitchY;
            picked = selectionLoop(s, 0, 0, lines, selection);
            // A pick can't be relied on once a request has ended the wait, so it counts as a
            // cancel.
            if (waitInterrupted(s)) picked = -1;
        } else {
            // Only the title: the list waits for its cancel.
            picked = selectionLoop(s, 0, 0, {}, selection);
            picked = -1;
        }
        // Saving may take an empty slot; loading has nothing to read there.
        if (picked >= 0 && !save && empty[static_cast<size_t>(picked)]) {
            playMenuVoice(s, 4);
            platform::logEvent("slotlist", {{"save", save}, {"slot", picked}, {"refused", true}});
            continue;
        }
        if (picked >= 0) playMenuVoice(s, 3);
        platform::logEvent("slotlist", {{"save", save}, {"slot", picked}});
        if (picked < 0) return {};
        return {picked, lines[static_cast<size_t>(picked)]};
    }
}
