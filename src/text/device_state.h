// What the keyboard, the mouse and the window's focus say right now, as the
// key queries (`checkkey`, `isdown`, the skip key, the plug-in queries) see
// them: a key counts as down only while the window is in front.
#pragma once

#include <string_view>

#include "platform/platform.h"

struct EngineState;

// Notes a message as it comes from the platform, before it is handled.
void noteDeviceState(EngineState& s, const platform::InputEvent& event);

bool keyIsDown(const EngineState& s, int keyCode);
bool leftButtonIsDown(const EngineState& s);
// Ctrl, or Ctrl and Alt after `ctrlalt`.
bool skipKeyDown(const EngineState& s);

struct PointerPosition {
    int x = -1, y = -1;
};
// The pointer when the window is in front and the pointer lies within the
// screen (both edges included); -1, -1 otherwise.
PointerPosition pointerOverScreen(const EngineState& s);
// 1 when the named key is down (the plug-in key query).
int namedKeyDown(const EngineState& s, std::string_view name);
