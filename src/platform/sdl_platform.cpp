// The SDL platform: a real window that shows the game screen scaled to the
// window's size (aspect ratio kept, black bars, sharp at whole multiples),
// the menu strip above it, the in-window questions, game controllers, and
// the real clock.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include "platform/menu_strip.h"
#include "platform/plain_font.h"
#include "platform/platform.h"
#include "platform/screen_layout.h"
#include "platform/stop_signals.h"
#include "platform/tool_window.h"

namespace platform {
namespace {

constexpr int kStripPoints = 20;  // the strip's height in window points

// Left and right modifiers and the keypad's Enter fold into one key each. None tells the caller to
// drop the event.
Key keyFromSdl(SDL_Keycode code) {
    switch (code) {
        case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
        case SDLK_SPACE: return Key::Space;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_LCTRL: case SDLK_RCTRL: return Key::Ctrl;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return Key::Shift;
        case SDLK_LALT: case SDLK_RALT: return Key::Alt;
        default: break;
    }
    // These three lines rely on Key listing the function keys, letters and digits in the same
    // unbroken order as SDL: SDLK_F5 is SDLK_F1 + 4 and gives Key::F5. A value inserted inside one
    // of those runs of the enum would shift the keys after it.
    if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
    return Key::None;
}

// The usual controller mapping: south clicks, east right-clicks, Start opens
// the right-click menu, the d-pad moves like the arrow keys, the shoulder
// buttons page through the log.
struct PadAction {
    enum class Kind { None, Mouse, Key } kind = Kind::None;
    MouseButton button = MouseButton::Left;
    Key key = Key::None;
};

// In the Key entries the mouse button is only there to reach the third field; readers go by kind.
// Buttons without an entry give Kind::None.
PadAction padAction(Uint8 button) {
    using K = PadAction::Kind;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return {K::Mouse, MouseButton::Left};
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_START: return {K::Mouse, MouseButton::Right};
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return {K::Key, MouseButton::Left, Key::Up};
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return {K::Key, MouseButton::Left, Key::Down};
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return {K::Key, MouseButton::Left, Key::Left};
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return {K::Key, MouseButton::Left, Key::Right};
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return {K::Key, MouseButton::Left, Key::PageUp};
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return {K::Key, MouseButton::Left, Key::PageDown};
        default: return {};
    }
}

class SdlClipboard final : public Clipboard {
public:
    // SDL wants a null-terminated string, which a string_view need not be, hence the copy.
    void setText(std::string_view text) override { SDL_SetClipboardText(std::string(text).c_str()); }
};

bool hasDisplay() {
    // A driver chosen through SDL_VIDEODRIVER counts as a display, so a run with the dummy driver
    // gets past this check without a desktop. Variables that are set but empty do not count.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// The yes/no question drawn inside the window.  Declared out here: a nested
// struct with member initialisers is not default-constructible for
// std::optional until the enclosing class is complete, which clang enforces.
struct Question {
    std::string caption, text;
    // The button that Return, Space or the pad's south button would press.
    bool yesSelected = true;
    // In output pixels, worked out anew by each paintQuestion. Until the first paint they are
    // empty and contain no point.
    StripRect box, yes, no;
};

// The debug window: a plain SDL window of its own, showing the frames the
// program draws for it.  The game window is its owner only in placement.
class SdlToolWindow final : public ToolWindow {
public:
    // Keeps a reference to the owner's pointer instead of its value, because the platform builds
    // this object before its constructor has made the game window.
    explicit SdlToolWindow(SDL_Window*& owner) : owner_(owner) {}
    ~SdlToolWindow() override { close(); }

    void open(std::string_view title, int width, int height, int below) override {
        // A second call leaves the open window as it is, with its first title and size.
        if (window_) return;
        int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
        // The window starts at the game window's left edge, BELOW points under its top; without an
        // owner the desktop chooses the place.
        if (owner_) {
            SDL_GetWindowPosition(owner_, &x, &y);
            y += below;
        }
        window_ = SDL_CreateWindow(std::string(title).c_str(), x, y, width, height, SDL_WINDOW_SHOWN);
        if (!window_) return;
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        // Without a renderer there is no texture either, and present() and repaint() then do
        // nothing although the window is open.
        if (renderer_)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        width_ = width;
        height_ = height;
        // The game window keeps the keyboard: the debug window is only looked at.
        if (owner_) SDL_RaiseWindow(owner_);
    }

    // The order matters: a texture belongs to its renderer and the renderer to its window.
    // Clearing the pointers lets close() run again, as it does from the destructor, and lets
    // open() make a new window.
    void close() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

    bool isOpen() const override { return window_ != nullptr; }

    void present(const std::uint32_t* pixels, int width, int height) override {
        // The texture has the size given to open(), so a frame of another size is dropped.
        if (!texture_ || width != width_ || height != height_) return;
        // The last argument is the length of a row in bytes, at four bytes a pixel.
        SDL_UpdateTexture(texture_, nullptr, pixels, width * 4);
        repaint();
    }

    // Shows the texture's present contents again, so an uncovered window needs no new frame from
    // the program.
    void repaint() {
        if (!renderer_ || !texture_) return;
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // 0 while closed, which is also what eventWindowId gives for events without a window; callers
    // therefore ask isOpen() before they compare the two.
    Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

private:
    SDL_Window*& owner_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
};

// The window an input or window event names; 0 for the others.
Uint32 eventWindowId(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEWHEEL: return event.wheel.windowID;
        case SDL_KEYDOWN: case SDL_KEYUP: return event.key.windowID;
        default: return 0;
    }
}

// Three units meet in this class. SDL gives window sizes and mouse positions in window points; the
// renderer, the strip and the question work in output pixels; the game works in screen pixels.
// pixelRatio() leads from points to output pixels, and placement() with the functions of
// screen_layout.h from there to screen pixels and back. Input passes from nextEvent through
// translate(), which offers it to the debug window and the strip before the game gets it.
class SdlPlatform final : public Platform {
public:
    // The window is made at once, hidden until openWindow, so that a machine
    // that cannot show one is told at start-up.  The stop signals are the
    // program's own (stop_signals.h), not SDL's quit event.
    explicit SdlPlatform(std::string& failure) {
        // Each early return leaves window_ null, from which opened() tells that the start failed.
        if (!hasDisplay()) {
            failure = "there is no display (DISPLAY and WAYLAND_DISPLAY are unset)";
            return;
        }
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // With the debug window open, closing either window is its own event.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
            failure = std::string("SDL: ") + SDL_GetError();
            return;
        }
        // Set only once SDL_Init has succeeded, so that the destructor calls SDL_Quit just when
        // there is something to shut down.
        sdlStarted_ = true;
        // With the default 640 x 480 screen and the strip's 20 points the window starts at 640 x
        // 500.
        window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_ + stripPoints(),
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            failure = std::string("SDL: ") + SDL_GetError();
            return;
        }
        // A missing renderer does not fail the start. The drawing methods return early without
        // one, and askInWindow falls back on a message box.
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        makeTexture();
        // The driver's name can be null, which std::string must not be given.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        queueWakes_ = driver != "dummy" && driver != "offscreen";
        startStopWatcher();
    }
    ~SdlPlatform() override {
        // The watcher goes first because it pushes events into SDL, which has to be running for
        // that.
        stopStopWatcher();
        // Members are destroyed only after this body, thus after SDL_Quit; the debug window has to
        // give up its SDL objects before that.
        debugWindow_.close();
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
        if (customCursor_) SDL_FreeCursor(customCursor_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) {
            // Leave full screen before the window goes, so the desktop is as it was.
            SDL_SetWindowFullscreen(window_, 0);
            SDL_DestroyWindow(window_);
        }
        if (sdlStarted_) SDL_Quit();
    }

