// The executable's command line: the informational options, the built-in
// command list and the refusals, run as a separate process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "test_folder.h"

namespace {

// Runs the built executable through a shell and compares its exit status and printed text with
// what each command line should give. run() starts the process, gathers the output to its end and
// hands both back in a RunResult, whose status stays -1 when no normal exit was seen. The tests
// share no state; one parses the command list as triples of words, the other walks a table of
// options against a small game folder.
struct RunResult {
    int status = -1;
    std::string output;
};

RunResult run(const std::string& arguments) {
    // The arguments go to the shell unquoted, so one string can carry several options. Joining
    // stderr to stdout puts refusals into the same captured text.
    std::string command = std::string(QUILLORN_BINARY) + " " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // The output is read to its end first, because a child blocked on a full pipe would never exit
    // and pclose() would wait for it.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(CommandLine, ListsEveryBuiltinOnceWithItsGroup) {
    RunResult r = run("--list-commands");
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.output);
    std::string name, group, implemented;
    std::map<std::string, int> perGroup;
    std::map<std::string, std::string> groupOf;
    int count = 0;
    while (lines >> name >> group >> implemented) {
        ++count;
        ++perGroup[group];
        // emplace() reports false when the name is already a key, which is how a repeated command
        // shows up.
        EXPECT_TRUE(groupOf.emplace(name, group).second) << name << " listed twice";
        EXPECT_TRUE(implemented == "implemented" || implemented == "unimplemented");
    }
    // The three group counts add up to this total (121 + 93 + 252 = 466), so a command listed
    // under a fourth group would break at least one of the checks.
    EXPECT_EQ(count, 466);
    EXPECT_EQ(perGroup["common"], 121);
    EXPECT_EQ(perGroup["definition"], 93);
    EXPECT_EQ(perGroup["game"], 252);
    EXPECT_EQ(groupOf["goto"], "common");
    EXPECT_EQ(groupOf["numalias"], "definition");
    EXPECT_EQ(groupOf["bg"], "game");
}

TEST(CommandLine, InformationAndRefusals) {
    struct Case {
        std::string arguments;
        int status;
        std::string outputContains;
    };
    TestFolder folder;
    folder.write("0.txt", "*define\ngame\n*start\nend\n");
    folder.write("bad_input.txt", "click\nfrobnicate 3\n");
    const Case cases[] = {
        {"--help", 0, "usage: quillorn"},
        {"--version", 0, "quillorn "},
        {"--no-such-option", 2, "unknown option --no-such-option"},
        {"--seed", 2, "--seed needs a number"},
        {"--headless . another", 2, "more than one game folder"},
        {"--headless --input bad_input.txt .", 2, "input line 2: unknown step 'frobnicate'"},
        {"--headless --input missing.txt .", 2, "cannot read input file"},
        {"--headless /nonexistent/folder", 2, "cannot enter the game folder"},
        {"--headless .", 0, ""},
        {"--check .", 0, ""},
        {"--check /nonexistent/folder", 2, "cannot enter the game folder"},
        {"--check /", 2, "no script in /"},
    };
    for (const auto& c : cases) {
        RunResult r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.outputContains), std::string::npos) << c.arguments << "\n" << r.output;
    }
}

}  // namespace
