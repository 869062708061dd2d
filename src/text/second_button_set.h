// BExec: the wait of the second button set (`bsp`), which returns a name.
#pragma once

#include <string>

struct EngineState;

// "S" and the sprite number of the entry clicked, "LCLICK", "RCLICK",
// "WHEELUP", "WHEELDOWN", "TIMEOUT", "SKIP", "AUTO" or the name of a key;
// empty when a request ended the wait.
std::string bexec(EngineState& s);
