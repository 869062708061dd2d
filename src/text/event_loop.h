// Every wait of the program goes through here: messages are handled one at a
// time (the window's input handling sets the input flags), the idle step runs
// between them, and a wait returns early when a quit, reset or load request
// has been posted.  The 30 ms window timer ticks inside the same pumps.
//
// Messages go from the platform into the window's own queue first, so that
// waits and traps can drop pending clicks and characters, and so that key
// queries see the newest state of the devices.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/platform.h"

struct EngineState;

// Handles every message that is already there, without waiting.
void pumpMessages(EngineState& s);

// True when a request posted by the window ends every wait at once.
bool waitInterrupted(const EngineState& s);

// Waits until the clock reaches DEADLINE, handling messages; false when a
// request ended the wait early.
bool waitUntil(EngineState& s, std::uint32_t deadline);

// Waits for the player: handles messages until DONE says the wait is over,
// the optional deadline passes (false), or a request ends it (false).  KIND
// names the wait in the event log and in a stalled headless run ("click",
// "button", "bexec", "choice", "menu").  LOGGED: the wait goes on from an earlier
// call, which logged it.  Without DEADLINEENDSWAIT the deadline only wakes
// the wait (an animation step): a headless run with no input left is
// stalled all the same.
bool waitForInput(EngineState& s, std::string_view kind, const std::function<bool()>& done,
                  std::optional<std::uint32_t> deadline = std::nullopt, bool logged = false,
                  bool deadlineEndsWait = true);

// Takes one message (waiting until DEADLINE when none is there yet), hands
// it to the window procedure and gives it back, so that a wait can look at
// what it was; nothing when none came.
std::optional<platform::InputEvent> handleNextMessage(EngineState& s, std::optional<std::uint32_t> deadline);

// Takes what the devices have reported into the queue without handling it.
void pollDevices(EngineState& s);

// Handles one message if one is waiting; false when none was.
bool handleOneMessage(EngineState& s);
// Handles one message; with none waiting, sleeps 5 ms and returns false.
bool pumpOne(EngineState& s);
// Sleeps 2 ms, then handles one message if one is waiting.
bool pumpOneAfterSleep(EngineState& s);

// Drops the pending left-button-up and character messages (and the
// right-button-ups when asked), as every wait does when it starts.
void flushInput(EngineState& s, bool rightButtonToo = false);

// Puts a message behind those already waiting.
void postMessage(EngineState& s, const platform::InputEvent& event);

// The 30 ms window timer; its first tick comes at FIRSTTICK.
void startWindowTimer(EngineState& s, std::uint32_t firstTick);
void stopWindowTimer(EngineState& s);
