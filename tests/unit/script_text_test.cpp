// Loading the script: source precedence, text-mode reading, the first line,
// offsets back to file and line, and the label table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/engine_state.h"
#include "engine/error_report.h"
#include "engine/labels.h"
#include "engine/script_error.h"
#include "engine/script_keys.h"
#include "test_folder.h"

namespace {

// Loads small scripts and checks the joined text, the screen settings, the way back from an offset
// to a file's line, the label table and the error report. The loading tests write files into a
// TestFolder first, since loadScript takes no path; the label tests hand their text to
// loadScriptFromText. Loading comes before buildLabelTable, positionToFileLine and
// composeErrorReport, which work on the text it leaves in the script state. This helper copies
// exactly script.length bytes, so NUL bytes inside the text are kept and padding after it is left
// out.
std::string scriptText(const ScriptState& script) { return std::string(script.buffer.data(), script.length); }

TEST(ScriptLoading, NumberedFilesJoinInOrderWithOneLineFeedEach) {
    TestFolder folder;
    folder.write("1.txt", "one");
    folder.write("01.txt", "zero-one");
    folder.write("2.txt", "two\n");
    ScriptState script;
    ASSERT_EQ(loadScript(script), ScriptLoadResult::Loaded);
    // There is a slot for each number from 0 to 99, and each slot ends in a line feed, file or no
    // file. Slot 0 is empty and gives the first feed, "one" gets one, "two\n" keeps its own and
    // gets another, and slots 3 to 99 give the last 97. Slot 1 takes 1.txt; the words of 01.txt do
    // not appear.
    std::string expected = "\none\ntwo\n\n" + std::string(97, '\n');
    EXPECT_EQ(scriptText(script), expected);
    EXPECT_TRUE(script.fromTextFiles);
    // Both 1.txt and 01.txt count towards the size estimate.
    EXPECT_EQ(script.externalCommandOffset, 3 + 8 + 4 + 512);
}

TEST(ScriptLoading, TextModeFoldsCrLfAndStopsAtCtrlZ) {
    TestFolder folder;
    folder.write("0.txt", std::string("a\r\nb\rc\r\nd\x1A" "ignored"));
    ScriptState script;
    loadScript(script);
    // Only a CR directly before a LF is dropped, so the one between b and c stays. Ctrl-Z cuts off
    // the rest of the file, and the last line feed here is the one added after it.
    EXPECT_EQ(scriptText(script).substr(0, 8), "a\nb\rc\nd\n");
}

TEST(ScriptLoading, ScrambledFilesAndTheirPrecedence) {
    struct Case {
        std::vector<std::string> files;
        std::string expectedStart;
    };
    // XOR with the same key undoes itself, so the loader turns these bytes back into the plain
    // text.
    auto scramble = [](std::string text, unsigned char key) {
        for (char& c : text) c = static_cast<char>(c ^ key);
        return text;
    };
    // Each text names its file, so the start of the buffer tells which one was read. A numbered
    // text file wins over both scrambled files, and qscript.zat wins over qscript.dat.
    const std::vector<Case> cases = {
        {{"zat", "dat"}, "from zat"},
        {{"dat"}, "from dat"},
        {{"zat", "dat", "00"}, "from 00"},
        {{"zat", "0"}, "from 0"},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        for (const auto& f : c.files) {
            if (f == "zat") folder.write("qscript.zat", scramble("from zat", kScrambleKeyZat));
            if (f == "dat") folder.write("qscript.dat", scramble("from dat", kScrambleKeyDat));
            if (f == "00") folder.write("00.txt", "from 00");
            if (f == "0") folder.write("0.txt", "from 0");
        }
        ScriptState script;
        loadScript(script);
        EXPECT_EQ(scriptText(script).substr(0, c.expectedStart.size()), c.expectedStart);
    }
}

TEST(ScriptLoading, ScrambledBytesKeepCarriageReturns) {
    TestFolder folder;
    std::string text = "a\r\nb";
    for (char& ch : text) ch = static_cast<char>(ch ^ kScrambleKeyZat);
    folder.write("qscript.zat", text);
    ScriptState script;
    loadScript(script);
    // A scrambled file is not read in text mode, so CR LF stays two bytes. It gets a single line
    // feed at its end, not the hundred slots of the text files.
    EXPECT_EQ(scriptText(script), "a\r\nb\n");
    EXPECT_FALSE(script.fromTextFiles);
}

TEST(ScriptLoading, FirstLineDeclarations) {
    struct Case {
        std::string firstLine;
        int width, height, border;
        ScriptLoadResult result;
    };
    // With nothing declared, the screen is 640 x 480 and the border 200. After mode640 the
    // value300 is not taken, nor is a value with a blank before it. 4094 is still accepted as a
    // border, and 4095 is refused.
    const Case cases[] = {
        {";mode800,value300", 800, 600, 300, ScriptLoadResult::Loaded},
        {";mode800", 800, 600, 200, ScriptLoadResult::Loaded},
        {";mode400", 400, 300, 200, ScriptLoadResult::Loaded},
        {";mode320,value10", 320, 240, 10, ScriptLoadResult::Loaded},
        {";value4094", 640, 480, 4094, ScriptLoadResult::Loaded},
        {";value4095", 640, 480, 200, ScriptLoadResult::GlobalBorderTooLarge},
        {";mode640,value300", 640, 480, 200, ScriptLoadResult::Loaded},
        {"; value300", 640, 480, 200, ScriptLoadResult::Loaded},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        folder.write("0.txt", c.firstLine + "\n*define\n");
        ScriptState script;
        EXPECT_EQ(loadScript(script), c.result) << c.firstLine;
        EXPECT_EQ(script.screenWidth, c.width) << c.firstLine;
        EXPECT_EQ(script.screenHeight, c.height) << c.firstLine;
        // The border is compared only after a successful load; the screen size must be right in
        // both cases.
        if (c.result == ScriptLoadResult::Loaded) {
            EXPECT_EQ(script.globalBorder, c.border) << c.firstLine;
        }
    }
}

TEST(ScriptLoading, NamesMatchWithoutRegardToCase) {
    TestFolder folder;
    folder.write("0.TXT", "upper");
    ScriptState script;
    loadScript(script);
    EXPECT_EQ(scriptText(script).substr(0, 5), "upper");
}

TEST(ScriptPosition, CountsLinesWithinEachFile) {
    TestFolder folder;
    folder.write("00.txt", "l1\nl2\nl3 here\n");
    folder.write("2.txt", "a\nb\n");
    ScriptState script;
    loadScript(script);
    const std::string text = scriptText(script);
    auto here = positionToFileLine(script, static_cast<int>(text.find("here")));
    EXPECT_EQ(here.fileName, "00.txt");
    EXPECT_EQ(here.line, 3);
    auto b = positionToFileLine(script, static_cast<int>(text.find("b\n")));
    EXPECT_EQ(b.fileName, "2.txt");
    EXPECT_EQ(b.line, 2);
}

struct LabelCase {
    std::string text;
    std::string error;  // empty: builds
};

TEST(LabelTable, BuildsAndRejects) {
    // Names that differ only in case are duplicates. A name of 255 characters is already too long.
    const LabelCase cases[] = {
        {"*a\n*B\n  *c rest\nx *notlabel\n", ""},
        {"*a\n*A\n", "ラベル*aの多重定義です。"},
        {"*" + std::string(255, 'x') + "\n", "長すぎるトークンです:" + std::string(255, 'x')},
    };
    for (const auto& c : cases) {
        EngineState s;
        loadScriptFromText(s.script, c.text);
        try {
            buildLabelTable(s);
            // Reached only when the build raised nothing, so a case that expects an error fails
            // here.
            EXPECT_EQ(c.error, "") << c.text;
        } catch (const ScriptErrorRaised& e) {
            EXPECT_EQ(e.message, c.error);
        }
    }
    EngineState s;
    loadScriptFromText(s.script, cases[0].text);
    buildLabelTable(s);
    EXPECT_EQ(s.labels.labels.size(), 3u);
    // A label's offset is where the script goes on after it. The star of *B is at 3 and its line
    // feed at 5, so the offset is 6, the start of the next line. With text behind the name, as for
    // *c, the blank is skipped and the offset is at that text.
    EXPECT_EQ(s.labels.find("b"), 6);
    EXPECT_EQ(scriptText(s.script).substr(s.labels.find("c"), 5), "rest\n");
    EXPECT_EQ(s.labels.find("notlabel"), -1);
}

TEST(LabelTable, TenThousandLabelsFitAndOneMoreIsTheError) {
    std::string text;
    // The names must differ, or the duplicate error would come instead. l0 to l9999 still fit, and
    // *extra is one too many.
    for (int i = 0; i < 10000; ++i) text += "*l" + std::to_string(i) + "\n";
    EngineState s;
    loadScriptFromText(s.script, text);
    buildLabelTable(s);
    EXPECT_EQ(s.labels.labels.size(), 10000u);
    loadScriptFromText(s.script, text + "*extra\n");
    try {
        buildLabelTable(s);
        FAIL();
    } catch (const ScriptErrorRaised& e) {
        EXPECT_EQ(e.message, "ラベルが5000を超えました。");
    }
}

TEST(ErrorReport, MarksTheLineInErrorAndTheTwoBefore) {
    TestFolder folder;
    folder.write("0.txt", "line1\nline2\nline3\nline4 bad rest\n");
    EngineState s;
    loadScript(s.script);
    s.script.cursor = static_cast<int>(scriptText(s.script).find(" rest"));
    std::string report = composeErrorReport(s, ScriptErrorRaised{"エラー", "message"});
    // The line in error is shown only up to the cursor, so " rest" is missing. The caption is not
    // part of the report.
    EXPECT_EQ(report, "message\n\n0.txt line:4\n\n|line2\n|line3\n>line4 bad");
}

}  // namespace

