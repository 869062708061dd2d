/*
 * Draws the debug window in software and turns its events into scrolling, copying, the step box
 * and the answer to the step prompt. installDebugWindowHooks connects it to the engine: changes of
 * the debug record arrive in onChange, step prompts in stepPrompt, and handleDebugWindowEvent
 * takes the events the message loop sets apart for this window. What the window needs between
 * events lies in one static View, and draw() repaints the whole picture from that and the debug
 * record. Trace changes may be put off, and the idle hook then draws them.
 */
#include "text/debug_window.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "platform/text_encoding.h"
#include "platform/tool_window.h"
#include "resources/debug_trace.h"
#include "text/event_loop.h"
#include "text/glyph_renderer.h"

namespace {

using platform::InputEvent;
using platform::Key;
using Type = InputEvent::Type;

constexpr char kCaption[] = "デバッグウィンドウ";
constexpr char kStepLabel[] = "ステップ実行";
constexpr char kPromptCaption[] = "ステップ実行";
constexpr char kPromptText[] = "ステップ実行中";
constexpr int kBelowScreen = 40;  // the window's top: the game window's top + the screen height + this
constexpr int kFontPixels = 12;   // 9 points
constexpr int kLineHeight = kFontPixels + 2;
constexpr int kWheelLines = 3;
constexpr std::uint32_t kRedrawPeriod = 30;  // ms: a busy trace is drawn at most this often

constexpr std::uint32_t kFace = 0xF0F0F0, kInk = 0x000000, kPaper = 0xFFFFFF, kFrame = 0x808080,
                        kTrack = 0xE0E0E0, kThumb = 0xA0A0A0, kAccent = 0x3366CC;

// Rounds halves up: 7 units become 11 pixels and 259 become 389.
int dialogUnits(int units) { return (units * 3 + 1) / 2; }

// Position and size are rounded separately, so a right edge can land a pixel further on: 7 and 245
// units give 11 + 368 = 379, though 252 units alone are 378.
DebugWindowRect dialogRect(int x, int y, int width, int height) {
    return {dialogUnits(x), dialogUnits(y), dialogUnits(width), dialogUnits(height)};
}

// What the window shows besides its record; kept between events.
struct View {
    // May be out of range after a scroll; clampScroll brings it back before the trace is drawn.
    int firstLine = 0;  // the first wrapped line shown
    bool ctrlDown = false;
    bool prompting = false;
    // Set by a click on OK or by a key, and read by the wait in stepPrompt.
    bool promptConfirmed = false;
    // The trace changed but is not drawn yet; draw() clears it.
    bool dirty = false;
    // Means something only once drawnOnce is set.
    std::uint32_t lastDrawn = 0;
    bool drawnOnce = false;
};

// The one View of the program, shared by all the functions here and not kept in EngineState.
// Opening the window resets it.
View& view() {
    static View v;
    return v;
}

// Converted once and kept, as each glyph drawn asks for it.
const std::string& faceName() {
    static const std::string kFaceName = platform::utf8ToSjis("ＭＳ Ｐゴシック");
    return kFaceName;
}

// An off-screen picture of 0xRRGGBB pixels, row by row from the top, which starts out filled with
// the window's face colour. Drawing outside it is clipped, so callers may pass rectangles that
// reach over the edge.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, kFace) {}

    void fill(const DebugWindowRect& r, std::uint32_t rgb) {
        for (int y = std::max(0, r.y); y < std::min(height_, r.y + r.height); ++y)
            for (int x = std::max(0, r.x); x < std::min(width_, r.x + r.width); ++x) pixels_[index(x, y)] = rgb;
    }
    void frame(const DebugWindowRect& r, std::uint32_t rgb) {
        fill({r.x, r.y, r.width, 1}, rgb);
        fill({r.x, r.y + r.height - 1, r.width, 1}, rgb);
        fill({r.x, r.y, 1, r.height}, rgb);
        fill({r.x + r.width - 1, r.y, 1, r.height}, rgb);
    }
    // Shift-JIS text from X, Y, cut at RIGHT; the pen position after it.
    int text(std::string_view sjis, int x, int y, int right, std::uint32_t rgb) {
        for (size_t i = 0; i < sjis.size();) {
            const size_t length = unitLength(sjis, i);
            const std::string_view unit = sjis.substr(i, length);
            // Every glyph gets a fixed cell, 12 pixels for two bytes and 6 for one. wrappedLines
            // measures with the same advances, so the two must change together or lines would be
            // cut at the right.
            const int advance = length == 2 ? kFontPixels : kFontPixels / 2;
            if (x + advance > right) break;
            glyph(glyphCoverage(faceName(), kFontPixels, kFontPixels, {}, unit), x, y, rgb);
            x += advance;
            i += length;
        }
        return x;
    }
    const std::uint32_t* pixels() const { return pixels_.data(); }

