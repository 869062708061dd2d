/*
 * Turns one input event at a time into changes of the input flags and window state, a menu command
 * or a close request. The message kind is recorded first; then a keyboard owner, if there is one,
 * takes the key events, and the rest are dispatched by type. A key press may produce a second
 * event, a character placed at the front of the queue, and it is that character which ends skip
 * mode or counts as a click. For the mouse, a press notes the button and position, and the release
 * makes the click.
 */
#include "text/window_input.h"

#include "engine/engine_state.h"
#include "engine/variables.h"
#include "platform/event_log.h"
#include "text/device_state.h"
#include "text/event_loop.h"
#include "text/key_names.h"
#include "text/menu_commands.h"
#include "text/window_close.h"
#include "text/window_menu.h"

namespace {

using platform::InputEvent;
using platform::Key;
using platform::MouseButton;
using Type = InputEvent::Type;

constexpr int kWheelNotch = 120;
constexpr int kMenuRevealHeight = 20;  // the pointer above this shows the strip in full screen
constexpr int kMenuHideHeight = 40;    // and below this hides it again

const char* buttonName(MouseButton b) { return b == MouseButton::Left ? "left" : "right"; }

// The character a key press makes, as TranslateMessage would; 0 for none.
// Ctrl with a letter gives its control character; Alt gives none.
int characterOf(const EngineState& s, Key key) {
    if (keyIsDown(s, keycode::kAlt)) return 0;
    const bool shift = keyIsDown(s, keycode::kShift);
    if (key >= Key::A && key <= Key::Z) {
        // The letter keys must be consecutive in Key for this offset to work. C gives 2, so Ctrl+C
        // makes character 3, Shift+C makes 'C' and C alone 'c'; Ctrl is tested first and therefore
        // beats Shift.
        const int letter = static_cast<int>(key) - static_cast<int>(Key::A);
        if (keyIsDown(s, keycode::kCtrl)) return letter + 1;
        return (shift ? 'A' : 'a') + letter;
    }
    if (key >= Key::Digit0 && key <= Key::Digit9) return '0' + static_cast<int>(key) - static_cast<int>(Key::Digit0);
    switch (key) {
        case Key::Space: return ' ';
        case Key::Return: return '\r';
        case Key::Tab: return '\t';
        case Key::Escape: return 27;
        default: return 0;
    }
}

// Alt+Enter and F11 toggle full screen; F10 opens the menu unless the
// button waits want the function keys.  True when the key went no further.
bool acceleratorTook(EngineState& s, Key key) {
    if ((key == Key::Return && keyIsDown(s, keycode::kAlt)) || key == Key::F11) {
        runMenuCommand(s, menu_id::kToggleFullScreen);
        return true;
    }
    if (key == Key::F10) {
        if (!s.window.buttonKeys.functionKeys) s.platform->openMenuBar();
        return true;
    }
    return false;
}

void onKeyDown(EngineState& s, const InputEvent& e) {
    WindowState& w = s.window;
    platform::logEvent("key", {{"key", platform::keyName(e.key)}, {"down", true}});
    if (e.key == Key::Alt) {
        // Stays set only while no other key goes down before Alt is released. Alt+Enter clears it
        // below, so that releasing Alt afterwards does not open the menu bar.
        w.altAlone = true;
        return;
    }
    w.altAlone = false;
    if (acceleratorTook(s, e.key)) return;
    if (int c = characterOf(s, e.key)) {
        InputEvent ch;
        ch.type = Type::Char;
        ch.character = c;
        // Put at the front so that the character is handled before input that was already waiting,
        // which keeps it next to the key press that made it.
        s.input.queue.push_front(ch);
    }
}

void onKeyUp(EngineState& s, const InputEvent& e) {
    WindowState& w = s.window;
    platform::logEvent("key", {{"key", platform::keyName(e.key)}, {"down", false}});
    if (e.key != Key::Alt) return;
    // The strip is revealed before openMenuBar is called on it. This reveal does not set
    // menuShownByPointer, so moving the pointer down does not hide the strip again.
    if (w.fullScreen && w.menuHidden) showMenuInFullScreen(s, true);
    if (w.altAlone) s.platform->openMenuBar();
    w.altAlone = false;
}

void onChar(EngineState& s, int c) {
    // Any character ends skip mode, but auto mode is left running here.
    s.textFlow.skipMode = false;
    s.window.lastCharacter = c;
    // The skip command arrives as a message of its own, after this handler has cleared skipMode,
    // so the clearing above does not undo it.
    if (c == 'n') postMessage(s, InputEvent{Type::Menu, 0, 0, MouseButton::Left, 0, Key::None, menu_id::kSkip});
    if (c == ' ') s.input.click = true;
    // While enter is set, Return is no click, though lastCharacter still holds it.
    if (c == '\r' && !s.window.buttonKeys.enter) s.input.click = true;
    // Only a script read from numbered text files offers the debug window.
    if (c == 'd' && s.script.fromTextFiles && s.hooks.openDebugFacility) s.hooks.openDebugFacility(s);
}

void notePosition(EngineState& s, const InputEvent& e) {
    s.input.clickX = e.x;
    s.input.clickY = e.y;
    s.window.lastX = e.x;
    s.window.lastY = e.y;
}

void onButtonDown(EngineState& s, const InputEvent& e) {
    notePosition(s, e);
    (e.button == MouseButton::Left ? s.input.leftDown : s.input.rightDown) = true;
}

// `lr_trap_value`: the next button-up sets the variable, once.
void springClickTrapVariable(EngineState& s, int value) {
    // A negative index means that no trap is armed. A left release stores 1 and a right one -1. A
    // release that only ends skip or auto mode returns before reaching this, so the trap stays
    // armed for the next one.
    const int variable = s.input.clickTrapVariable;
    if (variable < 0) return;
    s.input.clickTrapVariable = -1;
    s.variables.numbers[variable] = value;
    clampAll(s.variables);
}

void onButtonUp(EngineState& s, const InputEvent& e) {
    // A click during skip or auto mode only ends the mode.
    if (s.textFlow.skipMode || s.textFlow.autoMode) {
        s.textFlow.skipMode = false;
        s.textFlow.autoMode = false;
        platform::logEvent("click", {{"button", buttonName(e.button)}, {"x", e.x}, {"y", e.y}, {"counted", false}});
        return;
    }
    platform::logEvent("click", {{"button", buttonName(e.button)}, {"x", e.x}, {"y", e.y}, {"counted", true}});
    if (e.button == MouseButton::Left) {
        s.input.click = true;
        if (s.hooks.clickStopsVoice) s.hooks.clickStopsVoice(s);
        springClickTrapVariable(s, 1);
    } else {
        s.input.rightClick = true;
        springClickTrapVariable(s, -1);
    }
    // The release overwrites the position noted at the press, so after a drag the click counts
    // where the button came up.
    notePosition(s, e);
}

void onMouseMove(EngineState& s, const InputEvent& e) {
    WindowState& w = s.window;
    w.lastX = e.x;
    w.lastY = e.y;
    if (!w.fullScreen) return;
    // The gap between the two heights prevents flicker: y 19 shows the strip, y 39 leaves it as it
    // is, and y 40 hides it. Hiding also needs menuShownByPointer, so a strip brought up with Alt
    // is not taken away by pointer movement.
    if (w.menuHidden && e.y < kMenuRevealHeight) {
        showMenuInFullScreen(s, true);
        w.menuShownByPointer = true;
    } else if (w.menuShownByPointer && e.y >= kMenuHideHeight) {
        showMenuInFullScreen(s, false);
        w.menuShownByPointer = false;
    }
}

void onWheel(EngineState& s, const InputEvent& e) {
    // The event counts notches, while the stored value is in Windows wheel units: two notches with
    // e.wheel at -2 give -240.
    const int delta = e.wheel * kWheelNotch;
    s.window.lastWheelDelta = delta;
    s.input.wheelDelta = delta;
    platform::logEvent("wheel", {{"delta", delta}});
}

WindowMessage messageOf(const InputEvent& e) {
    // A button other than the left one is treated as the right one, as in the click handlers.
    const bool left = e.button == MouseButton::Left;
    switch (e.type) {
        case Type::KeyDown: return WindowMessage::KeyDown;
        case Type::KeyUp: return WindowMessage::KeyUp;
        case Type::Char: return WindowMessage::Char;
        case Type::MouseDown: return left ? WindowMessage::LeftDown : WindowMessage::RightDown;
        case Type::MouseUp: return left ? WindowMessage::LeftUp : WindowMessage::RightUp;
        case Type::MouseMove: return WindowMessage::MouseMove;
        case Type::Wheel: return WindowMessage::Wheel;
        case Type::Menu: return WindowMessage::Command;
        case Type::Close: return WindowMessage::Close;
        case Type::Focus: return WindowMessage::Focus;
        case Type::Check: return WindowMessage::None;
    }
    return WindowMessage::None;
}

bool isKeyboardMessage(const InputEvent& e) {
    return e.type == Type::KeyDown || e.type == Type::KeyUp || e.type == Type::Char;
}

}  // namespace