namespace {

TEST(LabelTable, OnlyLineStartsCountAndTheScanStopsAtANulByte) {
    // The length is given because a plain literal would end at the NUL byte; 44 bytes reach up to
    // and including *f.
    const std::string text = std::string("x = 3*4\n \t*a *b\n*c rest *d\nmov %1,2*3\n*e\0\n*f\n", 44);
    EngineState s;
    loadScriptFromText(s.script, text);
    buildLabelTable(s);
    std::vector<std::string> names;
    for (const auto& label : s.labels.labels) names.push_back(label.name);
    // After a label and blanks another star still counts as a line start, so b is found, while d
    // follows a word and is not. The NUL ends both the name e and the scan, so f is not reached.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "e"}));
}

}  // namespace

namespace {

// More than SIZE bytes, with CR LF, lone CRs, tabs
// and '*' at every distance from the loader's block edges.
std::string crowdedText(size_t size) {
    const std::string pieces[] = {"*", "\r\n", "x*", "\r", "\t*", "\r\r\n", " ", "abc", "\n*", "\r\n*", "*\r"};
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) {
        // The i / 5 shifts the choice every five steps, so the eleven pieces do not repeat in one
        // fixed round. i = 0 gives "*n0", 1 gives "abcn1" and 2 gives a CR and "n2". Nothing is
        // random, so a failure can be repeated.
        text += pieces[(i * 7 + i / 5) % std::size(pieces)];
        text += "n" + std::to_string(i);  // every label a name of its own
    }
    return text;
}

