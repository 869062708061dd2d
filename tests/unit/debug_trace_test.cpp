// The debug trace's text in the window, its positions and the setter's numbers.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_text.h"
#include "platform/text_encoding.h"
#include "resources/debug_commands.h"
#include "resources/debug_trace.h"

namespace {

// Loads short scripts, places the cursor and compares the text that the trace leaves in
// debug.traceText. TracedScript holds the engine state and opens the trace window, since reads
// leave no report while windowOpen is false. A test moves the cursor behind a command word and
// calls traceCommand; later reads and traceAccess calls add to the same text. The position and
// outside-command tests change the loaded buffer and its offsets by hand.
struct TracedScript {
    EngineState s;
    explicit TracedScript(const std::string& text) {
        loadScriptFromText(s.script, text);
        s.debug.windowOpen = true;
    }
    // Stops at the first match, so "mov %3" is needed to reach a second line that "mov" alone
    // would miss. The marker must occur in the script.
    void cursorAfter(const std::string& marker) {
        std::string text(s.script.buffer.data(), static_cast<size_t>(s.script.length));
        s.script.cursor = static_cast<int>(text.find(marker) + marker.size());
    }
};

TEST(DebugTrace, NextCommandReplacesTheWholeTextReadsIncluded) {
    TracedScript t("mov %1,%2\nmov %3,4\n");
    t.cursorAfter("mov");
    traceCommand(t.s, "mov");
    t.s.script.cursor += 3;  // " %1": the destination is no read
    readComma(t.s);
    readIntegerExpression(t.s);
    EXPECT_EQ(platform::sjisToUtf8(t.s.debug.traceText),
              "0.txt line:1 命令:mov\r\n> mov %1,%2\n\r\n数字変数%2へアクセス：値0");
    t.cursorAfter("mov %3");
    traceCommand(t.s, "mov");
    EXPECT_EQ(platform::sjisToUtf8(t.s.debug.traceText), "0.txt line:2 命令:mov\r\n> mov %3,4\n");
}

TEST(DebugTrace, ArrayElementReadShowsTheArrayNumberAndValue) {
    TracedScript t("?1[2]\n");
    ArrayRecord array;
    array.number = 1;
    // The maximum is the highest index, not the count: 3 goes with four elements, and ?1[2] reads
    // the 9.
    array.maxima = {3};
    array.elements = {0, 0, 9, 0};
    t.s.variables.arrayIndex.emplace(1, 0);
    t.s.variables.arrays.push_back(array);
    readNumericTerm(t.s);
    EXPECT_EQ(platform::sjisToUtf8(t.s.debug.traceText), "\r\n配列変数?1へアクセス：値9");
}

TEST(DebugTrace, LastLineWithoutLineFeedEndsAtTheScriptsEnd) {
    TracedScript t("a\nbg \"x\",1");
    t.cursorAfter("bg \"x\",1");
    t.s.script.buffer[static_cast<size_t>(t.s.script.cursor)] = '\0';  // no LF of its own
    t.cursorAfter("bg");
    traceCommand(t.s, "bg");
    // Compared as raw Shift-JIS, where the four escaped bytes are 命令. No line feed ends the text,
    // because the quoted line has none.
    EXPECT_EQ(t.s.debug.traceText, "0.txt line:2 \x96\xbd\x97\xdf:bg\r\n> bg \"x\",1");
}

TEST(DebugTrace, WindowKeepsTheNewestLinesOfALongTrace) {
    TracedScript t("mov %1,%1\n");
    t.cursorAfter("mov");
    traceCommand(t.s, "mov");
    const std::string read(1000, 'r');
    for (int i = 0; i < 100; ++i) traceAccess(t.s, read);
    const std::string& text = t.s.debug.traceText;
    EXPECT_LE(text.size(), kTraceWindowBytes);
    // Dropping whole lines may leave almost one line of room unused, here 1000 bytes and a line
    // break, which the 1100 covers.
    EXPECT_GT(text.size(), kTraceWindowBytes - 1100);
    EXPECT_EQ(text.substr(0, read.size()), read);  // whole lines went, from the oldest
}

TEST(DebugTrace, OneLongLineIsCutOnACharacterBoundary) {
    TracedScript t("mov %1,%1\n");
    t.cursorAfter("mov");
    traceCommand(t.s, "mov");
    std::string wide;
    for (int i = 0; i < 40000; ++i) wide += "\x82\xa0";  // あ
    // The x moves the two-byte characters to odd offsets, so a cut cannot rely on even ones. This
    // single line has 80001 bytes and must be cut inside.
    traceAccess(t.s, "x" + wide);
    const std::string& text = t.s.debug.traceText;
    EXPECT_LE(text.size(), kTraceWindowBytes);
    EXPECT_EQ(text.substr(0, 2), "\x82\xa0");
}

TEST(DebugTrace, PositionsCountLinesWithinEachNumberedFile) {
    TracedScript t("x");
    // Two files: "a\nb\n" then "c\n", each with the LF the loader appends.
    const std::string text = "a\nb\n\nc\n\n";
    t.s.script.buffer.assign(text.begin(), text.end());
    t.s.script.buffer.resize(text.size() + 16, '\0');
    t.s.script.length = static_cast<int>(text.size());
    // An entry is the offset of a file's last byte, its appended LF: 4 for the first file and 7
    // for the rest of this 8-byte text.
    t.s.script.fileEndTable.fill(static_cast<int>(text.size()) - 1);
    t.s.script.fileEndTable[0] = 4;
    struct Case {
        int position, file, line;
    } cases[] = {{1, 0, 1}, {3, 0, 2}, {6, 1, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        TracePosition at = tracePosition(t.s, c.position);
        EXPECT_EQ(at.file, c.file) << c.position;
        EXPECT_EQ(at.line, c.line) << c.position;
    }
}

TEST(DebugTrace, OutsideCommandIsTracedAtTheCallingLineWithItsOwnText) {
    TracedScript t("a\nexec_dll \"p\"\n");
    t.cursorAfter("exec_dll");
    const int calling = t.s.script.cursor;
    const std::string command = "print 1";
    std::copy(command.begin(), command.end(), t.s.script.buffer.begin() + t.s.script.externalCommandOffset);
    // The line number comes from this saved cursor, while the quoted text comes from the place
    // where the command itself was copied.
    t.s.script.externalCommandSavedCursor = calling;
    t.s.script.cursor = t.s.script.externalCommandOffset + 5;
    traceCommand(t.s, "print");
    EXPECT_EQ(platform::sjisToUtf8(t.s.debug.traceText), "0.txt line:2 命令:print\r\n> print 1\n");
}

TEST(DebugTrace, NothingIsReportedWhileTheWindowIsClosed) {
    TracedScript t("%1");
    t.s.debug.windowOpen = false;
    readNumericTerm(t.s);
    EXPECT_TRUE(t.s.debug.traceText.empty());
    EXPECT_FALSE(traceActive(t.s));
}

TEST(DebugSetter, NumbersAreReadAsAtoiAndSaturate) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {{"4095", 4095},          {"-3", -3},          {"", 0},
                 {"12abc", 12},           {" 7", 7},           {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}, {"-2147483648", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(saturatingAtoi(c.text), c.value) << c.text;
    for (const char* good : {"0", "-3", "4096"}) EXPECT_TRUE(isNumericEntry(good)) << good;
    // The entry check is stricter than the reading: a leading blank or trailing letters still give
    // a number above but are refused here.
    for (const char* bad : {"", "-", "1-2", "12a", " 1", "+1"}) EXPECT_FALSE(isNumericEntry(bad)) << bad;
}

}  // namespace