    bool opened() const { return window_ != nullptr; }

    bool isHeadless() const override { return false; }
    int displayBitsPerPixel() override {
        SDL_DisplayMode mode;
        // 32 is assumed when the desktop's mode cannot be read.
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
        return SDL_BITSPERPIXEL(mode.format);
    }

    std::uint32_t now() override { return SDL_GetTicks(); }
    void sleep(std::uint32_t ms) override { SDL_Delay(ms); }

    void openWindow(int width, int height, std::string_view title) override {
        setTitle(title);
        // The size is set before the window is centred, since the centred position depends on it,
        // and the window is shown last so that it appears in its final place.
        resizeScreen(width, height);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDL_ShowWindow(window_);
    }

    void resizeScreen(int width, int height) override {
        const bool changed = width != width_ || height != height_;
        width_ = width;
        height_ = height;
        // A full-screen window keeps the desktop's size; the new screen size reaches the window
        // when setFullScreen(false) fits it.
        if (window_ && changed && !fullScreen_) fitWindow();
        // present() accepts only frames of the size of width_ and height_, so the texture has to
        // follow them.
        if (changed || !texture_) makeTexture();
    }

    void setTitle(std::string_view title) override {
        if (window_) SDL_SetWindowTitle(window_, std::string(title).c_str());
    }

