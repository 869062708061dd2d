/*
 * Waits for one input on the second button set and returns it as a name, such as "S5" for a click
 * on sprite 5, "TIMEOUT" or a key's name. BExecLoop::run clears old input and hands pass to
 * waitForInput, which calls it until it yields a result or the time from deadline comes. Hover
 * state and the timeout clock live in the engine's button set and so outlast a call, while the
 * start time and result belong to one call.
 */
#include "text/second_button_set.h"

#include <optional>

#include "engine/engine_state.h"
#include "graphics/sprite_access.h"
#include "platform/event_log.h"
#include "text/button_drawing.h"
#include "text/device_state.h"
#include "text/event_loop.h"
#include "text/key_names.h"

namespace {

using platform::Key;

constexpr std::uint32_t kPersistAfter = 1000;
constexpr std::uint32_t kVoicePoll = 10;

// The signed difference keeps the comparison right when the 32-bit clock wraps: now = 2 against a
// deadline of 0xFFFFFFFE gives 4, so it is reached. The two times must lie less than 2^31 apart.
bool reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

// The keys a bexec returns by name, in the order they are looked at.
struct NamedKey {
    Key key;
    const char* name;
};

// The order decides which name is returned when several keys are down: A with CTRL gives "A". The
// letter, digit and function keys are computed by offset, so each of these groups must be
// consecutive in Key.
std::vector<NamedKey> namedKeys() {
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                           "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const kFunctions[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    std::vector<NamedKey> keys;
    for (int i = 0; i < 26; ++i) keys.push_back({static_cast<Key>(static_cast<int>(Key::A) + i), kLetters[i]});
    for (int i = 0; i < 10; ++i) keys.push_back({static_cast<Key>(static_cast<int>(Key::Digit0) + i), kDigits[i]});
    for (const NamedKey& k : {NamedKey{Key::Space, "SPACE"}, NamedKey{Key::Return, "RETURN"}, NamedKey{Key::Ctrl, "CTRL"},
                              NamedKey{Key::Up, "UP"}, NamedKey{Key::Down, "DOWN"}, NamedKey{Key::Left, "LEFT"},
                              NamedKey{Key::Right, "RIGHT"}})
        keys.push_back(k);
    for (int i = 0; i < 12; ++i) keys.push_back({static_cast<Key>(static_cast<int>(Key::F1) + i), kFunctions[i]});
    for (const NamedKey& k : {NamedKey{Key::PageUp, "PAGEUP"}, NamedKey{Key::PageDown, "PAGEDOWN"},
                              NamedKey{Key::Shift, "SHIFT"}, NamedKey{Key::Escape, "ESC"}})
        keys.push_back(k);
    return keys;
}

class BExecLoop {
public:
    explicit BExecLoop(EngineState& s) : s_(s), set_(s.buttons.second) {}

    std::string run() {
        auto& flow = s_.textFlow;
        pollDevices(s_);
        const bool buttonUp = std::any_of(s_.input.queue.begin(), s_.input.queue.end(), [](const auto& e) {
            return e.type == platform::InputEvent::Type::MouseUp;
        });
        // A button released before the wait began ends skip and auto mode here; left on, they
        // would make pass return "SKIP" or "AUTO".
        if (buttonUp || s_.input.leftUpQueued) flow.skipMode = flow.autoMode = false;
        flushInput(s_, true);
        s_.input.lowerClickFlags();
        s_.input.wheelDelta = 0;
        start_ = s_.platform->now();
        // The timeout clock is started once and then kept, so a later bexec goes on counting from
        // the first one's start while clockRunning stays set.
        if (!set_.clockRunning) {
            set_.clockRunning = true;
            set_.clockStart = start_;
        }
        showDirtyArea(s_);
        for (bool logged = false;; logged = true) {
            // A false return without an interruption means that the deadline came with no result;
            // the loop then waits again with a newly computed one.
            if (waitForInput(s_, "bexec", [this] { return pass(); }, deadline(), logged)) break;
            if (waitInterrupted(s_)) {
                result_.clear();
                break;
            }
        }
        platform::logEvent("bexec", {{"result", result_}});
        return result_;
    }

private:
    std::optional<std::uint32_t> deadline() const {
        std::optional<std::uint32_t> at;
        if (!persisted_) at = start_ + kPersistAfter;
        if (set_.timeout >= 0) {
            // pass wants more than timeout to have gone by, hence the + 1: a clock started at 2000
            // with timeout 500 is due at 2501.
            std::uint32_t due = set_.clockStart + static_cast<std::uint32_t>(set_.timeout) + 1;
            // A due time already past means a playing voice may be holding the timeout back, so
            // the wait wakes every kVoicePoll to look again.
            if (reached(s_.platform->now(), due)) due = s_.platform->now() + kVoicePoll;
            at = at && static_cast<std::int32_t>(*at - due) <= 0 ? at : due;
        }
        return at;
    }

