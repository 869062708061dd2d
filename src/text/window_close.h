// The window asked to close (its close button, the 終了 menu command, the
// system call): the script's ":close" callback or the quit question decides.
#pragma once

struct EngineState;

void handleCloseRequest(EngineState& s);

// A stop signal (a session ending, `kill`, Ctrl+C in a terminal) ends the
// program as a confirmed quit does, without asking.  Nothing happens when
// none has come.
void endIfStopSignalled(EngineState& s);

// The window is destroyed at once, without asking (the "end" system call):
// the program ends as after a confirmed quit.
[[noreturn]] void destroyWindow(EngineState& s);