    void present(const FrameView& frame) override {
        // A frame of another size is dropped, because the row copy below relies on the texture
        // having the same width and height.
        if (!renderer_ || !texture_ || frame.width != width_ || frame.height != height_) return;
        // The frame is bottom-up; the texture is top-down.  SDL does not take
        // a negative pitch, so the rows are turned over while copying.
        void* target = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
        // Only the pixels of a row are copied, 1920 bytes for 640 of them. The frame's stride and
        // the texture's pitch may each be longer and need not be equal.
        const size_t rowBytes = static_cast<size_t>(frame.width) * 3;
        for (int y = 0; y < frame.height; ++y) {
            // Output row 0 of a 480-row frame comes from source row 479.
            const std::uint8_t* source = frame.pixels + static_cast<size_t>(frame.stride) * (frame.height - 1 - y);
            std::memcpy(static_cast<std::uint8_t*>(target) + static_cast<size_t>(pitch) * y, source, rowBytes);
        }
        SDL_UnlockTexture(texture_);
        render();
    }

    // The thread sleeps on the event queue until an event comes or the
    // deadline or wake time passes; a wait for input with neither sleeps
    // until an event comes.  A stop signal wakes it (the watcher thread).
    std::optional<InputEvent> nextEvent(const WaitRequest& wait) override {
        std::optional<std::uint32_t> until = wait.deadline;
        // The earlier of the two times wins. The signed difference keeps the order right when the
        // clock wraps: a wake at 5 against a deadline of 0xFFFFFFFB gives +10, so the deadline is
        // still the earlier one.
        if (wait.wake && (!until || static_cast<std::int32_t>(*wait.wake - *until) < 0)) until = wait.wake;
        for (;;) {
            // Asked on each turn: the watcher's wake event translates to nothing, so the loop
            // comes back here and leaves.
            if (stopSignal()) return std::nullopt;
            // A click or key that chooses a menu command is swallowed by translate() and leaves
            // its command in this queue; the next turn delivers it ahead of newer SDL events.
            if (!synthetic_.empty()) {
                InputEvent e = synthetic_.front();
                synthetic_.pop_front();
                return e;
            }
            SDL_Event event;
            bool got;
            // A call that may not block, or that has neither a time nor an input to wait for, only
            // polls. Events that translate to nothing are passed over until one counts or the
            // queue is empty.
            if (!wait.block || (!until && wait.inputKind.empty())) {
                got = SDL_PollEvent(&event);
            } else if (until) {
                std::int32_t left = static_cast<std::int32_t>(*until - now());
                // Once the time has passed the wait ends without a look at the queue; what is in
                // it stays for the next call.
                if (left <= 0) return std::nullopt;
                got = waitForEvent(event, left);
            } else {
                got = waitForEvent(event, -1);
            }
            if (!got) {
                // In a timed wait no event does not yet mean that the time is up. The loop goes
                // round, and the clock check either ends the wait or sleeps for the rest.
                if (!wait.block || !until) return std::nullopt;
                continue;
            }
            if (auto e = translate(event)) return e;
        }
    }

    void setMenuBar(const std::vector<MenuEntry>& menus) override {
        strip_.setMenus(menus);
        render();
    }

    void setMenuBarVisible(bool visible) override {
        if (visible == stripVisible_) return;
        stripVisible_ = visible;
        // translate() sends keys to any open strip, visible or not, so a menu left open while
        // hidden would go on swallowing them.
        if (!visible) strip_.close();
        // The window grows or shrinks by the strip's height, which lets the picture keep its size.
        if (!fullScreen_ && window_) fitWindow();
        render();
    }

    void openMenuBar() override {
        // A menu opened on a hidden strip would take the keyboard without being seen.
        if (!stripVisible_) return;
        strip_.openFirst();
        render();
    }