    // A lead byte with nothing after it counts as a single byte, so no caller reads past the end.
    static size_t unitLength(std::string_view sjis, size_t i) {
        return platform::isSjisLeadByte(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size() ? 2 : 1;
    }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

    void glyph(const GlyphCoverage& cell, int left, int top, std::uint32_t rgb) {
        for (int y = 0; y < cell.height; ++y) {
            for (int x = 0; x < cell.width; ++x) {
                const int px = left + x, py = top + y;
                if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
                const unsigned a = cell.at(x, y);
                if (!a) continue;
                std::uint32_t& out = pixels_[index(px, py)];
                std::uint32_t mixed = 0;
                for (int shift : {0, 8, 16}) {
                    const unsigned under = (out >> shift) & 0xFF, ink = (rgb >> shift) & 0xFF;
                    // Blends each colour channel by coverage from 0 to 255: black ink at 128 over
                    // white gives 255 * 127 / 255 = 127.
                    mixed |= ((ink * a + under * (255 - a)) / 255) << shift;
                }
                out = mixed;
            }
        }
    }

    int width_, height_;
    std::vector<std::uint32_t> pixels_;
};

// The trace as the edit field shows it: its lines (CR LF or LF end one),
// wrapped at the field's width.
std::vector<std::string_view> wrappedLines(std::string_view text, int width) {
    // The lines are views into the text, so they hold only as long as the trace is not changed.
    std::vector<std::string_view> lines;
    size_t start = 0;
    int pen = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF is taken as one line end, or each would add an empty line; a CR alone ends a
            // line too.
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
            pen = 0;
            continue;
        }
        const size_t length = Canvas::unitLength(text, i);
        const int advance = length == 2 ? kFontPixels : kFontPixels / 2;
        // The test against start leaves at least one unit on every wrapped line, even when the
        // field is narrower than that unit.
        if (pen + advance > width && i > start) {
            lines.push_back(text.substr(start, i - start));
            start = i;
            pen = 0;
        }
        pen += advance;
        i += length;
    }
    // A line end at the very end adds no empty line after it, and an empty trace gives no lines at
    // all.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Takes off the scroll bar and 3 pixels on either side: 368 - 14 - 6 = 348, room for 29 two-byte
// characters.
int textWidth(const DebugWindowLayout& layout) { return layout.trace.width - layout.scrollBar.width - 6; }
// The 86-pixel field shows (86 - 4) / 14 = 5 lines. At least 1 is returned, so paging always
// moves.
int visibleLines(const DebugWindowLayout& layout) { return std::max(1, (layout.trace.height - 4) / kLineHeight); }

int lineCount(const EngineState& s, const DebugWindowLayout& layout) {
    return static_cast<int>(wrappedLines(s.debug.traceText, textWidth(layout)).size());
}

// The last line can reach the bottom of the field but not scroll above it: 12 lines with 5 visible
// allow a first line from 0 to 7.
void clampScroll(const EngineState& s, const DebugWindowLayout& layout) {
    const int most = std::max(0, lineCount(s, layout) - visibleLines(layout));
    view().firstLine = std::clamp(view().firstLine, 0, most);
}

void drawTrace(Canvas& canvas, const EngineState& s, const DebugWindowLayout& layout) {
    canvas.fill(layout.trace, kPaper);
    canvas.frame(layout.trace, kFrame);
    const auto lines = wrappedLines(s.debug.traceText, textWidth(layout));
    const int shown = visibleLines(layout);
    const int right = layout.trace.x + 3 + textWidth(layout);
    for (int i = 0; i < shown && view().firstLine + i < static_cast<int>(lines.size()); ++i)
        canvas.text(lines[static_cast<size_t>(view().firstLine + i)], layout.trace.x + 3,
                    layout.trace.y + 2 + i * kLineHeight, right, kInk);
    const DebugWindowRect& bar = layout.scrollBar;
    canvas.fill(bar, kTrack);
    // Never less than the visible lines, so the thumb is at most as long as the bar.
    const int total = std::max(shown, static_cast<int>(lines.size()));
    const int thumbHeight = std::max(8, bar.height * shown / total);
    // The thumb covers its free travel in step with firstLine. With 20 lines, 5 visible and a bar
    // of 84, it is 21 long and moves 63 pixels as firstLine goes from 0 to 15. The lower bound of
    // 1 avoids dividing by zero when everything fits.
    const int thumbTop = bar.y + (bar.height - thumbHeight) * view().firstLine / std::max(1, total - shown);
    canvas.fill({bar.x + 2, thumbTop, bar.width - 4, thumbHeight}, kThumb);
}

