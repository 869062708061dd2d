// The main window as the window procedure keeps it: full screen and the menu
// strip, the last message and its position, the state of keys and buttons as
// the devices last reported it, the 30 ms timer, the pointer shape, the
// input settings of the definition block and the button waits, and the
// menu's check marks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

struct EngineState;

enum class WindowMessage : std::uint8_t {
    None, KeyDown, KeyUp, Char, LeftDown, LeftUp, RightDown, RightUp, MouseMove, Wheel, Command, Close, Focus,
};

// Which keys and events make a button wait return (the button waits read
// them; `btndef` clears them).
struct ButtonWaitKeys {
    bool useEscSpace = false;  // `useescspc`
    bool spaceClicks = false;  // `spclclk`
    bool useWheel = false;     // `usewheel`
    bool cursorKeys = false;   // `getcursor`
    bool enter = false;        // `getenter`
    bool functionKeys = false; // `getfunction`
    bool insert = false;       // `getinsert`
    bool page = false;         // `getpage`
    bool pageUp = false;       // `getpageup`
    bool skipOff = false;      // `getskipoff`
    bool tab = false;          // `gettab`
    bool zxc = false;          // `getzxc`
    bool escOutCursor = false; // `escoutcursor` x, y
    int escOutX = 0, escOutY = 0;
    int hoverMin = 0, hoverMax = -1;  // `getmouseover`: off while hoverMin <= 0
};

// Keys and buttons as the devices last reported them, whether or not their
// messages have been handled yet (what a key query sees).
struct DeviceState {
    std::array<bool, 256> keyDown{};  // by key code
    bool leftButton = false;
    bool rightButton = false;
    int pointerX = 0, pointerY = 0;
    bool focused = true;
};

struct WindowState {
    bool fullScreen = false;
    bool menuHidden = false;         // hidden while in full screen
    bool menuShownByPointer = false; // shown because the pointer reached the top edge
    bool menuDeleted = false;        // `deletemenu`: no strip in window mode

    // The last message and what it carried; each in a field of its own.
    WindowMessage lastMessage = WindowMessage::None;
    int lastX = 0, lastY = 0;  // the pointer at the last mouse message
    int lastCharacter = 0;
    int lastWheelDelta = 0;

    DeviceState devices;
    bool altAlone = false;  // Alt went down with no other key: its release opens the menu

    bool timerRunning = false;
    std::uint32_t nextTimerTick = 0;

    bool cursorHidden = false;  // `mousemode 0`
    bool customCursor = false;  // `mousecursor FILE`

    bool ctrlAlt = false;  // `ctrlalt`: the skip key is Ctrl+Alt
    ButtonWaitKeys buttonKeys;
    std::string caption;  // UTF-8

    // The questions of the window; `englishdialog` replaces them.
    std::string quitQuestion = "終了しますか？";
    std::string quitCaption = "終了確認";
    std::string resetQuestion = "リセットしますか？";
    std::string resetCaption = "リセット確認";

    // The menu as shown in the strip; the check marks live in it.
    std::vector<platform::MenuEntry> menus;
    std::vector<std::string> fontFaces;  // the installed faces, menu ids 0, 1, ...

    // While a dialog or text field of the program is open it takes every key
    // and character message, as an edit control would.
    std::function<void(EngineState&, const platform::InputEvent&)> keyboardOwner;

    void resetPerRun() {
        ctrlAlt = false;
        buttonKeys = {};
    }
};
