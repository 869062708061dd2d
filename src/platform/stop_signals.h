// The stop signals a session or a supervisor sends (SIGTERM, SIGINT,
// SIGHUP): the first one ends the program the orderly way, at its next look
// at the event queue, without the quit question; a second one ends it at
// once, as if no handler were installed.
#pragma once

namespace platform {

// Installs the handlers; once per process.
void installStopSignals();

// The first stop signal received, or 0.
int stopSignal();

// A descriptor that becomes readable once a stop signal has arrived, for a
// thread that waits to wake the event queue; -1 before installStopSignals.
int stopSignalDescriptor();

// The stop signal called NAME ("TERM", "INT", "HUP"), or 0.
int stopSignalNamed(const char* name);

// Sends SIGNAL to this process, through the installed handler.
void sendStopSignal(int signal);

}  // namespace platform
