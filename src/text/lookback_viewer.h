// The lookback: the committed pages of the message log shown again in the
// text window, newest first, turned with the wheel or the arrow keys.
#pragma once

struct EngineState;

// Does nothing when the log has no committed page.
void showLookback(EngineState& s);
