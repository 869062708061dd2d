// The input flags through which the window's input handling talks to the
// script: set when a message arrives, lowered by whoever consumes them (a
// wait, a trap).  The window's event handling fills them in.
#pragma once

#include <algorithm>
#include <deque>

#include "platform/platform.h"

struct InputFlags {
    bool click = false;       // left button up, Space, Enter
    bool rightClick = false;  // right button up
    bool leftDown = false;
    bool rightDown = false;
    // A left-button-up posted from outside that has not reached the queue.
    bool leftUpQueued = false;
    // The window's messages taken from the platform and not yet handled.
    std::deque<platform::InputEvent> queue;
    int clickX = -1;
    int clickY = -1;
    int wheelDelta = 0;  // of the last wheel message (120 a notch)
    // `lr_trap_value`: the numeric variable that the next button-up sets to 1
    // (left) or -1 (right); -1 when none is registered.
    int clickTrapVariable = -1;

    void lowerClickFlags() {
        click = false;
        rightClick = false;
    }
    // The pending left-button-up and character messages are dropped, as every
    // wait and every armed trap does before it starts looking; the button
    // waits drop the right-button-ups too.
    void flushQueuedClicks(bool rightButtonToo = false) {
        leftUpQueued = false;
        std::erase_if(queue, [rightButtonToo](const platform::InputEvent& e) {
            if (e.type == platform::InputEvent::Type::Char) return true;
            if (e.type != platform::InputEvent::Type::MouseUp) return false;
            return e.button == platform::MouseButton::Left || rightButtonToo;
        });
    }
    // Takes the first queued left-button-up, if one is waiting.
    bool takeQueuedLeftUp() {
        if (leftUpQueued) {
            leftUpQueued = false;
            return true;
        }
        auto it = std::find_if(queue.begin(), queue.end(), [](const platform::InputEvent& e) {
            return e.type == platform::InputEvent::Type::MouseUp && e.button == platform::MouseButton::Left;
        });
        if (it == queue.end()) return false;
        queue.erase(it);
        return true;
    }

    void resetPerGame() { clickTrapVariable = -1; }
};