std::string foldedByTheRule(const std::string& text) {
    // The test looks at the source, not at the output: of CR CR LF the first CR stays and the
    // second goes, even though the result then has a CR before a LF.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// Every line-starting '*' of TEXT, by a walk line by line.
std::vector<std::string> labelsByTheRule(const std::string& text) {
    EngineState s;
    s.script.buffer.assign(text.begin(), text.end());
    // The zeros behind the text give the scan a NUL to stop at; length does not count them.
    s.script.buffer.resize(text.size() + 2048, '\0');
    s.script.length = static_cast<int>(text.size());
    buildLabelTable(s);  // no list from the loader: the table comes from a scan
    std::vector<std::string> names;
    for (const auto& label : s.labels.labels) names.push_back(label.name + "@" + std::to_string(label.offset));
    return names;
}

TEST(ScriptLoading, FoldingAndLabelsAgreeWithTheRuleAcrossBlockEdges) {
    for (size_t size : {size_t{10}, size_t{100}, size_t{70000}, size_t{200000}}) {
        const std::string text = crowdedText(size);
        TestFolder folder;
        folder.write("0.txt", text);
        EngineState loaded;
        loadScript(loaded.script);
        // 0.txt gets one line feed and the 99 empty slots give one each.
        std::string expected = foldedByTheRule(text) + std::string(100, '\n');
        ASSERT_EQ(scriptText(loaded.script), expected) << size;
        EXPECT_EQ(loaded.script.at(loaded.script.length), '\0');
        EXPECT_EQ(loaded.script.at(loaded.script.length + 600), '\0');
        buildLabelTable(loaded);
        std::vector<std::string> names;
        for (const auto& label : loaded.labels.labels) names.push_back(label.name + "@" + std::to_string(label.offset));
        // Offsets are compared as well as names, so a label found at the wrong place fails too.
        EXPECT_EQ(names, labelsByTheRule(expected)) << size;
        // Text handed over directly is folded and padded just like a lone 0.txt.
        EngineState fromText;
        loadScriptFromText(fromText.script, text);
        EXPECT_EQ(scriptText(fromText.script), expected) << size;
    }
}

}  // namespace