void drawStepBox(Canvas& canvas, const EngineState& s, const DebugWindowLayout& layout) {
    const DebugWindowRect& r = layout.stepBox;
    const DebugWindowRect box{r.x, r.y + (r.height - 13) / 2, 13, 13};
    canvas.fill(box, kPaper);
    canvas.frame(box, kFrame);
    if (s.debug.stepChecked) canvas.fill({box.x + 3, box.y + 3, 7, 7}, kInk);
    // The label is drawn in full cells, wider than the proportional face it
    // was laid out for, so it may run past the control's right edge.
    canvas.text(platform::utf8ToSjis(kStepLabel), box.x + 18, r.y + (r.height - kFontPixels) / 2,
                debugWindowLayout().width, kInk);
}

// Used for both drawing and hit testing, so the button seen is the button clicked.
DebugWindowRect promptButton(const DebugWindowLayout& layout) {
    return {layout.width / 2 - 30, layout.height / 2 + 10, 60, 20};
}

void drawPrompt(Canvas& canvas, const DebugWindowLayout& layout) {
    const DebugWindowRect box{layout.width / 2 - 110, layout.height / 2 - 40, 220, 80};
    canvas.fill(box, kFace);
    canvas.frame(box, kFrame);
    canvas.fill({box.x + 1, box.y + 1, box.width - 2, kLineHeight + 2}, kAccent);
    canvas.text(platform::utf8ToSjis(kPromptCaption), box.x + 6, box.y + 2, box.x + box.width, kPaper);
    canvas.text(platform::utf8ToSjis(kPromptText), box.x + 20, box.y + 28, box.x + box.width, kInk);
    const DebugWindowRect ok = promptButton(layout);
    canvas.fill(ok, kPaper);
    canvas.frame(ok, kAccent);
    canvas.text("OK", ok.x + (ok.width - kFontPixels) / 2, ok.y + 4, ok.x + ok.width, kInk);
}

void draw(EngineState& s) {
    View& v = view();
    // Cleared before the early return below, so a headless run does not stay dirty and try again
    // at each idle step.
    v.dirty = false;
    v.lastDrawn = s.platform->now();
    v.drawnOnce = true;
    if (s.platform->isHeadless() || !s.debug.windowOpen) return;
    const DebugWindowLayout layout = debugWindowLayout();
    // Must come before drawTrace, which uses firstLine without checking that it is not negative.
    clampScroll(s, layout);
    Canvas canvas(layout.width, layout.height);
    drawTrace(canvas, s, layout);
    drawStepBox(canvas, s, layout);
    // Drawn last so that it lies over the trace.
    if (v.prompting) drawPrompt(canvas, layout);
    s.platform->debugWindow().present(canvas.pixels(), layout.width, layout.height);
}

// A busy trace is drawn at most every kRedrawPeriod; what is left over is
// drawn when the program next waits.
void redrawSoon(EngineState& s) {
    View& v = view();
    v.dirty = true;
    // The signed difference stays right when the millisecond clock wraps around. After a draw at
    // 1000, a change at 1020 only marks the view dirty, while one at 1030 is drawn at once.
    if (!v.drawnOnce || static_cast<std::int32_t>(s.platform->now() - v.lastDrawn) >= static_cast<std::int32_t>(kRedrawPeriod))
        draw(s);
}

void onChange(EngineState& s, DebugWindowChange change) {
    switch (change) {
        case DebugWindowChange::Opened: {
            const DebugWindowLayout layout = debugWindowLayout();
            // Drops the scroll position, the Ctrl state and any prompt left from an earlier
            // opening.
            view() = View{};
            s.platform->debugWindow().open(kCaption, layout.width, layout.height,
                                           s.script.screenHeight + kBelowScreen);
            draw(s);
            break;
        }
        case DebugWindowChange::Closed:
            view().prompting = false;
            s.platform->debugWindow().close();
            break;
        case DebugWindowChange::Trace:
            // A new text shows from its start, as an edit field given a text does.
            view().firstLine = 0;
            redrawSoon(s);
            break;
        case DebugWindowChange::Box: draw(s); break;
    }
}

// Callers may overshoot either end, as draw() clamps the result when it paints.
void scrollBy(EngineState& s, int lines) {
    view().firstLine += lines;
    draw(s);
}

