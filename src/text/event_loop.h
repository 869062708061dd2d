// Every wait of the program goes through here: messages are handled one at a
// time (the window's input handling sets the input flags), the idle step runs
// between them, and a wait returns early when a quit, reset or load request
// has been posted.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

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
// "button", "select", "menu").
bool waitForInput(EngineState& s, std::string_view kind, const std::function<bool()>& done,
                  std::optional<std::uint32_t> deadline = std::nullopt);
