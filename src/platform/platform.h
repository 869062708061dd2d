// The one narrow interface through which the program reaches the machine:
// the window and its frames, the event queue, the clock, message boxes and
// input dialogs.  Two implementations: SDL (a real window) and headless (a
// virtual clock and a file of input steps).  Chosen once at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ToolWindow;
class Clipboard;

enum class Key : std::uint8_t {
    None, Return, Space, Escape, Tab, Up, Down, Left, Right, PageUp, PageDown, Insert, Home, End,
    Ctrl, Shift, Alt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
};

// The key of a name used by input files ("Return", "F5", "a", "7"), or None.
Key keyFromName(std::string_view name);
std::string_view keyName(Key key);

enum class MouseButton : std::uint8_t { Left, Right };

// The window an event belongs to: the game's, or the debug window beside it.
enum class WindowId : std::uint8_t { Game, Debug };

struct InputEvent {
    // Char is made by the engine from a key press (the platforms never send
    // it); Focus tells that the window came to the front or left it; Check
    // ticks or clears the debug window's step box (a headless step).
    enum class Type : std::uint8_t { MouseMove, MouseDown, MouseUp, Wheel, KeyDown, KeyUp, Menu, Close, Char, Focus, Check };
    Type type = Type::MouseMove;
    int x = 0, y = 0;  // screen pixels, for mouse events
    MouseButton button = MouseButton::Left;
    int wheel = 0;  // notches, positive: away from the user
    Key key = Key::None;
    int menuId = 0;
    int character = 0;     // Char
    bool focused = true;   // Focus
    WindowId window = WindowId::Game;
    bool checked = false;  // Check
};

// The window's menu strip, drawn by the platform: top-level menus holding
// items; an item with items of its own is a submenu.  LABEL is UTF-8;
// PLAINLABEL is what a plain ASCII font can show until real glyphs exist.
struct MenuEntry {
    std::string label;
    std::string plainLabel;
    int id = 0;  // the menu command sent when chosen (a menu with items sends none)
    bool checked = false;
    std::vector<MenuEntry> items;
};

enum class PointerShape : std::uint8_t { Arrow, Hidden, Custom };

// A pointer picture: rows top-down of 0xAARRGGBB pixels.
struct PointerImage {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<std::uint32_t> pixels;
};

enum class MessageBoxButtons : std::uint8_t { Ok, OkCancel, YesNo };
enum class MessageBoxAnswer : std::uint8_t { Ok, Cancel, Yes, No };
std::string_view answerName(MessageBoxAnswer answer);

// What a caller of nextEvent waits for.  An input wait (a click, button or
// choice wait, a menu) takes steps that have no time of their own; a wait
// with a deadline returns nothing when the deadline passes.  WAKE is when
// the caller has work of its own (the window timer's tick): a real window
// returns nothing then, and otherwise sleeps on its event queue; the virtual
// clock does not run on its own while a headless run waits for input, so a
// headless run takes no notice of it.
struct WaitRequest {
    std::string_view inputKind;  // empty: not waiting for input
    std::optional<std::uint32_t> deadline;
    bool block = true;  // false: only look, never wait
    // False when the deadline only wakes the wait (a cursor's animation):
    // a headless wait for input with no step left is stalled all the same.
    bool deadlineEndsWait = true;
    std::optional<std::uint32_t> wake;
};

// A frame to show: bottom-up rows of 24-bit blue-green-red pixels.
struct FrameView {
    const std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
};

// The desktop's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(std::string_view textUtf8) = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual bool isHeadless() const = 0;
    virtual int displayBitsPerPixel() = 0;

    // The millisecond clock; wraps after 49 days like the system counter.
    virtual std::uint32_t now() = 0;
    virtual void sleep(std::uint32_t ms) = 0;

    virtual void openWindow(int width, int height, std::string_view titleUtf8) = 0;
    virtual void resizeScreen(int width, int height) = 0;
    virtual void setTitle(std::string_view titleUtf8) = 0;
    virtual void present(const FrameView& frame) = 0;

    virtual std::optional<InputEvent> nextEvent(const WaitRequest& wait) = 0;

    // The window around the screen.  Full screen is the desktop's own full
    // screen (the display mode never changes); the menu strip then shows
    // only while setMenuBarVisible says so.  A platform without a window of
    // its own leaves them as they are.
    virtual void setMenuBar(const std::vector<MenuEntry>&) {}
    virtual void setMenuBarVisible(bool) {}
    // Opens the first menu for the keyboard (F10, or Alt pressed alone).
    virtual void openMenuBar() {}
    virtual void setFullScreen(bool) {}
    virtual void minimizeWindow() {}
    // Moves the pointer to screen pixel X, Y.
    virtual void warpPointer(int, int) {}
    virtual void setPointer(PointerShape) {}
    virtual void setCustomPointer(const PointerImage&) {}
    // The clipboard of the desktop; without one, a clipboard that keeps nothing.
    virtual Clipboard& clipboard();
    // A Yes/No question drawn inside the window (the quit and reset
    // questions), so that it stays on top in full screen.
    virtual MessageBoxAnswer askInWindow(std::string_view caption, std::string_view text) {
        return messageBox(caption, text, MessageBoxButtons::YesNo);
    }

    // TEXT and CAPTION are UTF-8.  WHERE names the script position for a
    // stalled headless run.
    virtual MessageBoxAnswer messageBox(std::string_view caption, std::string_view text,
                                        MessageBoxButtons buttons) = 0;
    // The error report of a script error: always shown, never waits in headless runs.
    virtual void errorBox(std::string_view caption, std::string_view text) = 0;
    // The text typed into an input dialog, or nothing when cancelled.
    virtual std::optional<std::string> inputText(std::string_view caption, std::string_view prompt,
                                                 std::string_view initial) = 0;

    // The debug window beside the game window (tool_window.h); without a
    // desktop, one that shows nothing.
    virtual ToolWindow& debugWindow();
};

struct HeadlessOptions {
    std::string inputFile;
    std::uint32_t clockStart = 0;
    // Writes a frame as PNG (the `shot` step).
    std::function<bool(const FrameView&, const std::string& path)> writePng;
    // Called when a wait for input can never end: must not return.
    std::function<void(std::string_view kind)> onStall;
};

// Errors in the input file are reported on stderr and end the program with status 2.
std::unique_ptr<Platform> makeHeadlessPlatform(const HeadlessOptions& options);
// The window is made at once and shown by openWindow.  Nothing, with the
// reason in FAILURE, when no window can be opened (no display, or no video
// driver that works here).
std::unique_ptr<Platform> makeSdlPlatform(std::string& failure);

}  // namespace platform