void onClick(EngineState& s, int x, int y) {
    const DebugWindowLayout layout = debugWindowLayout();
    View& v = view();
    // While the prompt shows, OK is the only place that answers a click; the step box and scroll
    // bar beneath are blocked.
    if (v.prompting) {
        if (promptButton(layout).contains(x, y)) v.promptConfirmed = true;
        return;
    }
    if (layout.stepBox.contains(x, y)) {
        setStepChecked(s, !s.debug.stepChecked);
        return;
    }
    if (layout.scrollBar.contains(x, y)) {
        const int page = visibleLines(layout);
        // The half of the bar that was clicked decides the direction, wherever the thumb is.
        scrollBy(s, y < layout.scrollBar.y + layout.scrollBar.height / 2 ? -page : page);
    }
}

void onKey(EngineState& s, const InputEvent& e) {
    View& v = view();
    // Ctrl is followed through both its press and its release, so this must come before the test
    // that drops releases.
    if (e.key == Key::Ctrl) {
        v.ctrlDown = e.type == Type::KeyDown;
        return;
    }
    if (e.type != Type::KeyDown) return;
    // Other keys go on to the code below, so the trace can be scrolled and copied while the prompt
    // is up.
    if (v.prompting && (e.key == Key::Return || e.key == Key::Space)) {
        v.promptConfirmed = true;
        return;
    }
    // Copies the whole trace, not just the visible lines, converted from Shift-JIS to UTF-8.
    if (e.key == Key::C && v.ctrlDown) s.platform->clipboard().setText(platform::sjisToUtf8(s.debug.traceText));
    const int page = visibleLines(debugWindowLayout());
    if (e.key == Key::Up) scrollBy(s, -1);
    if (e.key == Key::Down) scrollBy(s, 1);
    if (e.key == Key::PageUp) scrollBy(s, -page);
    if (e.key == Key::PageDown) scrollBy(s, page);
}

// The prompt shows in the debug window, so the game screen stays in view;
// the game window goes on handling its messages meanwhile, as it does under
// a message box that has no owner.  Headless it is an OK-only box, which
// answers itself.
void stepPrompt(EngineState& s) {
    if (s.platform->isHeadless()) {
        s.platform->messageBox(kPromptCaption, kPromptText, platform::MessageBoxButtons::Ok);
        return;
    }
    View& v = view();
    v.prompting = true;
    // Cleared before the wait, or the answer to the last prompt would end this one at once.
    v.promptConfirmed = false;
    draw(s);
    // The wait pumps messages, and this window's events set promptConfirmed on the way. Closing
    // the window or an interrupted wait, such as a quit, ends it too. There is no deadline, and
    // the true keeps waitForInput from logging the wait itself.
    waitForInput(s, "step", [&] { return v.promptConfirmed || !s.debug.windowOpen; }, std::nullopt, true);
    v.prompting = false;
    // Takes the prompt off the picture, unless the window was closed meanwhile.
    if (s.debug.windowOpen) draw(s);
}

}  // namespace

// Worked out from constants on every call, so drawing and hit testing get the same rectangles. The
// window comes to 389 by 143 pixels.
DebugWindowLayout debugWindowLayout() {
    DebugWindowLayout layout;
    layout.width = dialogUnits(259);
    layout.height = dialogUnits(95);
    layout.trace = dialogRect(7, 7, 245, 57);
    // Lies inside the trace's frame, with one pixel left free at the top, right and bottom.
    layout.scrollBar = {layout.trace.x + layout.trace.width - 15, layout.trace.y + 1, 14, layout.trace.height - 2};
    layout.stepBox = dialogRect(7, 69, 58, 19);
    return layout;
}

void handleDebugWindowEvent(EngineState& s, const InputEvent& e) {
    if (!s.debug.windowOpen) return;
    switch (e.type) {
        case Type::Close: closeDebugWindow(s); break;
        case Type::Check: setStepChecked(s, e.checked); break;
        // A click counts when the left button is released, wherever it was pressed.
        case Type::MouseUp:
            if (e.button == platform::MouseButton::Left) onClick(s, e.x, e.y);
            break;
        // A positive wheel step moves 3 lines towards the start of the trace.
        case Type::Wheel: scrollBy(s, -e.wheel * kWheelLines); break;
        case Type::KeyDown:
        case Type::KeyUp: onKey(s, e); break;
        case Type::Focus:
            // A Ctrl released while another window has the focus is not reported here, and a later
            // C alone would copy.
            if (!e.focused) view().ctrlDown = false;
            break;
        default: break;
    }
}

void installDebugWindowHooks(EngineState& s) {
    s.hooks.debugWindow = onChange;
    s.hooks.debugStepPrompt = stepPrompt;
    // What a busy trace left undrawn shows while the program waits.
    s.hooks.idleStep = [previous = std::move(s.hooks.idleStep)](EngineState& state) {
        if (previous) previous(state);
        if (view().dirty && state.debug.windowOpen) draw(state);
    };
}
