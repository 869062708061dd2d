// Click and timer traps: which events fire which trap, stop and resume, the
// wrap of the millisecond clock, lr_trap_value and the resets.
#include "engine/dispatcher.h"
#include "engine/game_reset.h"
#include "engine/readers.h"
#include "engine/traps.h"
#include "language_test_support.h"
#include "platform/platform.h"

namespace {

// Both trap targets stand ahead of the place where runCommand puts its command, so their offsets
// stay the same whatever command is run.
constexpr const char* kScript = "*start\n*caught\n*timer\n";

// Runs the command line COMMAND at the start of an otherwise fixed script.
void runCommand(ScriptRun& run, const std::string& command) {
    ScriptState& script = run.s.script;
    // The command is put where no label is, so a jump shows as a cursor move.
    std::string text = std::string(kScript) + command + "\n";
    // Only the script text is replaced. Traps, input flags and variables stay in run.s, which lets
    // a test run several commands in a row and see their combined effect.
    loadScriptFromText(script, text);
    // The label table describes the text just loaded, so it is rebuilt before any command can look
    // up a label.
    buildLabelTable(run.s);
    // The cursor starts on the first byte of the command: the three label lines take 7 + 8 + 7 =
    // 22 bytes, so it is 22.
    script.cursor = static_cast<int>(std::string(kScript).size());
    std::string name = readCommandName(run.s);
    dispatchCommand(run.s, name);
}

// A jump leaves the cursor exactly at the label's position. The commands stand behind all labels,
// so an ordinary advance of the cursor cannot be mistaken for a jump.
bool jumpedTo(const ScriptRun& run, const char* label) { return run.s.script.cursor == run.s.labels.find(label); }

enum class Event { LeftClick, RightClick, QueuedLeftUp, SkipMode };

// Sets exactly one flag, so a trap that fires can be put down to that event alone.
void raise(EngineState& s, Event event) {
    switch (event) {
        case Event::LeftClick: s.input.click = true; break;
        case Event::RightClick: s.input.rightClick = true; break;
        case Event::QueuedLeftUp: s.input.leftUpQueued = true; break;
        case Event::SkipMode: s.textFlow.skipMode = true; break;
    }
}

TEST(ClickTraps, WhichEventsFireWhichTrap) {
    // The four flags say whether the armed trap must fire for a left click, a right click, a
    // queued left button release and skip mode.
    struct Case {
        const char* before;  // a trap command run first, for the flags it leaves
        const char* command;
        bool left, right, queued, skip;
    };
    // The last three rows show that modes outlive the trap that set them. `r_trap off` arms
    // nothing but leaves RightOnly behind, so the `trap2` after it ignores left clicks and even
    // skip mode, and only a right click fires it.
    const Case cases[] = {
        {"", "trap *caught", true, false, true, false},
        {"", "lr_trap *caught", true, true, true, false},
        {"", "r_trap *caught", false, true, false, false},
        {"", "lr_trap2 *caught", true, true, true, true},
        {"", "trap2 *caught", true, false, true, true},
        {"r_trap off", "trap2 *caught", false, true, false, false},  // RightOnly stays
        {"lr_trap2 off", "lr_trap *caught", true, true, true, true},  // DuringSkip stays
        {"lr_trap2 off", "trap *caught", true, false, true, false},   // trap clears all three
    };
    // Each event is paired with a pointer to the Case member holding its expectation, so one loop
    // covers all columns through `c.*expected`.
    const std::pair<Event, bool Case::*> events[] = {
        {Event::LeftClick, &Case::left},
        {Event::RightClick, &Case::right},
        {Event::QueuedLeftUp, &Case::queued},
        {Event::SkipMode, &Case::skip},
    };
    for (const auto& c : cases) {
        for (const auto& [event, expected] : events) {
            // Each of the 32 pairs of row and event gets a new run, because a fired trap disarms
            // itself and leftover mode flags would change the next result.
            ScriptRun run(kScript);
            if (*c.before) runCommand(run, c.before);
            runCommand(run, c.command);
            // Taken after the arming command, which moves the cursor itself. Without a firing,
            // checkTraps must leave it right here.
            const int before = run.s.script.cursor;
            // The event comes after the arming, since arming discards a queued release.
            raise(run.s, event);
            checkTraps(run.s);
            const bool fired = jumpedTo(run, "caught");
            EXPECT_EQ(fired, c.*expected) << c.before << " / " << c.command << " event " << static_cast<int>(event);
            if (fired) {
                EXPECT_TRUE(run.s.controlFlow.clickTrap.label.empty());  // used once
                EXPECT_FALSE(run.s.input.click);
                EXPECT_FALSE(run.s.input.rightClick);
            } else {
                EXPECT_EQ(run.s.script.cursor, before);
            }
        }
    }
}

TEST(ClickTraps, ArmingDropsQueuedClicksAndOffDisarms) {
    ScriptRun run(kScript);
    // Queued before the trap exists. If arming kept it, the trap would fire at once on a click the
    // player made earlier.
    run.s.input.leftUpQueued = true;
    runCommand(run, "trap *caught");
    checkTraps(run.s);
    EXPECT_FALSE(jumpedTo(run, "caught"));

    runCommand(run, "trap off");
    run.s.input.click = true;
    checkTraps(run.s);
    EXPECT_FALSE(jumpedTo(run, "caught"));
    EXPECT_TRUE(run.s.input.click);  // nobody consumed it
}

TEST(ClickTraps, StopRemembersAndResumeJumps) {
    ScriptRun run(kScript);
    runCommand(run, "trap *caught");
    runCommand(run, "trap stop");
    EXPECT_FALSE(clickTrapArmed(run.s));
    run.s.input.click = true;
    checkTraps(run.s);
    EXPECT_FALSE(jumpedTo(run, "caught"));
    EXPECT_FALSE(run.s.input.click);  // lowered, remembered
    // The click flag is already down on this second pass, so it checks that the remembered firing
    // survives further passes until the resume.
    checkTraps(run.s);
    runCommand(run, "trap resume");
    // No checkTraps call lies between the resume and this check: `trap resume` makes the
    // remembered jump itself.
    EXPECT_TRUE(jumpedTo(run, "caught"));
    EXPECT_TRUE(run.s.controlFlow.clickTrap.label.empty());

    // Resuming without a firing only arms the trap again.
    ScriptRun quiet(kScript);
    runCommand(quiet, "trap *caught");
    runCommand(quiet, "trap stop");
    runCommand(quiet, "trap resume");
    EXPECT_FALSE(jumpedTo(quiet, "caught"));
    EXPECT_TRUE(clickTrapArmed(quiet.s));
}

TEST(ClickTraps, TheStatementLoopTestsTrapsAtEveryPass) {
    for (bool clicked : {false, true}) {
        ScriptRun run("*start\ntrap *caught\ngoto *not_caught\n*caught\ngoto *was_caught\n");
        // The click is raised before play starts and is still there after `trap *caught`, since
        // arming drops queued releases but not this flag. The trap must then be tested before the
        // next line runs, or `goto *not_caught` would win.
        run.s.input.click = clicked;
        auto error = run.play();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, clicked ? "ラベル*was_caughtは存在しません" : "ラベル*not_caughtは存在しません");
    }
}