    void setFullScreen(bool on) override {
        if (!window_ || on == fullScreen_) return;
        // When SDL refuses, the flag and the layout stay as they were.
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
        // Has to change before fitWindow(), whose stripPoints() reads it.
        fullScreen_ = on;
        strip_.close();
        if (!on) {
            fitWindow();
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        render();
    }

    void minimizeWindow() override {
        if (window_) SDL_MinimizeWindow(window_);
    }

    Clipboard& clipboard() override { return clipboard_; }

    void warpPointer(int x, int y) override {
        if (!window_) return;
        // The way back from a screen pixel goes through output pixels to window points, which the
        // warp call expects: at a ratio of 2, output x 300 becomes 150.
        const ScreenPoint out = screenToOutput(placement(), width_, height_, x, y);
        const double ratio = pixelRatio();
        SDL_WarpMouseInWindow(window_, static_cast<int>(out.x / ratio), static_cast<int>(out.y / ratio));
        // Wheel and pad events take their position from these two, so they follow the warp without
        // waiting for a motion event.
        pointerX_ = x;
        pointerY_ = y;
    }

    void setPointer(PointerShape shape) override {
        SDL_ShowCursor(shape == PointerShape::Hidden ? SDL_DISABLE : SDL_ENABLE);
        // Custom without a picture set so far shows the pointer in the shape it had.
        if (shape == PointerShape::Custom && customCursor_) SDL_SetCursor(customCursor_);
        if (shape == PointerShape::Arrow) SDL_SetCursor(SDL_GetDefaultCursor());
    }

    void setCustomPointer(const PointerImage& image) override {
        if (image.width <= 0 || image.height <= 0) return;
        // The surface made below uses these pixels in place and wants them writable, so the copy
        // has to live until the surface is freed. The image must hold width * height pixels.
        std::vector<std::uint32_t> pixels = image.pixels;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), image.width, image.height, 32,
                                                                  image.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return;
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
        SDL_FreeSurface(surface);
        if (!cursor) return;
        // The old cursor is given up only when the new one exists; any failure above keeps it in
        // use.
        if (customCursor_) SDL_FreeCursor(customCursor_);
        customCursor_ = cursor;
        SDL_SetCursor(customCursor_);
    }

    MessageBoxAnswer messageBox(std::string_view caption, std::string_view text, MessageBoxButtons buttons) override {
        std::vector<SDL_MessageBoxButtonData> list;
        // The number in each button entry is its index in the answers table below: 0 Ok, 1 Cancel,
        // 2 Yes, 3 No.
        if (buttons == MessageBoxButtons::Ok) list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"}};
        if (buttons == MessageBoxButtons::OkCancel)
            list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"},
                    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "キャンセル"}};
        if (buttons == MessageBoxButtons::YesNo)
            list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 2, "はい"},
                    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 3, "いいえ"}};
        std::string c(caption), t(text);
        SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, window_, c.c_str(), t.c_str(),
                                static_cast<int>(list.size()), list.data(), nullptr};
        int pressed = 0;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) pressed = 0;
        static const MessageBoxAnswer answers[] = {MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel,
                                                   MessageBoxAnswer::Yes, MessageBoxAnswer::No};
        // SDL reports -1 when the box is closed without a button. That becomes No for a Yes/No box
        // and Cancel for the others.
        if (pressed < 0 || pressed > 3) pressed = buttons == MessageBoxButtons::YesNo ? 3 : 1;
        return answers[pressed];
    }

    void errorBox(std::string_view caption, std::string_view text) override {
        // Printed before the box opens, so the message is on stderr while the box still waits. The
        // lengths are passed along because a string_view need not end in a null.
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
        std::string c(caption), t(text);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), window_);
    }

    std::optional<std::string> inputText(std::string_view, std::string_view, std::string_view initial) override {
        // The in-window text field arrives with the dialogs; until then the
        // initial text stands as entered, and a dialog without one goes
        // unanswered (nothing was typed).
        if (initial.empty()) return std::nullopt;
        return std::string(initial);
    }

    MessageBoxAnswer askInWindow(std::string_view caption, std::string_view text) override {
        if (!renderer_) return messageBox(caption, text, MessageBoxButtons::YesNo);
        // While this holds a value, render() paints the box over the picture and answerFrom() can
        // read the button rectangles.
        question_ = Question();
        question_->caption = caption;
        question_->text = text;
        // Drawn again only when something may have changed; a stop signal
        // leaves the question unanswered.
        std::optional<MessageBoxAnswer> answer;
        render();
        while (!answer && !stopSignal()) {
            SDL_Event event;
            if (!waitForEvent(event, -1)) continue;
            // The wake event carries no answer; going round lets the loop condition see the stop
            // signal.
            if (event.type == wakeEvent_) continue;
            // Events of the debug window are dropped while the question stands, so a key typed
            // there cannot answer it.
            if (debugWindow_.isOpen() && eventWindowId(event) == debugWindow_.id()) continue;
            answer = answerFrom(event);
            // translate() does not run during a question, so this call also repaints after the
            // window was uncovered or resized. Motion changes nothing in the box.
            if (event.type != SDL_MOUSEMOTION) render();
        }
        if (!answer) answer = MessageBoxAnswer::No;
        // Cleared before the last render, which would otherwise paint the box once more.
        question_.reset();
        render();
        return *answer;
    }

    ToolWindow& debugWindow() override { return debugWindow_; }