void handleInputEvent(EngineState& s, const InputEvent& e) {
    // Recorded ahead of the owner check, so key events that the owner takes count as the last
    // message too.
    s.window.lastMessage = messageOf(e);
    // The owner gets these events instead of the handlers below: no accelerator runs, no character
    // is made and altAlone does not change. Mouse, menu and close events still take the normal
    // path.
    if (s.window.keyboardOwner && isKeyboardMessage(e)) {
        s.window.keyboardOwner(s, e);
        return;
    }
    switch (e.type) {
        case Type::KeyDown: onKeyDown(s, e); break;
        case Type::KeyUp: onKeyUp(s, e); break;
        case Type::Char: onChar(s, e.character); break;
        case Type::MouseDown: onButtonDown(s, e); break;
        case Type::MouseUp: onButtonUp(s, e); break;
        case Type::MouseMove: onMouseMove(s, e); break;
        case Type::Wheel: onWheel(s, e); break;
        case Type::Menu: runMenuCommand(s, e.menuId); break;
        // A confirmed close throws ProgramEnd through this function, so nothing that must happen
        // on quitting can be placed after the switch.
        case Type::Close: handleCloseRequest(s); break;
        case Type::Focus: platform::logEvent("focus", {{"on", e.focused}}); break;
        case Type::Check: break;  // the debug window's own
    }
}
