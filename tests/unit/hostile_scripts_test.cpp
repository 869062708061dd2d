// Hostile one-line scripts run through the real executable: whatever a line
// holds, the program ends with the value it computes or with a script error,
// never with a signal (or, under the sanitizers, with a sanitizer report,
// whose own exit status no case expects).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>

#include "engine/nesting_guard.h"
#include "platform/text_encoding.h"
#include "test_folder.h"

namespace {

struct Outcome {
    bool signalled = false;
    int status = -1;
    std::string output;  // stdout and stderr
};

// Runs SCRIPT (UTF-8) as 0.txt of a fresh game folder, with a few clicks at hand.
Outcome play(const std::string& script) {
    TestFolder folder;
    folder.write("0.txt", platform::utf8ToSjis(script));
    folder.write("input.txt", "click\nclick\nclick\n");
    const std::string command = std::string(QUILLORN_BINARY) + " --headless --input input.txt . 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    const int status = pclose(pipe);
    outcome.signalled = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) > 128);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string repeat(const std::string& piece, int times) {
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// "a" inside LEVELS file-log choices: ("a")"x""y", (("a")"x""y")"x""y", ...
// The file log is empty, so every level gives "y".
std::string nestedLogChoice(int levels) { return repeat("(", levels) + "\"a\"" + repeat(")\"x\"\"y\"", levels); }

struct NestingShape {
    const char* name;
    // The statements from *start on; the game ends with `end` only when the
    // value came out right, and runs into an unknown command otherwise.
    std::function<std::string(int)> statements;
};

const NestingShape kShapes[] = {
    {"parentheses", [](int n) { return "mov %1," + repeat("(", n) + "1" + repeat(")", n) + "\nif %1==1 end\n"; }},
    {"indirection", [](int n) { return "mov %5,5\nmov %1," + repeat("%", n) + "5\nif %1==5 end\n"; }},
    {"brackets", [](int n) { return "mov %1," + repeat("[", n) + "1" + repeat("]", n) + "\nif %1==1 end\n"; }},
    {"array indices",
     [](int n) { return "mov %1,7\nmov %1," + repeat("?0[", n) + "0" + repeat("]", n) + "\nif %1==0 end\n"; }},
    {"string choices", [](int n) { return "mov $1," + nestedLogChoice(n) + "\nif $1==\"y\" end\n"; }},
    {"condition", [](int n) { return "if " + repeat("(", n) + "1" + repeat(")", n) + "==1 end\n"; }},
};

TEST(HostileScripts, NestingEndsInTheValueOrTheDepthError) {
    for (const NestingShape& shape : kShapes)
        for (int levels : {10, kMaxNesting, kMaxNesting + 1, 100000}) {
            const std::string script =
                "*define\ndim ?0[1]\ngame\n*start\n" + shape.statements(levels) + "value_was_wrong\n";
            const Outcome o = play(script);
            SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(levels) + " levels\n" + o.output);
            ASSERT_FALSE(o.signalled);
            if (levels <= kMaxNesting) {
                EXPECT_EQ(o.status, 0);
            } else {
                EXPECT_EQ(o.status, 1);
                EXPECT_NE(o.output.find("[エラー] 式が深すぎます。\\n\\n0.txt line:"), std::string::npos);
            }
        }
}

// Text images with sizes that give no pixels, or far too many, load as an
// empty picture; the glyphs of a cell too large draw nothing.
TEST(HostileScripts, TextImageSizes) {
    const char* tags[] = {
        ":s/14,-20,0;#ffffffあ",          // a negative height
        ":s/-14,20,0;#ffffffあ",          // a negative width and pitch
        ":s/0,0,0;#ffffffあ",             // no pixels
        ":s/14,20,-100;#ffffffあいう",    // a negative pitch
        ":s/14,20,-2147483648;#ffffffああああああああ",
        ":s/100,20,-2147483648;#ffffffああ",  // the pitch walks far to the left
        ":s/100000,100000,0;#ffffffあ",   // past the picture limits
        ":s/2147483647,2147483647,2147483647;#ffffff#000000あ",
        ":s/3000,3000,0;#ffffffあ",       // a picture, but a cell past the glyph limit
        ":s/3000,3000,0,1;#ffffffあ",     // the same, drawn without smoothing
        ":s/14,20,0,2;#ffffff",           // an outlined empty text
    };
    for (const char* tag : tags) {
        const std::string script =
            std::string("*define\ngame\n*start\nbg \"") + tag + "\",1\nld c,\"" + tag + "\",1\nend\n";
        const Outcome o = play(script);
        SCOPED_TRACE(std::string(tag) + "\n" + o.output);
        ASSERT_FALSE(o.signalled);
        EXPECT_EQ(o.status, 0);
    }
}

// The text window's own glyphs with sizes no cell can have.
TEST(HostileScripts, TextWindowFontSizes) {
    const char* sizes[] = {"-20,-20", "0,0", "20,-20", "5000,20"};
    for (const char* size : sizes) {
        const std::string script = std::string("*define\ngame\n*start\nsetwindow 8,16,20,10,") + size +
                                   ",0,2,0,1,1,#999999,0,0,639,479\nあいう\\\nend\n";
        const Outcome o = play(script);
        SCOPED_TRACE(std::string(size) + "\n" + o.output);
        ASSERT_FALSE(o.signalled);
        EXPECT_TRUE(o.status == 0 || o.status == 1) << o.status;
    }
}

}  // namespace
