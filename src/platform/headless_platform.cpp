// The headless platform: no window and no sound device.  A virtual clock
// advances only when the program sleeps or waits, and the player is a file of
// input steps, so the same input gives the same run every time.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/headless_input.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"
#include "platform/tool_window.h"

namespace platform {
namespace {

// A message box line: "[CAPTION] TEXT" with line feeds written as \n.
std::string boxLine(std::string_view caption, std::string_view text) {
    std::string line = "[" + std::string(caption) + "] ";
    for (char c : text) {
        // The text "a\r\nb" comes out as a\nb, so it stays on a single output line.
        if (c == '\n') line += "\\n";
        else if (c != '\r') line += c;
    }
    return line + "\n";
}

// What a headless run puts on the clipboard goes to the event log.
class LoggedClipboard final : public Clipboard {
public:
    void setText(std::string_view text) override { logEvent("clipboard", {{"text", text}}); }
};

// Steps leave the front of steps_ in two ways: deliverHead carries them out while nextEvent runs,
// and takeDialogStep serves a box or dialog that waits. Events pass through pending_, or through
// delayed_ when they have a time of their own; answers and typed texts wait in their queues until
// a box or dialog takes them. The `after` of the front step counts from lastDelivery_, the moment
// the step before it was taken: with a delivery at 1000, `after 250` is due at 1250.
class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(const HeadlessOptions& options) : options_(options), clock_(options.clockStart) {
        // Nothing has been delivered yet, so the `after` of the first step counts from the start
        // of the clock.
        lastDelivery_ = clock_;
        if (!options.inputFile.empty()) loadSteps(options.inputFile);
    }

    bool isHeadless() const override { return true; }
    int displayBitsPerPixel() override { return 32; }

    std::uint32_t now() override { return clock_; }
    // Returns at once and delivers nothing: steps that fall due in the skipped time wait for the
    // next call that takes steps.
    void sleep(std::uint32_t ms) override { clock_ += ms; }

    void openWindow(int width, int height, std::string_view) override { resizeScreen(width, height); }
    // The size matters only to a screenshot taken before the first frame; a frame already
    // presented keeps its own size.
    void resizeScreen(int width, int height) override {
        width_ = width;
        height_ = height;
    }
    void setTitle(std::string_view) override {}

