/*
 * Script commands arm a click trap or a timer trap with a label, and checkTraps later turns a
 * click or a passed deadline into a jump to it. The traps are stored apart, but trapMode holds the
 * kind armed last and only that kind is tested. An empty label means the trap is not armed. A
 * stopped trap notes that it fired and holds the jump back until `resume`. The words off, stop and
 * resume leave trapMode as it is.
 */
#include "engine/traps.h"

#include <string>

#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "engine/variables.h"
#include "platform/platform.h"

namespace {

enum class TrapWord { Label, Off, Stop, Resume };

// The trap parameter: '*' label, or one of the words off, stop, resume.
TrapWord readTrapWord(EngineState& s, const char* badParameter) {
    // The '*' is not consumed here, since the callers go on with readLabel.
    if (peekAfterBlanks(s) == '*') return TrapWord::Label;
    const std::string word = readCommandName(s);
    if (word == "off") return TrapWord::Off;
    if (word == "stop") return TrapWord::Stop;
    if (word == "resume") return TrapWord::Resume;
    scriptError("エラー", badParameter);
}

void arm(TrapState& trap, std::string label) {
    trap.label = std::move(label);
    trap.stopped = false;
    trap.firedWhileStopped = false;
}

// The trap jumps: its label is used once.
void spring(EngineState& s, TrapState& trap) {
    // The label is taken out and cleared before the jump, so the trap is already disarmed at its
    // target and must be armed again to fire twice.
    std::string label = std::move(trap.label);
    trap.label.clear();
    jumpToLabel(s, label);
}

void resume(EngineState& s, TrapState& trap) {
    // Copied before the flags are cleared. A click during the stop makes `resume` itself jump,
    // without waiting for the next pass; if `off` emptied the label in between, the firing is
    // dropped.
    const bool fired = trap.firedWhileStopped;
    trap.stopped = false;
    trap.firedWhileStopped = false;
    if (fired && !trap.label.empty()) spring(s, trap);
}

// off, stop and resume act alike on both traps.
void applyWord(EngineState& s, TrapState& trap, TrapWord word) {
    switch (word) {
        // Only the label goes; the stopped and fired flags stay until `resume` or a new arming
        // resets them.
        case TrapWord::Off: trap.label.clear(); return;
        case TrapWord::Stop: trap.stopped = true; return;
        case TrapWord::Resume: resume(s, trap); return;
        case TrapWord::Label: return;
    }
}

void setClickTrap(EngineState& s) {
    auto& flow = s.controlFlow;
    const TrapWord word = readTrapWord(
        s, "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
    if (word != TrapWord::Label) {
        applyWord(s, flow.clickTrap, word);
        return;
    }
    arm(flow.clickTrap, readLabel(s));
    flow.trapMode = TrapMode::Click;
    // Clicks queued before the trap existed would otherwise spring it on the next check.
    s.input.flushQueuedClicks();
}

void setModes(ClickTrap& trap, int leftRight, int rightOnly, int duringSkip) {
    // -1 leaves a flag as it is.
    if (leftRight >= 0) trap.leftRight = leftRight != 0;
    if (rightOnly >= 0) trap.rightOnly = rightOnly != 0;
    if (duringSkip >= 0) trap.duringSkip = duringSkip != 0;
}

void cmdTrap(EngineState& s) {
    // The modes are set before the parameter is read, so even `trap stop` clears all three flags.
    setModes(s.controlFlow.clickTrap, 0, 0, 0);
    setClickTrap(s);
}
void cmdLrTrap(EngineState& s) {
    setModes(s.controlFlow.clickTrap, 1, 0, -1);
    setClickTrap(s);
}
void cmdRTrap(EngineState& s) {
    setModes(s.controlFlow.clickTrap, 0, 1, -1);
    setClickTrap(s);
}
void cmdLrTrap2(EngineState& s) {
    setModes(s.controlFlow.clickTrap, 1, 0, 1);
    setClickTrap(s);
}
void cmdTrap2(EngineState& s) {
    // Keeps the button modes: after `lr_trap`, a `trap2` still answers both buttons and now fires
    // during skip as well.
    setModes(s.controlFlow.clickTrap, -1, -1, 1);
    setClickTrap(s);
}

void cmdTimertrap(EngineState& s) {
    auto& flow = s.controlFlow;
    const TrapWord word = readTrapWord(
        s, "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
    if (word != TrapWord::Label) {
        applyWord(s, flow.timerTrap, word);
        return;
    }
    std::string label = readLabel(s);
    readComma(s);
    const std::int32_t milliseconds = readIntegerExpression(s);
    arm(flow.timerTrap, std::move(label));
    // Counted from this command, not from `resettimer`. Zero or a negative time fires at the next
    // timer check: with the clock at 1000, -5 gives the deadline 995.
    flow.timerTrap.deadline = s.platform->now() + static_cast<std::uint32_t>(milliseconds);
    flow.trapMode = TrapMode::Timer;
}

void cmdLrTrapValue(EngineState& s) {
    if (peekAfterBlanks(s) == '%') {
        ++s.script.cursor;
        const int variable = checkedNumericIndex(readNumericTerm(s));
        s.variables.numbers[variable] = 0;
        clampAll(s.variables);
        // The index is kept for the input side, and -1, set by `off`, means no variable.
        s.input.clickTrapVariable = variable;
        return;
    }
    if (readCommandName(s) != "off") scriptError("エラー", "getclick命令の引数は数字変数です");
    s.input.clickTrapVariable = -1;
}

bool clickTrapFires(EngineState& s) {
    const ClickTrap& trap = s.controlFlow.clickTrap;
    InputFlags& input = s.input;
    // A right-only trap passes over left clicks and skip mode, and leaves a queued left release in
    // the queue.
    if (!trap.rightOnly) {
        if (input.takeQueuedLeftUp()) return true;
        if (trap.duringSkip && s.textFlow.skipMode) return true;
        if (input.click) return true;
    }
    return input.rightClick && (trap.leftRight || trap.rightOnly);
}

void checkClickTrap(EngineState& s) {
    ClickTrap& trap = s.controlFlow.clickTrap;
    if (!clickTrapFires(s)) return;
    // Lowered for a stopped trap too, so one click counts once and is not seen again on the next
    // pass.
    s.input.lowerClickFlags();
    if (trap.stopped) {
        trap.firedWhileStopped = true;
        return;
    }
    spring(s, trap);
}

// The clock wraps after 49 days; the signed difference stays right across it.
bool deadlineReached(std::uint32_t now, std::uint32_t deadline) {
    // With the deadline wrapped to 5 and the clock 5 ms before the wrap, the difference is -10, so
    // not reached; a plain comparison would say it was. This holds while the two are less than
    // about 24 days apart.
    return static_cast<std::int32_t>(now - deadline) >= 0;
}

void checkTimerTrap(EngineState& s) {
    TimerTrap& trap = s.controlFlow.timerTrap;
    if (!deadlineReached(s.platform->now(), trap.deadline)) return;
    // The deadline keeps running during a stop: resumed early, the trap still fires at its first
    // deadline.
    if (trap.stopped) {
        trap.firedWhileStopped = true;
        return;
    }
    spring(s, trap);
}

const CommandSpec kTrapCommands[] = {
    {"lr_trap", cmdLrTrap},     {"r_trap", cmdRTrap},         {"lr_trap2", cmdLrTrap2},
    {"trap2", cmdTrap2},        {"timertrap", cmdTimertrap},  {"trap", cmdTrap},
    {"lr_trap_value", cmdLrTrapValue},
};

}  // namespace

void checkTraps(EngineState& s) {
    const auto& flow = s.controlFlow;
    if (flow.trapMode == TrapMode::Click) {
        if (!flow.clickTrap.label.empty()) checkClickTrap(s);
    } else if (!flow.timerTrap.label.empty()) {
        checkTimerTrap(s);
    }
}

bool clickTrapArmed(const EngineState& s) {
    const auto& flow = s.controlFlow;
    return flow.trapMode == TrapMode::Click && !flow.clickTrap.label.empty() && !flow.clickTrap.stopped;
}

CommandList trapCommands() { return kTrapCommands; }
