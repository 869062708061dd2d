// The hook-routine registrations and texec / texec2, which finish the wait a
// textgosub routine was called for.
#include "engine/dispatcher.h"
#include "engine/readers.h"
#include "language_test_support.h"

namespace {

// Checks the hook-routine registrations, the two commands that finish a pending text wait, and the
// return that resumes an interrupted one. This helper loads a one-line script, rebuilds the label
// table, reads the command name and dispatches it once. Each call replaces the script but keeps
// the rest of the engine state, so a test can set up flags and text position beforehand and can
// register several routines in a row. The last test needs a longer script and runs its lines
// directly.
void runLine(ScriptRun& run, const std::string& line) {
    loadScriptFromText(run.s.script, line + "\n*target\n");
    buildLabelTable(run.s);
    run.s.script.cursor = 0;
    std::string name = readCommandName(run.s);
    dispatchCommand(run.s, name);
}

TEST(HookRoutines, RegistrationsKeepTheirLabelsWhole) {
    ScriptRun run("");
    // The registrations are accepted in the definition block alone; the next test leaves this flag
    // untouched and gets them refused.
    run.s.dispatch.inDefineBlock = true;
    runLine(run, "textgosub *Text_Routine");
    runLine(run, "pretextgosub *tag");
    runLine(run, "rgosub *right");
    runLine(run, "loadgosub *loaded");
    // A reference, so it also shows what the later loadgosub stores in place of "loaded".
    const auto& flow = run.s.controlFlow;
    // The label was written as *Text_Routine: the star is dropped and the letters are stored in
    // lower case.
    EXPECT_EQ(flow.textGosubLabel, "text_routine");
    EXPECT_TRUE(run.s.dispatch.textGosubMode);
    EXPECT_EQ(flow.pretextGosubLabel, "tag");
    EXPECT_TRUE(run.s.dispatch.tagMode);
    EXPECT_EQ(run.s.hooks.pretextLabel(run.s), "tag");
    EXPECT_EQ(flow.rightClickLabel, "right");
    EXPECT_EQ(flow.rightClickMode, 2);
    EXPECT_EQ(flow.loadGosubLabel, "loaded");

    // A label given as a string is not cut, however long.
    const std::string longName(300, 'q');
    runLine(run, "loadgosub \"*" + longName + "\"");
    EXPECT_EQ(flow.loadGosubLabel, longName);
}

TEST(HookRoutines, RegistrationsBelongToTheDefinitionBlock) {
    ScriptRun run("");
    auto error = errorOf([&] { runLine(run, "textgosub *t"); });
    ASSERT_TRUE(error);
    // Outside the definition block the command gets the message for an illegal command, not one of
    // its own.
    EXPECT_EQ(error->message, "不正な命令\"textgosub\"です。");
}

TEST(TextGosubWaits, TexecAndTexec2) {
    struct Case {
        const char* command;
        bool pending, pageWait, lineEndFollows;
        int column;
        // afterwards
        int columnAfter, lineAfter;
        bool deferredPage;
        int newPages;
    };
    const Case cases[] = {
        {"texec", true, true, false, 5, 0, 0, false, 1},    // page wait: cleared at once
        {"texec2", true, true, false, 5, 5, 3, true, 0},    // ... or at the next text line
        {"texec", true, false, true, 5, 0, 4, false, 0},    // '@' at a line end: new line
        {"texec2", true, false, true, 5, 0, 4, false, 0},
        {"texec", true, false, true, 0, 0, 3, false, 0},    // already at a line start
        {"texec", true, false, false, 5, 5, 3, false, 0},   // '@' inside the line
        {"texec", false, true, false, 5, 5, 3, false, 0},   // nothing pending
        {"texec2", false, true, false, 5, 5, 3, false, 0},
    };
    for (const auto& c : cases) {
        ScriptRun run("");
        int newPages = 0;
        // The hook does nothing but count, so a position reset to 0,0 is the work of the command
        // itself.
        run.s.hooks.newPage = [&](EngineState&) { ++newPages; };
        run.s.controlFlow.textGosub = {c.pending, c.pageWait, c.lineEndFollows, -1, false};
        run.s.textFlow.column = c.column;
        run.s.textFlow.line = 3;
        runLine(run, c.command);
        EXPECT_EQ(run.s.textFlow.column, c.columnAfter) << c.command;
        EXPECT_EQ(run.s.textFlow.line, c.lineAfter) << c.command;
        EXPECT_EQ(run.s.textFlow.deferredNewPage, c.deferredPage) << c.command;
        EXPECT_EQ(newPages, c.newPages) << c.command;
        // This holds for the cases that began with nothing pending as well as for those where the
        // command ended a wait.
        EXPECT_FALSE(run.s.controlFlow.textGosub.pending);
    }
}

TEST(TextGosubWaits, ReturnEndsTheRoutineAndRestartsAnInterruptedWait) {
    ScriptRun run("*start\ngosub *routine\ngoto *back\n*routine\nreturn\n");
    std::vector<std::string> handedToText;
    run.s.hooks.textOutput = [&](EngineState&, const std::string& text) { handedToText.push_back(text); };
    // As if a right click had called *routine from a '\' wait with one frame below.
    run.s.callStack.push(1);
    run.s.controlFlow.textGosub.routineActive = true;
    // The stack already holds one item, and this depth is the one reached again once return has
    // removed the frame of gosub. The interrupted wait below records the same depth.
    run.s.controlFlow.textGosub.frameDepth = 1;
    run.s.controlFlow.interruptedWait = {'\\', 1};
    jumpToLabel(run.s, "start");
    run.s.dispatch.inDefineBlock = false;
    auto error = errorOf([&] { executeLines(run.s, false); });
    ASSERT_TRUE(error);
    // Reaching *back shows that return went on behind the gosub line.
    EXPECT_EQ(error->message, "ラベル*backは存在しません");
    EXPECT_FALSE(run.s.controlFlow.textGosub.routineActive);
    // The wait is restarted by handing its character to the text output again, exactly once.
    EXPECT_EQ(handedToText, std::vector<std::string>{"\\"});
    // A cleared kind keeps a later return from restarting the same wait.
    EXPECT_EQ(run.s.controlFlow.interruptedWait.kind, 0);
}

}  // namespace