    void present(const FrameView& frame) override {
        frameStride_ = frame.stride;
        frameWidth_ = frame.width;
        frameHeight_ = frame.height;
        // Copies the pixels, because a shot step may need them long after the caller has reused
        // its buffer.
        frame_.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.stride) * frame.height);
    }

    // Each turn of the loop hands out a queued event, carries out one step, moves the clock or
    // gives up. Queued events go first, so all that a step has put into pending_ is handed out
    // before the next step is delivered. An empty result means a stop signal or that nothing came
    // within the limits of this wait.
    std::optional<InputEvent> nextEvent(const WaitRequest& wait) override {
        for (;;) {
            // A stop signal ends every wait: the program is about to end.
            if (stopSignal()) return std::nullopt;
            if (auto event = takePendingEvent()) return event;
            deferDialogSteps();
            const InputStep* head = steps_.empty() ? nullptr : &steps_.front();
            // A step without `after` has no due time and goes out as soon as the caller waits for
            // input, which a non-empty inputKind tells. In other waits it stays at the front,
            // while a step with `after` is delivered there too once it is due.
            if (head && !head->afterMs && !wait.inputKind.empty()) {
                deliverHead();
                continue;
            }
            // The next moment something happens: a held key is let go, or a
            // step with `after` falls due.
            std::optional<std::uint32_t> stepDue;
            if (head && head->afterMs) stepDue = lastDelivery_ + *head->afterMs;
            std::optional<std::uint32_t> due = earliest(stepDue, nextDelayedDue());
            // Nothing has a time now. A step still at the front means that this wait takes no
            // input, so it is no stall; with no steps left it may be one.
            if (!due) return head ? waitUntilDeadline(wait) : endOfSteps(wait);
            if (stepDue && reached(*stepDue)) {
                deliverHead();
                continue;
            }
            if (!wait.block) return std::nullopt;
            // before() is also true for equal times, so something due exactly at the deadline is
            // still delivered.
            if (wait.deadline && !before(*due, *wait.deadline)) return waitUntilDeadline(wait);
            if (!wait.deadline && wait.inputKind.empty()) return std::nullopt;
            // Jumps straight to the next moment, so a long wait costs no real time. The next turn
            // finds the event or step reached.
            clock_ = *due;
        }
    }

    // The strip shows only its labels and check marks: the log gets each
    // whenever it changes.
    void setMenuBar(const std::vector<MenuEntry>& menus) override {
        std::string labels;
        appendLabels(menus, labels);
        // The remembered text starts out empty, so an empty menu bar at the start logs nothing.
        if (labels != shownLabels_) {
            shownLabels_ = labels;
            logEvent("menubar", {{"labels", labels}});
        }
        std::string checked;
        appendCheckedIds(menus, checked);
        if (checked == shownChecks_) return;
        shownChecks_ = checked;
        logEvent("menuchecks", {{"checked", checked}});
    }

    // Full screen and the pointer picture change nothing that a headless
    // run can see; the questions are message boxes.
    Clipboard& clipboard() override { return clipboard_; }

    // Queues no MouseMove; only the place of later button, wheel and coordinate-free click steps
    // changes.
    void warpPointer(int x, int y) override {
        mouseX_ = x;
        mouseY_ = y;
    }

    MessageBoxAnswer messageBox(std::string_view caption, std::string_view text,
                                MessageBoxButtons buttons) override {
        MessageBoxAnswer answer = MessageBoxAnswer::Ok;
        // A box with only an OK button uses up no `answer` step. The others take theirs before the
        // line is printed, so shots and signals that takeAnswer meets on the way come before the
        // box's output.
        if (buttons != MessageBoxButtons::Ok) answer = takeAnswer();
        std::string line = boxLine(caption, text);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        logEvent("msgbox", {{"caption", caption}, {"text", text}, {"answer", answerName(answer)}});
        return answer;
    }

    void errorBox(std::string_view caption, std::string_view text) override {
        std::string line = boxLine(caption, text);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        logEvent("msgbox", {{"caption", caption}, {"text", text}, {"answer", "ok"}});
    }

    std::optional<std::string> inputText(std::string_view caption, std::string_view prompt,
                                         std::string_view initial) override {
        // Typed texts queued earlier are used first, then the steps are worked through until one
        // brings a text. With none to be had onStall is called, and as the loop would go round
        // again, the handler has to end the run or raise a stop signal.
        for (;;) {
            if (stopSignal()) return std::nullopt;
            if (!typedTexts_.empty()) {
                std::string text = std::move(typedTexts_.front());
                typedTexts_.pop_front();
                logEvent("input", {{"caption", caption}, {"text", text}});
                return text;
            }
            if (!takeDialogStep()) options_.onStall("input");
        }
    }

    ToolWindow& debugWindow() override { return debugWindow_; }

