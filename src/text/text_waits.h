// The waits of the text flow: the click wait with its cursor, the timed
// waits of `wait`, `delay`, !w and !d, and the delay between characters.
// Every wait lowers the click flags when it starts, and whoever acts on a
// flag lowers it, so one click never ends two waits.
#pragma once

#include <cstdint>

struct EngineState;

enum class ClickWaitKind : int { NoCursor = 0, Line = 1, Page = 2 };

// False when a quit, reset or load request ended the wait.
bool clickWait(EngineState& s, ClickWaitKind kind);
bool timedWait(EngineState& s, int ms, bool clickable);

// The delay after one character, until DEADLINE: true when the player asked
// for the rest of the text at once (a click, Enter).
bool characterDelay(EngineState& s, std::uint32_t deadline);

// The skip key is held (Ctrl), as far as the window's input tells.
bool skipKeyHeld(const EngineState& s);
