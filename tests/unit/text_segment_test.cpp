// How the statement loop assembles a text line into the segments it hands to
// the text output: variables, full-width numbers, page and line modes.
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/statement_loop.h"
#include "platform/text_encoding.h"

namespace {

// Runs one script line at a time through assembleTextSegment and compares the pieces it returns
// with a table. Each case gets a fresh EngineState whose setUp function switches on a mode or
// fills variables, so no setting leaks into the next case. Text is written in UTF-8, handed to the
// engine as Shift-JIS and converted back for the comparison.
struct SegmentCase {
    const char* name;
    std::string line;  // UTF-8; converted to Shift-JIS
    void (*setUp)(EngineState&);
    std::vector<std::string> segments;  // UTF-8
};

void none(EngineState&) {}
void textGosub(EngineState& s) { s.dispatch.textGosubMode = true; }
void pageTag(EngineState& s) {
    s.dispatch.pageTagMode = true;
    s.textFlow.charsPerRow = 20;
}
void names(EngineState& s) {
    s.variables.strings[1] = platform::utf8ToSjis("太郎");
    s.variables.strings[2] = "ab";
    s.variables.numbers[3] = -12;
    s.variables.numbers[4] = 0;
}
void linePage(EngineState& s) { s.dispatch.linePageMode = true; }
void linePage2AtPageEnd(EngineState& s) {
    s.dispatch.linePage2Mode = true;
    s.textFlow.rowCount = 4;
    s.textFlow.clickStrLines = 1;
    s.textFlow.line = 3;
}
void linePage2MidPage(EngineState& s) {
    linePage2AtPageEnd(s);
    s.textFlow.line = 1;
}

std::vector<std::string> segmentsOf(const SegmentCase& c) {
    EngineState s;
    loadScriptFromText(s.script, platform::utf8ToSjis(c.line));
    c.setUp(s);
    std::vector<std::string> out;
    // Each call must advance the script position; the cap of 10 segments ends the loop if one does
    // not.
    while (s.script.current() != '\0' && s.script.current() != '\n' && out.size() < 10)
        out.push_back(platform::sjisToUtf8(assembleTextSegment(s)));
    return out;
}

TEST(TextSegments, AssembleAsTheModesSay) {
    // "あいう" fills 3 of the 20 columns set by pageTag, which leaves 17 full-width blanks.
    const std::string seventeenSpaces = [] {
        std::string spaces;
        for (int i = 0; i < 17; ++i) spaces += "　";
        return spaces;
    }();
    const SegmentCase cases[] = {
        {"plain", "こんにちは@", none, {"こんにちは@"}},
        {"textgosub splits after each wait", "abc@def\\", textGosub, {"abc@", "def\\"}},
        {"the blank after a string variable is read with it", "$1 です", names, {"太郎です"}},
        {"string terms join", "$1+$2。", names, {"太郎ab。"}},
        {"numbers in full-width digits", "%3と%4", names, {"－１２と０"}},
        {"braces copy their contents", "{$1}", names, {"{$1}"}},
        {"pagetag pads to the row and runs on", "あいう\nえ@", pageTag, {"あいう" + seventeenSpaces + "え@"}},
        {"linepage ends each line with a page wait", "あ", linePage, {"あ\\"}},
        {"linepage2 mid page", "あ", linePage2MidPage, {"あ@"}},
        {"linepage2 near the page end", "あ", linePage2AtPageEnd, {"あ\\"}},
    };
    for (const auto& c : cases) EXPECT_EQ(segmentsOf(c), c.segments) << c.name;
}

// The 400 characters make 800 bytes with no wait or line feed, so only the size limit can end the
// segment. As each takes two bytes, an odd size would mean a split character.
TEST(TextSegments, AreCutAtFiveHundredBytesOnACharacterBoundary) {
    std::string line;
    for (int i = 0; i < 400; ++i) line += "あ";
    EngineState s;
    loadScriptFromText(s.script, platform::utf8ToSjis(line));
    std::string segment = assembleTextSegment(s);
    EXPECT_LT(segment.size(), kTextSegmentBytes);
    EXPECT_EQ(segment.size() % 2, 0u);
}

}  // namespace