private:
    // "A | B[B1, B2[…]] | C": a menu's items in brackets after its title.
    static void appendLabels(const std::vector<MenuEntry>& entries, std::string& out, bool top = true) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i > 0) out += top ? " | " : ", ";
            out += entries[i].label;
            if (entries[i].items.empty()) continue;
            out += "[";
            appendLabels(entries[i].items, out, false);
            out += "]";
        }
    }

    static void appendCheckedIds(const std::vector<MenuEntry>& entries, std::string& out) {
        for (const MenuEntry& entry : entries) {
            // An entry with items of its own is a submenu, and its check mark is left out. Checked
            // entries 5 and 9 give "5 9".
            if (entry.checked && entry.items.empty()) out += (out.empty() ? "" : " ") + std::to_string(entry.id);
            appendCheckedIds(entry.items, out);
        }
    }

    void loadSteps(const std::string& file) {
        auto data = readFile(file);
        if (!data) fail("cannot read input file " + file);
        auto parsed = parseInputSteps(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        // The steps read before a bad line are thrown away with the run: fail ends the process, so
        // a faulty file is never played in part.
        if (!parsed.error.empty()) fail(parsed.error);
        steps_.assign(parsed.steps.begin(), parsed.steps.end());
    }

    [[noreturn]] static void fail(const std::string& message) {
        std::fprintf(stderr, "quillorn: %s\n", message.c_str());
        std::exit(2);
    }

    // Clock comparisons by the signed difference, so that a wrap of the
    // 32-bit counter changes nothing.
    bool reached(std::uint32_t due) const { return static_cast<std::int32_t>(clock_ - due) >= 0; }
    // True for equal times as well. Across the wrap, a = 0xFFFFFFF0 and b = 0x10 differ by -32, so
    // a still comes first. This holds while the two are less than 2^31 ms apart.
    static bool before(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) <= 0; }

    std::optional<InputEvent> waitUntilDeadline(const WaitRequest& wait) {
        // The clock moves only for a blocking wait and only forward; a deadline already passed
        // leaves it alone.
        if (wait.block && wait.deadline && !reached(*wait.deadline)) clock_ = *wait.deadline;
        return std::nullopt;
    }

    std::optional<InputEvent> endOfSteps(const WaitRequest& wait) {
        // A stall is a blocking wait for input that no deadline will end: no step is left to
        // satisfy it. With a deadline that ends the wait, time simply runs on to it.
        if (!wait.inputKind.empty() && (!wait.deadline || !wait.deadlineEndsWait) && wait.block)
            options_.onStall(wait.inputKind);
        return waitUntilDeadline(wait);
    }

    static std::optional<std::uint32_t> earliest(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
        if (!a) return b;
        if (!b) return a;
        return before(*a, *b) ? a : b;
    }

    // Events with a time of their own (the release of a held key) wait in
    // their own list, so that steps delivered meanwhile are not held up
    // behind them.
    std::optional<InputEvent> takePendingEvent() {
        for (auto it = delayed_.begin(); it != delayed_.end(); ++it) {
            // The first entry that is due wins, in the order they were added and not by due time,
            // and it goes ahead of everything in pending_.
            if (!reached(it->first)) continue;
            InputEvent e = it->second;
            delayed_.erase(it);
            return e;
        }
        if (pending_.empty()) return std::nullopt;
        InputEvent e = pending_.front();
        pending_.pop_front();
        return e;
    }

    std::optional<std::uint32_t> nextDelayedDue() const {
        std::optional<std::uint32_t> due;
        for (const auto& entry : delayed_) due = earliest(due, entry.first);
        return due;
    }

    // Answers and typed texts belong to the next box or dialog, whenever it comes.
    void deferDialogSteps() {
        // Stops at a step with `after`, since takeDialogStep would move the clock to its due time,
        // which is for nextEvent to decide.
        while (!steps_.empty() && !steps_.front().afterMs &&
               (steps_.front().kind == InputStep::Kind::Answer || steps_.front().kind == InputStep::Kind::Type)) {
            takeDialogStep();
        }
    }

    // Carries out the front step if a waiting box or dialog can use it, and returns false if there
    // is none or it is of another kind, such as a click. Shots and signals count as progress too,
    // so callers loop until their own queue has something.
    bool takeDialogStep() {
        if (steps_.empty()) return false;
        InputStep& step = steps_.front();
        if (step.afterMs) {
            std::uint32_t due = lastDelivery_ + *step.afterMs;
            // A dialog has no deadline, so the clock jumps to the step's time. If the program has
            // already slept past it, the clock stays where it is.
            if (!reached(due)) clock_ = due;
        }
        if (step.kind == InputStep::Kind::Shot) {
            lastDelivery_ = clock_;
            // step refers to the front of the queue and dies with pop_front, so the path is copied
            // first.
            std::string path = step.text;
            steps_.pop_front();
            writeShot(path);
            return true;
        }
        if (step.kind == InputStep::Kind::Signal) {
            // A signal while a box or dialog waits: it goes unanswered.
            lastDelivery_ = clock_;
            const int signal = step.amount;
            steps_.pop_front();
            sendStopSignal(signal);
            return true;
        }
        if (step.kind == InputStep::Kind::Answer || step.kind == InputStep::Kind::Type) {
            lastDelivery_ = clock_;
            if (step.kind == InputStep::Kind::Answer) answers_.push_back(step.answer);
            else typedTexts_.push_back(step.text);
            steps_.pop_front();
            return true;
        }
        return false;
    }

    MessageBoxAnswer takeAnswer() {
        for (;;) {
            // A stop signal answers No, so the box can return and the program can end.
            if (stopSignal()) return MessageBoxAnswer::No;
            if (!answers_.empty()) {
                MessageBoxAnswer a = answers_.front();
                answers_.pop_front();
                return a;
            }
            if (!takeDialogStep()) options_.onStall("msgbox");
        }
    }

    void push(InputEvent event, std::optional<std::uint32_t> due = std::nullopt) {
        if (due) delayed_.emplace_back(*due, event);
        else pending_.push_back(event);
    }

    void pushMouse(const InputStep& step, MouseButton button) {
        // The parser sets x and y together, so testing one is enough. Without them the click
        // happens at the last known place, and no MouseMove is sent.
        if (step.x) {
            mouseX_ = *step.x;
            mouseY_ = *step.y;
            push({InputEvent::Type::MouseMove, mouseX_, mouseY_});
        }
        InputEvent down{InputEvent::Type::MouseDown, mouseX_, mouseY_, button};
        push(down);
        down.type = InputEvent::Type::MouseUp;
        push(down);
    }

    void deliverHead() {
        // Copied and removed first, so the step can be used to the end of the switch although it
        // has left the queue.
        InputStep step = steps_.front();
        steps_.pop_front();
        lastDelivery_ = clock_;
        using K = InputStep::Kind;
        InputEvent e;
        e.x = mouseX_;
        e.y = mouseY_;
        switch (step.kind) {
            case K::Click: pushMouse(step, MouseButton::Left); break;
            case K::RClick: pushMouse(step, MouseButton::Right); break;
            case K::Move:
                // Read without a test, because the parser accepts `move` only with both numbers.
                mouseX_ = *step.x;
                mouseY_ = *step.y;
                push({InputEvent::Type::MouseMove, mouseX_, mouseY_});
                break;
            case K::Down:
            case K::Up:
                e.type = step.kind == K::Down ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
                e.button = step.button;
                push(e);
                break;
            case K::Wheel:
                e.type = InputEvent::Type::Wheel;
                e.wheel = step.amount;
                push(e);
                break;
            case K::Key:
                e.type = InputEvent::Type::KeyDown;
                e.key = step.key;
                push(e);
                e.type = InputEvent::Type::KeyUp;
                // `key Return 200` at 1000 queues the press now and the release for 1200. Without
                // a hold the release goes into pending_ right behind the press.
                push(e, step.amount > 0 ? std::optional<std::uint32_t>(clock_ + step.amount) : std::nullopt);
                break;
            case K::KeyDown:
            case K::KeyUp:
                e.type = step.kind == K::KeyDown ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = step.key;
                push(e);
                break;
            case K::Menu:
                e.type = InputEvent::Type::Menu;
                e.menuId = step.amount;
                push(e);
                break;
            case K::Close: push({InputEvent::Type::Close}); break;
            case K::Focus:
                e.type = InputEvent::Type::Focus;
                e.focused = step.amount != 0;
                push(e);
                break;
            case K::DebugStep:
                e.type = InputEvent::Type::Check;
                e.window = WindowId::Debug;
                e.checked = step.amount != 0;
                push(e);
                break;
            case K::DebugClose:
                e.type = InputEvent::Type::Close;
                e.window = WindowId::Debug;
                push(e);
                break;
            case K::Shot: writeShot(step.text); break;
            // An answer or a typed text comes here only with an `after` that has run out; without
            // one, deferDialogSteps has already taken it. Like a shot, it makes no event, so
            // nextEvent goes on looking.
            case K::Answer: answers_.push_back(step.answer); break;
            case K::Type: typedTexts_.push_back(step.text); break;
            case K::Signal: sendStopSignal(step.amount); break;
        }
    }

    void writeShot(const std::string& path) {
        std::vector<std::uint8_t> black;
        FrameView view{frame_.data(), frameWidth_, frameHeight_, frameStride_};
        if (frame_.empty()) {
            // Nothing was shown yet: the window is black.
            int stride = ((24 * width_ + 31) / 32) * 4;
            // Rows of 24-bit pixels are padded to a multiple of 4 bytes: a width of 641 needs 1923
            // bytes and gets 1924. The buffer is declared outside the block because view points
            // into it until the picture is written.
            black.assign(static_cast<size_t>(stride) * height_, 0);
            view = {black.data(), width_, height_, stride};
        }
        // A missing writer and a failed write are treated alike: a message on stderr, and the run
        // goes on.
        if (!options_.writePng || !options_.writePng(view, path))
            std::fprintf(stderr, "quillorn: cannot write screenshot %s\n", path.c_str());
    }

    HeadlessOptions options_;
    HeadlessToolWindow debugWindow_;
    LoggedClipboard clipboard_;
    std::uint32_t clock_;
    std::uint32_t lastDelivery_;
    std::deque<InputStep> steps_;
    std::deque<InputEvent> pending_;
    // Due time and event, in the order they were added, not sorted by time.
    std::vector<std::pair<std::uint32_t, InputEvent>> delayed_;
    std::deque<MessageBoxAnswer> answers_;
    std::deque<std::string> typedTexts_;
    int width_ = 640, height_ = 480;
    int mouseX_ = 0, mouseY_ = 0;
    // The ids in the last `menuchecks` entry, which setMenuBar compares with to log only changes.
    std::string shownChecks_;
    std::string shownLabels_;  // the check marks the strip shows, as logged
    std::vector<std::uint8_t> frame_;
    int frameWidth_ = 0, frameHeight_ = 0, frameStride_ = 0;
};

}  // namespace

std::unique_ptr<Platform> makeHeadlessPlatform(const HeadlessOptions& options) {
    return std::make_unique<HeadlessPlatform>(options);
}

}  // namespace platform