// Gives a run a clock that the test controls. The engine state holds only a plain pointer to the
// platform, so clock is declared before run: members are destroyed in reverse order, and the
// platform outlives the state that points to it.
struct TimerRun {
    std::unique_ptr<platform::Platform> clock;
    ScriptRun run{kScript};

    explicit TimerRun(std::uint32_t start) {
        platform::HeadlessOptions options;
        options.clockStart = start;
        clock = platform::makeHeadlessPlatform(options);
        run.s.platform = clock.get();
    }
    // Waits add up over calls: 99 ms and then 1 ms reach a deadline of 100.
    bool firesAfter(std::uint32_t ms) {
        clock->sleep(ms);
        checkTraps(run.s);
        return jumpedTo(run, "timer");
    }
};

TEST(TimerTraps, FireAtTheDeadlineAcrossTheClockWrap) {
    // Starting at 0xFFFFFFF0, 16 ms before the wrap, a 100 ms deadline becomes 0x54, which is
    // smaller than the start. Starting at 0x7FFFFFF0 it becomes 0x80000054 and crosses the sign
    // bit. A plain comparison of the two times would fire too early in the first case, and a
    // signed one in the second.
    for (std::uint32_t start : {0u, 1000u, 0xFFFFFFF0u, 0x7FFFFFF0u}) {
        TimerRun t(start);
        runCommand(t.run, "timertrap *timer, 100");
        EXPECT_FALSE(t.firesAfter(0)) << start;
        EXPECT_FALSE(t.firesAfter(99)) << start;
        EXPECT_TRUE(t.firesAfter(1)) << start;
        EXPECT_TRUE(t.run.s.controlFlow.timerTrap.label.empty());
    }
}

