// A first form of the window's message handling: clicks, keys and the close
// button.  The full window procedure replaces it.
#include "text/window_input.h"

#include "engine/engine_state.h"

void handleInputEvent(EngineState& s, const platform::InputEvent& event) {
    using Type = platform::InputEvent::Type;
    auto& input = s.input;
    switch (event.type) {
        case Type::MouseMove:
            input.clickX = event.x;
            input.clickY = event.y;
            break;
        case Type::MouseDown:
            (event.button == platform::MouseButton::Left ? input.leftDown : input.rightDown) = true;
            break;
        case Type::MouseUp:
            if (event.button == platform::MouseButton::Left) {
                input.leftDown = false;
                input.click = true;
            } else {
                input.rightDown = false;
                input.rightClick = true;
            }
            break;
        case Type::KeyDown:
            if (event.key == platform::Key::Return || event.key == platform::Key::Space) input.click = true;
            break;
        case Type::Wheel: input.wheelDelta += event.wheel; break;
        case Type::Close:
            s.dispatch.quitRequested = true;
            break;
        default: break;
    }
}
