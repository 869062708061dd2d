// The window asked to close (its close button, the 終了 menu command, the
// system call): the script's ":close" callback or the quit question decides.
#pragma once

struct EngineState;

void handleCloseRequest(EngineState& s);