private:
    // A stop signal lands in a pipe, which this thread watches so that it
    // can wake the event queue (a signal handler cannot touch SDL).
    void startStopWatcher() {
        wakeEvent_ = SDL_RegisterEvents(1);
        // Without an event number or a pipe no thread is started, and stopStopWatcher() returns at
        // its first check.
        if (wakeEvent_ == static_cast<Uint32>(-1) || pipe2(watcherStop_, O_CLOEXEC) != 0) return;
        watcher_ = std::thread([this] {
            // The first descriptor reports a stop signal; the second is the pipe through which
            // stopStopWatcher() ends this thread.
            pollfd fds[2] = {{stopSignalDescriptor(), POLLIN, 0}, {watcherStop_[0], POLLIN, 0}};
            for (;;) {
                if (poll(fds, 2, -1) < 0) {
                    if (errno == EINTR) continue;
                    return;
                }
                if (fds[1].revents) return;
                if (fds[0].revents) {
                    SDL_Event wake{};
                    wake.type = wakeEvent_;
                    SDL_PushEvent(&wake);
                    // Nothing is read from the descriptor here, so another poll could return at
                    // once and the loop would spin; the thread ends after one wake.
                    return;
                }
            }
        });
    }

    void stopStopWatcher() {
        if (!watcher_.joinable()) return;
        const char byte = 1;
        // The byte makes the watcher's poll return with its second entry set, whatever the first
        // is doing.
        [[maybe_unused]] ssize_t n = write(watcherStop_[1], &byte, 1);
        // The pipe is closed only after the join, since until then the thread may still be polling
        // its read end.
        watcher_.join();
        close(watcherStop_[0]);
        close(watcherStop_[1]);
    }

    // SDL sleeps on its queue only with video drivers that can be woken
    // (X11, Wayland); with the others (dummy, offscreen) it would look every
    // millisecond.  Nothing comes from those but what this program pushes
    // itself, which only a stop signal does: the thread sleeps on the signal
    // pipe instead.  TIMEOUT -1: no deadline.
    bool waitForEvent(SDL_Event& event, int timeout) {
        if (queueWakes_) return timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
        if (SDL_PollEvent(&event)) return true;
        pollfd signalPipe{stopSignalDescriptor(), POLLIN, 0};
        // A timeout, a signal and an interrupted poll all lead to one more look at the queue; only
        // a real failure of poll skips it.
        if (poll(&signalPipe, 1, timeout) < 0 && errno != EINTR) return false;
        return SDL_PollEvent(&event);
    }

    // Counts in window points and is 0 when the strip takes no room of its own. stripPixels()
    // gives the height in output pixels and does not ask whether the strip is shown.
    int stripPoints() const { return stripVisible_ && !fullScreen_ ? kStripPoints : 0; }

    // Output pixels per window point (2 on many high-DPI displays).
    double pixelRatio() const {
        int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        // Without usable sizes points and pixels are taken as equal; the last test also keeps a
        // window of width 0 from being divided by.
        if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0 || windowWidth <= 0)
            return 1.0;
        return static_cast<double>(outputWidth) / windowWidth;
    }

    // Rounded to the nearest pixel: at a ratio of 1.25 the strip is 25 pixels high.
    int stripPixels() const { return static_cast<int>(std::lround(kStripPoints * pixelRatio())); }

    // The strip pushes the screen down in window mode; in full screen it is
    // laid over the top of the picture when shown.
    ScreenPlacement placement() const {
        // The screen's own size stands in for the output when there is no renderer.
        int outputWidth = width_, outputHeight = height_;
        if (renderer_) SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
        const int margin = stripVisible_ && !fullScreen_ ? stripPixels() : 0;
        return placeScreen(outputWidth, outputHeight, margin, width_, height_);
    }

    void fitWindow() { SDL_SetWindowSize(window_, width_, height_ + stripPoints()); }

    void makeTexture() {
        if (!renderer_) return;
        if (texture_) SDL_DestroyTexture(texture_);
        // This format has the byte order of FrameView, which is why present() can copy whole rows
        // unchanged.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    }

    void fillRect(const StripRect& r, std::uint32_t rgb) {
        // 0x3366CC splits into red 0x33, green 0x66 and blue 0xCC.
        SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
        SDL_Rect rect{r.x, r.y, r.width, r.height};
        SDL_RenderFillRect(renderer_, &rect);
    }

    void drawText(std::string_view text, int x, int y, int scale, std::uint32_t rgb) {
        drawPlainText(text, x, y, scale, [&](int px, int py, int size) { fillRect({px, py, size, size}, rgb); });
    }

    // Both functions capture this object, so the painter must not outlive it; render() uses one
    // for a single paint call.
    StripPainter painter() {
        return {[this](const StripRect& r, std::uint32_t rgb) { fillRect(r, rgb); },
                [this](std::string_view t, int x, int y, int scale, std::uint32_t rgb) { drawText(t, x, y, scale, rgb); }};
    }

    // Draws the whole window from stored state, the last frame in the texture included, so any
    // method that changes the strip, the question or the layout can simply call it. It also sets
    // the strip's metrics, which later pointer events are tested against.
    void render() {
        if (!renderer_ || !texture_) return;
        int outputWidth = 0, outputHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
        const int strip = stripPixels();
        // The titles should all fit: a narrow window gets the font at its smallest.
        int scale = std::max(1, strip / 10);
        strip_.setMetrics(strip, scale);
        while (scale > 1 && strip_.titleRect(strip_.menuCount()).x > outputWidth) strip_.setMetrics(strip, --scale);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const ScreenPlacement p = placement();
        // Whole multiples stay sharp; other sizes are smoothed.
        SDL_SetTextureScaleMode(texture_, p.wholeMultiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect dest{p.x, p.y, p.width, p.height};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        // The strip and then the question are drawn after the picture, as both may lie on top of
        // it.
        if (stripVisible_) strip_.paint(painter(), outputWidth);
        if (question_) paintQuestion(outputWidth, outputHeight);
        SDL_RenderPresent(renderer_);
    }

    void paintQuestion(int outputWidth, int outputHeight) {
        Question& q = *question_;
        // Taken from the strip's height without the narrowing that render() applies for the
        // titles.
        const int scale = std::max(1, stripPixels() / 10);
        const int line = 12 * scale;
        const int textWidth = std::max(plainTextWidth(q.text, scale), plainTextWidth(q.caption, scale));
        // At scale 2 a text 300 pixels wide gives a box of 348, and a short one still gets 280,
        // enough for both buttons.
        const int width = std::max(textWidth + 24 * scale, 140 * scale);
        const int height = 5 * line;
        q.box = {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
        // A rectangle larger by SCALE on each side, mostly covered by the box, leaves the frame.
        fillRect({q.box.x - scale, q.box.y - scale, width + 2 * scale, height + 2 * scale}, 0x404040);
        fillRect(q.box, 0xF0F0F0);
        fillRect({q.box.x, q.box.y, width, line + 2 * scale}, 0x3366CC);
        drawText(q.caption, q.box.x + 6 * scale, q.box.y + 3 * scale, scale, 0xFFFFFF);
        drawText(q.text, q.box.x + 12 * scale, q.box.y + line * 2, scale, 0x000000);
        const int buttonWidth = 40 * scale;
        const int buttonY = q.box.y + height - line - 6 * scale;
        // The buttons stand on either side of the box's middle, 12 * scale apart. They are kept in
        // the question so that answerFrom() tests clicks against what was painted.
        q.yes = {q.box.x + width / 2 - buttonWidth - 6 * scale, buttonY, buttonWidth, line};
        q.no = {q.box.x + width / 2 + 6 * scale, buttonY, buttonWidth, line};
        for (bool yes : {true, false}) {
            const StripRect& r = yes ? q.yes : q.no;
            const bool lit = yes == q.yesSelected;
            fillRect(r, lit ? 0x3366CC : 0xD0D0D0);
            const std::string_view label = yes ? "Yes" : "No";
            drawText(label, r.x + (r.width - plainTextWidth(label, scale)) / 2, r.y + 2 * scale, scale,
                     lit ? 0xFFFFFF : 0x000000);
        }
    }

    // Gives nothing for an event that only moves the selection or has no meaning here, and
    // askInWindow goes on waiting. question_ must hold a value.
    std::optional<MessageBoxAnswer> answerFrom(const SDL_Event& event) {
        Question& q = *question_;
        const double ratio = pixelRatio();
        switch (event.type) {
            case SDL_QUIT: return MessageBoxAnswer::No;
            case SDL_KEYDOWN:
                switch (event.key.keysym.sym) {
                    case SDLK_y: return MessageBoxAnswer::Yes;
                    case SDLK_n: case SDLK_ESCAPE: return MessageBoxAnswer::No;
                    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_SPACE:
                        return q.yesSelected ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
                    // With two buttons, left, right and Tab all come to the same thing: the other
                    // one.
                    case SDLK_LEFT: case SDLK_RIGHT: case SDLK_TAB: q.yesSelected = !q.yesSelected; break;
                    default: break;
                }
                return std::nullopt;
            case SDL_MOUSEBUTTONUP: {
                // Mouse positions come in window points, while the button rectangles are in output
                // pixels.
                const int x = static_cast<int>(event.button.x * ratio), y = static_cast<int>(event.button.y * ratio);
                if (q.yes.contains(x, y)) return MessageBoxAnswer::Yes;
                if (q.no.contains(x, y)) return MessageBoxAnswer::No;
                return std::nullopt;
            }
            case SDL_CONTROLLERBUTTONDOWN:
                if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A)
                    return q.yesSelected ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
                if (event.cbutton.button == SDL_CONTROLLER_BUTTON_B) return MessageBoxAnswer::No;
                if (event.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT ||
                    event.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
                    q.yesSelected = !q.yesSelected;
                return std::nullopt;
            default: return std::nullopt;
        }
    }

    InputEvent mouseEvent(InputEvent::Type type, int windowX, int windowY) {
        const double ratio = pixelRatio();
        // At a ratio of 1, with an unscaled 640 x 480 picture under a strip of 20, window point
        // 100, 120 is screen pixel 100, 100. Points in the bars give values outside the screen and
        // are passed on as they are.
        const ScreenPoint p = outputToScreen(placement(), width_, height_, static_cast<int>(windowX * ratio),
                                             static_cast<int>(windowY * ratio));
        // Remembered for events that are given no position of their own, those of the wheel and
        // the pad.
        pointerX_ = p.x;
        pointerY_ = p.y;
        InputEvent e;
        e.type = type;
        e.x = p.x;
        e.y = p.y;
        return e;
    }

    // Pointer input that belongs to the strip goes to it and no further.
    bool stripTakes(const SDL_Event& event) {
        if (!stripVisible_) return false;
        const double ratio = pixelRatio();
        // Callers pass only motion, button-down and button-up events, so whatever is neither of
        // the first two is a release.
        const bool motion = event.type == SDL_MOUSEMOTION;
        const int x = static_cast<int>((motion ? event.motion.x : event.button.x) * ratio);
        const int y = static_cast<int>((motion ? event.motion.y : event.button.y) * ratio);
        MenuStrip::Outcome outcome;
        if (motion) outcome = strip_.pointerMoved(x, y);
        else if (event.type == SDL_MOUSEBUTTONDOWN) outcome = strip_.pointerPressed(x, y);
        else outcome = strip_.pointerReleased(x, y);
        // What the strip does not take goes on to the game, and nothing is redrawn for it.
        if (!outcome.taken) return false;
        sendCommand(outcome);
        render();
        return true;
    }

    void sendCommand(const MenuStrip::Outcome& outcome) {
        if (!outcome.chosen) return;
        InputEvent e;
        e.type = InputEvent::Type::Menu;
        e.menuId = outcome.command;
        // The command is queued, not returned, because the event that chose it is reported as
        // nothing; nextEvent picks it up on its next turn.
        synthetic_.push_back(e);
    }

    // The debug window's events, in its own pixels.
    std::optional<InputEvent> translateDebug(const SDL_Event& event) {
        InputEvent e;
        e.window = WindowId::Debug;
        switch (event.type) {
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    e.type = InputEvent::Type::Close;
                    return e;
                }
                // Of the focus changes only the loss is reported for this window.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    e.type = InputEvent::Type::Focus;
                    e.focused = false;
                    return e;
                }
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED) debugWindow_.repaint();
                return std::nullopt;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
                e.type = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
                e.x = event.button.x;
                e.y = event.button.y;
                return e;
            case SDL_MOUSEWHEEL:
                e.type = InputEvent::Type::Wheel;
                // With flipped scrolling SDL turns the sign round; turning it back keeps positive
                // as away from the user.
                e.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                return e;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                e.type = event.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = keyFromSdl(event.key.keysym.sym);
                if (e.key == Key::None) return std::nullopt;
                return e;
            default: return std::nullopt;
        }
    }

    std::optional<InputEvent> translate(const SDL_Event& event) {
        // Asked before anything else, so clicks and keys in the debug window reach neither the
        // strip nor the game.
        if (debugWindow_.isOpen() && eventWindowId(event) == debugWindow_.id()) return translateDebug(event);
        InputEvent e;
        switch (event.type) {
            case SDL_QUIT: e.type = InputEvent::Type::Close; return e;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    e.type = InputEvent::Type::Close;
                    return e;
                }
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                    event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    e.type = InputEvent::Type::Focus;
                    e.focused = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    return e;
                }
                // An uncovered window has to be drawn again, and a resized one needs a new
                // placement, which render() works out.
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    render();
                return std::nullopt;
            case SDL_MOUSEMOTION:
                if (stripTakes(event)) return std::nullopt;
                return mouseEvent(InputEvent::Type::MouseMove, event.motion.x, event.motion.y);
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Other mouse buttons are dropped before the strip sees them, so they cannot open
                // or close a menu.
                if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) return std::nullopt;
                if (stripTakes(event)) return std::nullopt;
                e = mouseEvent(event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp,
                               event.button.x, event.button.y);
                e.button = event.button.button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right;
                return e;
            }
            case SDL_MOUSEWHEEL:
                e.type = InputEvent::Type::Wheel;
                e.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                // The screen position last seen in a mouse event or set by a warp.
                e.x = pointerX_;
                e.y = pointerY_;
                return e;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                e.type = event.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = keyFromSdl(event.key.keysym.sym);
                if (e.key == Key::None) return std::nullopt;
                // An open menu swallows releases as well as presses, but only a press moves the
                // highlight or chooses.
                if (strip_.isOpen()) {
                    if (e.type == InputEvent::Type::KeyDown) sendCommand(strip_.key(e.key));
                    render();
                    return std::nullopt;
                }
                return e;
            case SDL_CONTROLLERDEVICEADDED:
                // An added device is named by its index, a removed one by its instance id. The map
                // is therefore keyed by the instance id, which can be asked for once the pad is
                // open.
                if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which))
                    pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                return std::nullopt;
            case SDL_CONTROLLERDEVICEREMOVED:
                // A pad that could not be opened has no entry here, and its removal needs nothing
                // done.
                if (auto it = pads_.find(event.cdevice.which); it != pads_.end()) {
                    SDL_GameControllerClose(it->second);
                    pads_.erase(it);
                }
                return std::nullopt;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: return padEvent(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            default: return std::nullopt;
        }
    }

    std::optional<InputEvent> padEvent(Uint8 button, bool pressed) {
        const PadAction action = padAction(button);
        InputEvent e;
        // A pad has no pointer, so its clicks land where the mouse last was.
        e.x = pointerX_;
        e.y = pointerY_;
        // Only the pad's key buttons steer an open menu; those that act as mouse buttons go on to
        // the game.
        if (strip_.isOpen() && action.kind == PadAction::Kind::Key) {
            if (pressed) sendCommand(strip_.key(action.key));
            render();
            return std::nullopt;
        }
        switch (action.kind) {
            case PadAction::Kind::None: return std::nullopt;
            case PadAction::Kind::Mouse:
                e.type = pressed ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
                e.button = action.button;
                return e;
            case PadAction::Kind::Key:
                e.type = pressed ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = action.key;
                return e;
        }
        // Each kind above returns; this line gives a result for a value outside the enum.
        return std::nullopt;
    }

    SdlClipboard clipboard_;

    bool sdlStarted_ = false;
    // False for drivers whose queue SDL cannot sleep on; waitForEvent() then sleeps on the signal
    // descriptor.
    bool queueWakes_ = true;
    std::thread watcher_;
    // The read end, polled by the watcher, and the write end, used to stop it.
    int watcherStop_[2] = {-1, -1};
    // The value SDL_RegisterEvents returns when it has no number left to give.
    Uint32 wakeEvent_ = static_cast<Uint32>(-1);
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Cursor* customCursor_ = nullptr;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    // Menu commands on their way to the caller: sendCommand() adds at the back, nextEvent takes
    // from the front.
    std::deque<InputEvent> synthetic_;
    MenuStrip strip_;
    std::optional<Question> question_;
    // Bound to the window_ member itself, so it sees the game window as soon as that is made.
    SdlToolWindow debugWindow_{window_};
    bool stripVisible_ = true;
    bool fullScreen_ = false;
    // The game screen's size in its own pixels, whatever size the window has been given.
    int width_ = 640, height_ = 480;
    // In screen pixels; outside the screen when the pointer was last over a bar.
    int pointerX_ = 0, pointerY_ = 0;
};

}  // namespace

std::unique_ptr<Platform> makeSdlPlatform(std::string& failure) {
    auto platform = std::make_unique<SdlPlatform>(failure);
    // The constructor reports trouble through FAILURE and a null window instead of an exception.
    // Returning here destroys the half-built platform, and its destructor undoes only the steps
    // that were reached.
    if (!platform->opened()) return nullptr;
    return platform;
}

}  // namespace platform