TEST(TimerTraps, StopResumeOffAndTheTrapMode) {
    TimerRun stopped(0);
    runCommand(stopped.run, "timertrap *timer,10");
    runCommand(stopped.run, "timertrap stop");
    // The deadline of 10 ms passes while the trap is stopped, so it is only remembered and the
    // jump waits for the resume.
    EXPECT_FALSE(stopped.firesAfter(50));
    runCommand(stopped.run, "timertrap resume");
    EXPECT_TRUE(jumpedTo(stopped.run, "timer"));

    TimerRun off(0);
    runCommand(off.run, "timertrap *timer,10");
    runCommand(off.run, "timertrap off");
    EXPECT_FALSE(off.firesAfter(50));

    // Arming one kind of trap switches off the test of the other.
    TimerRun timerMode(0);
    runCommand(timerMode.run, "trap *caught");
    runCommand(timerMode.run, "timertrap *timer,1000");
    timerMode.run.s.input.click = true;
    checkTraps(timerMode.run.s);
    EXPECT_FALSE(jumpedTo(timerMode.run, "caught"));

    TimerRun clickMode(0);
    runCommand(clickMode.run, "timertrap *timer,10");
    runCommand(clickMode.run, "trap *caught");
    // The timer's deadline is long past, but arming the click trap afterwards has switched the
    // timer test off.
    EXPECT_FALSE(clickMode.firesAfter(50));
}

TEST(Traps, ParameterErrors) {
    struct Case {
        const char* command;
        const char* message;
    };
    // `lr_trap` shares the message of `trap`, and `lr_trap_value` reports under the name getclick.
    // These texts are compared as they stand.
    const Case cases[] = {
        {"trap caught", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"lr_trap 5", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"timertrap on", "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"timertrap *timer", "コンマが必要なところにコンマが有りません。"},
        {"lr_trap_value 5", "getclick命令の引数は数字変数です"},
        {"lr_trap_value %4096", "変数番号が範囲外をさしています。"},
    };
    for (const auto& c : cases) {
        TimerRun t(0);
        auto error = errorOf([&] { runCommand(t.run, c.command); });
        ASSERT_TRUE(error) << c.command;
        EXPECT_EQ(error->message, c.message) << c.command;
    }
}

TEST(Traps, LrTrapValueRegistersAVariable) {
    ScriptRun run(kScript);
    // A value other than 0 beforehand makes it visible that registering the variable also clears
    // it.
    run.s.variables.numbers[12] = 7;
    runCommand(run, "lr_trap_value  %12");
    EXPECT_EQ(run.s.variables.numbers[12], 0);
    EXPECT_EQ(run.s.input.clickTrapVariable, 12);
    runCommand(run, "lr_trap_value off");
    // -1 means that no variable is registered. Variable 0 is a valid choice, so 0 could not serve
    // for this.
    EXPECT_EQ(run.s.input.clickTrapVariable, -1);
}

TEST(Traps, GameResetAndTheDefinitionPassClearThem) {
    TimerRun t(0);
    runCommand(t.run, "lr_trap_value %3");
    runCommand(t.run, "trap *caught");
    runCommand(t.run, "timertrap *timer,5");
    gameReset(t.run.s);
    EXPECT_TRUE(t.run.s.controlFlow.clickTrap.label.empty());
    EXPECT_TRUE(t.run.s.controlFlow.timerTrap.label.empty());
    EXPECT_EQ(t.run.s.input.clickTrapVariable, -1);

    ScriptRun definition("*define\ngame\n*start\n*caught\n");
    // The label is set directly, without a trap command, so the definition pass alone has to
    // account for its disappearance.
    definition.s.controlFlow.clickTrap.label = "caught";
    definition.s.dispatch.inDefineBlock = true;
    executeLines(definition.s, true);
    EXPECT_TRUE(definition.s.controlFlow.clickTrap.label.empty());
}

}  // namespace
