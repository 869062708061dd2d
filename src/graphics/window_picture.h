// The window picture: what the window shows, at screen size, before the
// window scales it.  Every frame goes to the window through here, so that
// the commands that read the window (`ofscpy`, `bgcpy`) get exactly what
// it shows, and those that draw on it (`blt`, `grptest`) change only that.
#pragma once

struct EngineState;
struct DibImage;

// Keeps a copy of IMAGE (24-bit) as the window picture and shows it.
void showInWindow(EngineState& s, const DibImage& image);
// Shows the window picture as it is now.
void presentWindowPicture(EngineState& s);
// The window picture; black at screen size before the first frame.
DibImage& windowPicture(EngineState& s);
