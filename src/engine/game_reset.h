#pragma once

struct EngineState;

// Puts every part's per-game state back to its defaults and starts the game
// at *start.
void gameReset(EngineState& s);
