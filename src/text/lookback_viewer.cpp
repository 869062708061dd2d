#include "text/lookback_viewer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/engine_state.h"
#include "graphics/draw_cell.h"
#include "graphics/image_tag.h"
#include "resources/resource_lookup.h"
#include "text/device_state.h"
#include "text/event_loop.h"
#include "text/key_names.h"
#include "text/text_output.h"
#include "text/text_window.h"
#include "text/window_display.h"

namespace {

// Draws log page N as the text output drew it, without waits.  The first
// page comes with the window effect.
void drawPage(EngineState& s, int n, bool first) {
    if (first) recomposeWithWindowEffect(s, windowRect(s, 2));
    else recomposeAndShow(s, windowRect(s, 2));
    drawLogPage(s, s.messageLog.page(n), s.messageLog.lookbackColour, !s.textFlow.kanadeMode);
}

// One page-turning button of pictures: the On picture while the pointer is
// over it.  The display under it is kept, so that the other picture (or
// none) can take its place without recomposing the page drawn under it.
struct PageButton {
    Surface on, off;
    int x = 0, y = 0;
    bool shown = false, hovered = false;
    std::vector<std::uint8_t> under;

    int width() const { return off.image.width; }
    int height() const { return off.image.height; }
    bool contains(int px, int py) const {
        return shown && px >= x && px < x + width() && py >= y && py < y + height();
    }
};

class LookbackButtons {
public:
    explicit LookbackButtons(EngineState& s) : s_(s) {
        const auto& log = s.messageLog;
        const auto& set = s.textWindow.settings;
        load(older_, log.upOn, log.upOff);
        load(newer_, log.downOn, log.downOff);
        older_.x = set.windowRight - older_.width() + 1;
        older_.y = set.windowTop;
        newer_.x = set.windowRight - newer_.width() + 1;
        newer_.y = set.windowBottom - newer_.height() + 1;
    }

    // After page PAGE of COUNT is drawn: the up button while an older page
    // exists, the down button from the second page on.
    void place(int page, int count, int px, int py) {
        older_.shown = usable(older_) && page < count;
        newer_.shown = usable(newer_) && page >= 2;
        for (PageButton* b : {&older_, &newer_}) {
            b->hovered = b->contains(px, py);
            if (b->shown) save(*b);
            draw(*b);
        }
    }

    // True when the hover state changed and the buttons were drawn again.
    bool hover(int px, int py) {
        bool changed = false;
        for (PageButton* b : {&older_, &newer_}) {
            const bool over = b->contains(px, py);
            if (over == b->hovered) continue;
            b->hovered = over;
            restore(*b);
            draw(*b);
            changed = true;
        }
        return changed;
    }

    // +1: the older page's button, -1: the newer page's, 0: neither.
    int hit(int px, int py) const {
        if (older_.contains(px, py)) return 1;
        if (newer_.contains(px, py)) return -1;
        return 0;
    }

private:
    static bool usable(const PageButton& b) { return b.on.hasImage() && b.off.hasImage(); }

    void load(PageButton& b, const std::string& on, const std::string& off) {
        loadIfFound(b.on, on);
        loadIfFound(b.off, off);
    }

    // A button picture found nowhere means no button (the defaults name
    // pictures most games do not have).
    void loadIfFound(Surface& surface, std::string_view tag) {
        std::string_view file = tag;
        if (!file.empty() && file[0] == ':') file = file.substr(std::min(file.size(), file.find(';') + 1));
        if (file.empty() || !openResource(s_, file)) return;
        const bool blank = s_.images.missingImagesBlank;
        s_.images.missingImagesBlank = true;
        loadPicture(s_, surface, tag);
        s_.images.missingImagesBlank = blank;
    }

    template <typename Copy>
    void eachRow(const PageButton& b, Copy copy) {
        DibImage& display = s_.surfaces.display.image;
        const int left = std::max(0, b.x), right = std::min(display.width, b.x + b.width());
        if (right <= left) return;
        const size_t rowBytes = static_cast<size_t>(3 * (right - left));
        for (int y = std::max(0, b.y), i = 0; y < std::min(display.height, b.y + b.height()); ++y, ++i)
            copy(display.row(y) + 3 * left, static_cast<size_t>(i), rowBytes);
    }

    void save(PageButton& b) {
        b.under.clear();
        eachRow(b, [&](std::uint8_t* row, size_t, size_t bytes) { b.under.insert(b.under.end(), row, row + bytes); });
    }

    void restore(PageButton& b) {
        if (!b.shown) return;
        eachRow(b, [&](std::uint8_t* row, size_t i, size_t bytes) {
            if ((i + 1) * bytes <= b.under.size()) std::copy_n(b.under.data() + i * bytes, bytes, row);
        });
    }

