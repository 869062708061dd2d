// Control flow: jumps, subroutines, loops, skips, user-command parameters,
// the script's hook routines and the click and timer traps.
#pragma once

#include <cstdint>
#include <string>

#include "engine/command.h"

struct EngineState;

enum class TrapMode : std::uint8_t { Click, Timer };

// A trap's label and its state.  An empty label is no trap.
struct TrapState {
    std::string label;
    bool stopped = false;          // `stop`: a firing is only remembered
    bool firedWhileStopped = false;

    void clear() {
        label.clear();
        stopped = false;
        firedWhileStopped = false;
    }
};

struct ClickTrap : TrapState {
    bool leftRight = false;   // fires on a right click too
    bool rightOnly = false;   // fires on a right click only
    bool duringSkip = false;  // fires while skip mode is on
};

struct TimerTrap : TrapState {
    std::uint32_t deadline = 0;  // on the platform's wrapping millisecond clock
};

// The textgosub routine the text output has called at a '@' or '\' wait;
// the text output fills this in, `texec`/`texec2`/`return` consume it.
struct TextGosubCall {
    bool pending = false;          // `texec` / `texec2` still have work to do
    bool pageWait = false;         // called at '\' (else at '@')
    bool lineEndFollows = false;   // the '@' was the last thing on its line
    int frameDepth = -1;           // CallStack depth below the routine's frame
    bool routineActive = false;    // until that frame is popped
};

// A wait interrupted by a routine (the right-click routine, a button wait):
// when the routine's frame is popped the wait is handed to text output again.
struct InterruptedWait {
    char kind = 0;  // '@' or '\\'; 0: none
    int frameDepth = -1;
};

struct ControlFlowState {
    // Hook routines registered in the definition block.
    std::string textGosubLabel;
    std::string pretextGosubLabel;
    std::string rightClickLabel;  // rgosub
    std::string loadGosubLabel;
    int rightClickMode = 0;       // 2 after `rgosub`: a right click calls its routine

    TrapMode trapMode = TrapMode::Click;
    ClickTrap clickTrap;
    TimerTrap timerTrap;

    TextGosubCall textGosub;
    InterruptedWait interruptedWait;

    void resetPerGame() {
        clickTrap.clear();
        timerTrap.clear();
        textGosub = {};
        interruptedWait = {};
    }
};

// Installs the statement loop's trap test and the hook-label lookups.
void installControlFlowHooks(EngineState& s);

CommandList controlFlowCommands();
