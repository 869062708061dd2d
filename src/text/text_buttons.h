// The text buttons of the page (`<`...`>` in text) as the button waits and
// `erasetextbtn` draw them.
#pragma once

struct EngineState;

// Redraws text button INDEX of the page in linkColour2 when HIGHLIGHTED,
// else in linkColour, and shows it at once.  A button that wrapped is drawn
// as its two parts, the second from the next line's first cell.
void drawTextButton(EngineState& s, int index, bool highlighted);
