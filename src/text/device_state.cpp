/*
 * Keeps a snapshot of keys, mouse buttons, pointer and focus, and answers the key and pointer
 * queries from it. The message loop calls noteDeviceState as it takes an event from the platform,
 * before queueing it, so the snapshot can be ahead of the messages handled so far. Events of the
 * debug window do not reach it.
 */
#include "text/device_state.h"

#include "engine/engine_state.h"
#include "text/key_names.h"

void noteDeviceState(EngineState& s, const platform::InputEvent& event) {
    using Type = platform::InputEvent::Type;
    DeviceState& d = s.window.devices;
    switch (event.type) {
        case Type::KeyDown:
        case Type::KeyUp:
            // A key without a code gives 0 and is not recorded.
            if (int code = keyCodeOf(event.key)) d.keyDown[code] = event.type == Type::KeyDown;
            break;
        // Any button other than the left is recorded as the right one.
        case Type::MouseDown:
        case Type::MouseUp:
            (event.button == platform::MouseButton::Left ? d.leftButton : d.rightButton) = event.type == Type::MouseDown;
            // A press or release carries a position too, so the pointer is updated even without a
            // move.
            [[fallthrough]];
        case Type::MouseMove:
            d.pointerX = event.x;
            d.pointerY = event.y;
            break;
        case Type::Focus:
            d.focused = event.focused;
            // Keys let go while another window had the focus never report it.
            if (!event.focused) d.keyDown.fill(false);
            break;
        default: break;
    }
}

bool keyIsDown(const EngineState& s, int keyCode) {
    const DeviceState& d = s.window.devices;
    // Codes outside the table, 0 included, read as not down, so callers need not check what a name
    // lookup returned.
    return keyCode > 0 && keyCode < static_cast<int>(d.keyDown.size()) && d.focused && d.keyDown[keyCode];
}

bool leftButtonIsDown(const EngineState& s) { return s.window.devices.focused && s.window.devices.leftButton; }

bool skipKeyDown(const EngineState& s) {
    if (!keyIsDown(s, keycode::kCtrl)) return false;
    return !s.window.ctrlAlt || keyIsDown(s, keycode::kAlt);
}

PointerPosition pointerOverScreen(const EngineState& s) {
    const DeviceState& d = s.window.devices;
    if (!d.focused) return {};
    if (d.pointerX < 0 || d.pointerY < 0 || d.pointerX > s.script.screenWidth || d.pointerY > s.script.screenHeight)
        return {};
    return {d.pointerX, d.pointerY};
}

int namedKeyDown(const EngineState& s, std::string_view name) {
    return keyIsDown(s, keyCodeFromName(name)) ? 1 : 0;
}
