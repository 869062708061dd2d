// Save points, slots and the persistent files at the moments they are
// written: TakeSavepoint's snapshot, WriteSlot, LoadSlot and the error save.
#pragma once

#include <optional>
#include <string>

struct EngineState;

// Builds a new snapshot of the resume state beside the current one and
// swaps it in when whole, so that a failure leaves the last one intact.
void takeSnapshot(EngineState& s);

// Writes the latest snapshot into slot SLOT (with the `savegame2`
// DESCRIPTION), then its screenshot, the `:save` callback and the
// persistent files.  ResultCode is 0 on success and 1 on failure.
void writeSlot(EngineState& s, int slot, const std::optional<std::string>& description = std::nullopt);

// Loads slot SLOT when it exists.  A damaged slot is refused before
// anything changes: a message box, the fault on stderr, ResultCode 1, and
// the game goes on where it was.  True when the game was loaded.
bool loadSlot(EngineState& s, int slot);

// `errorsave`: the last complete snapshot into slot 999, never re-entered.
void saveBeforeError(EngineState& s);

// The persistent files at window destruction (and a headless stall).
void flushAtExit(EngineState& s);

void installSaveHooks(EngineState& s);
