// What each command of the window menu does.  Every way of giving one (the
// menu strip, a key, a posted command, the headless `menu` step) ends in
// runMenuCommand, so a command behaves the same whoever asks for it.
#pragma once

struct EngineState;

// Carries out menu command ID (a font item when 0 <= ID < 180) and sets the
// check marks of its radio group, unless the command was refused.
void runMenuCommand(EngineState& s, int id);