    int hoveredEntry() {
        const PointerPosition p = pointerOverScreen(s_);
        int hit = -1;
        for (size_t i = 0; i < set_.entries.size(); ++i) {
            const SpriteSlot& slot = lspSlot(s_, set_.entries[i].sprite);
            const int right = slot.x + slot.surface.cellWidth() - 1, bottom = slot.y + slot.surface.image.height - 1;
            // The search goes on after a hit, so where entries overlap the last one wins. The
            // edges are inclusive: x = 100 with a cell 50 wide covers 100 to 149.
            if (p.x >= slot.x && p.x <= right && p.y >= slot.y && p.y <= bottom) hit = static_cast<int>(i);
        }
        return hit;
    }

    void updateHover() {
        const int now = hoveredEntry();
        // The strings run on a change of entry and not on every pass; each entry gets its string 1
        // when hovered and its string 0 otherwise.
        if (now == set_.hovered) return;
        set_.hovered = now;
        for (size_t i = 0; i < set_.entries.size(); ++i)
            runExtendedString(s_, set_.entries[i].strings[static_cast<int>(i) == now ? 1 : 0]);
        if (now < 0) runExtendedString(s_, set_.defaultString);
        showDirtyArea(s_);
    }

    bool end(std::string name) {
        result_ = std::move(name);
        return true;
    }

    // The order of the tests is the priority of the results: a click beats the wheel, the wheel
    // beats the timeout, and held keys come last. Flags are lowered before returning, so that the
    // same input is not reported twice.
    bool pass() {
        auto& flow = s_.textFlow;
        if (waitInterrupted(s_)) return end("");
        const std::uint32_t now = s_.platform->now();
        if (!persisted_ && reached(now, start_ + kPersistAfter)) {
            persisted_ = true;
            if (s_.hooks.flushPersistentState) s_.hooks.flushPersistentState(s_);
        }
        // The hover is brought up to date before the click is looked at, so the click goes to the
        // entry now under the pointer.
        updateHover();
        if (s_.input.click) {
            s_.input.lowerClickFlags();
            if (set_.hovered < 0) return end("LCLICK");
            const SecondSetEntry& entry = set_.entries[static_cast<size_t>(set_.hovered)];
            runExtendedString(s_, entry.strings[2]);
            showDirtyArea(s_);
            return end("S" + std::to_string(entry.sprite));
        }
        if (s_.input.rightClick) {
            s_.input.lowerClickFlags();
            return end("RCLICK");
        }
        if (const int delta = s_.input.wheelDelta; delta != 0) {
            s_.input.wheelDelta = 0;
            return end(delta > 0 ? "WHEELUP" : "WHEELDOWN");
        }
        // The unsigned subtraction gives the elapsed time even across a clock wrap. A negative
        // timeout means none.
        if (set_.timeout >= 0 && now - set_.clockStart > static_cast<std::uint32_t>(set_.timeout) &&
            !(set_.timeoutWaitsVoice && s_.hooks.voicePlaying && s_.hooks.voicePlaying(s_)))
            return end("TIMEOUT");
        if (flow.skipMode) {
            flow.skipMode = false;
            return end("SKIP");
        }
        if (flow.autoMode) {
            flow.autoMode = false;
            return end("AUTO");
        }
        for (const NamedKey& k : keys_)
            if (keyIsDown(s_, keyCodeOf(k.key))) return end(k.name);
        return false;
    }

    EngineState& s_;
    SecondButtonSet& set_;
    std::vector<NamedKey> keys_ = namedKeys();
    std::uint32_t start_ = 0;
    bool persisted_ = false;
    std::string result_;
};

}  // namespace

std::string bexec(EngineState& s) { return BExecLoop(s).run(); }