    void draw(PageButton& b) {
        if (!b.shown) return;
        drawSurfaceCell(b.hovered ? b.on : b.off, s_.surfaces.display, std::nullopt, b.x, b.y,
                        {s_.script.screenWidth, s_.script.screenHeight});
    }

    EngineState& s_;
    PageButton older_, newer_;
};

// The arrow and page keys turn a page when pressed and every 125 ms while
// they are held.
class KeyRepeat {
public:
    // +1 (older), -1 (newer) or 0 for this look at the keys.
    // When the held key is due again; none while no key is held.
    std::optional<std::uint32_t> nextRepeat() const {
        if (held_ == 0) return std::nullopt;
        return last_ + kRepeatMs;
    }

    int turn(EngineState& s) {
        const int direction = keyIsDown(s, keycode::kUp) || keyIsDown(s, keycode::kPageUp)       ? 1
                              : keyIsDown(s, keycode::kDown) || keyIsDown(s, keycode::kPageDown) ? -1
                                                                                                  : 0;
        const std::uint32_t now = s.platform->now();
        if (direction == 0) {
            held_ = 0;
            return 0;
        }
        if (direction == held_ && static_cast<std::int32_t>(now - last_) < kRepeatMs) return 0;
        held_ = direction;
        last_ = now;
        return direction;
    }

private:
    static constexpr std::int32_t kRepeatMs = 125;
    int held_ = 0;
    std::uint32_t last_ = 0;
};

}  // namespace

void showLookback(EngineState& s) {
    auto& log = s.messageLog;
    auto& w = s.textWindow;
    if (log.committedCount() == 0) return;
    flushPendingCells(s);
    const bool wasShown = w.windowShown, wasDisplayed = w.windowDisplayed;
    if (wasDisplayed) eraseTextWindow(s);
    int page = 1;
    bool first = true;
    w.lookbackOpen = true;
    w.windowShown = true;
    LookbackButtons buttons(s);
    // Under `mode_kanade` the buttons take no hover state from where the
    // pointer already is: hovering begins once it moves.
    const DeviceState& devices = s.window.devices;
    const int openedAtX = devices.pointerX, openedAtY = devices.pointerY;
    bool hovering = !s.textFlow.kanadeMode;
    auto pointer = [&] {
        hovering = hovering || devices.pointerX != openedAtX || devices.pointerY != openedAtY;
        return hovering ? std::pair{devices.pointerX, devices.pointerY} : std::pair{-1, -1};
    };
    auto show = [&] {
        drawPage(s, page, first);
        first = false;
        const auto [x, y] = pointer();
        buttons.place(page, log.committedCount(), x, y);
        presentDisplay(s);
    };
    show();
    auto& input = s.input;
    input.lowerClickFlags();
    input.wheelDelta = 0;
    auto turnTo = [&](int next) {
        next = std::clamp(next, 1, log.committedCount());
        if (next == page) return;
        page = next;
        if (!log.lookbackVoice.empty() && s.hooks.playSystemVoice) s.hooks.playSystemVoice(s, log.lookbackVoice);
        show();
    };
    KeyRepeat keys;
    std::optional<std::uint32_t> armed;
    bool escapeHeld = false;
    bool leaving = false;
    auto done = [&] {
        if (const auto [x, y] = pointer(); buttons.hover(x, y)) presentDisplay(s);
        if (input.wheelDelta != 0) {
            turnTo(input.wheelDelta > 0 ? page + 1 : page - 1);
            input.wheelDelta = 0;
        }
        if (const int direction = keys.turn(s)) turnTo(page + direction);
        // Escape leaves once it is let go.
        const bool escapeDown = keyIsDown(s, keycode::kEscape);
        const bool escaped = escapeHeld && !escapeDown;
        escapeHeld = escapeDown;
        if (input.click) {
            if (const int direction = buttons.hit(input.clickX, input.clickY)) {
                input.lowerClickFlags();
                turnTo(page + direction);
                return false;
            }
        }
        leaving = input.click || input.rightClick || escaped;
        input.lowerClickFlags();
        // A key pressed or let go ends this wait, so that the next one wakes
        // when the key's repeat is due.
        return leaving || keys.nextRepeat() != armed;
    };
    do {
        armed = keys.nextRepeat();
        if (!waitForInput(s, "lookback", done, armed) && waitInterrupted(s)) break;
    } while (!leaving);
    w.lookbackOpen = false;
    if (wasDisplayed && w.eraseSetting != 0) {
        w.windowShown = false;
        recomposeWithWindowEffect(s, windowRect(s, 2));
    }
    w.windowShown = wasShown;
    w.windowDisplayed = wasDisplayed;
    recomposeWithWindowEffect(s, windowRect(s, 2));
}
