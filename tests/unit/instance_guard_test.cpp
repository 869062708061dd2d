// One copy per game folder: while this process holds the guard of a folder,
// the program refuses to start there, and starts in any other folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/instance_guard.h"
#include "test_folder.h"

namespace {

std::pair<int, std::string> runGameHere() {
    std::string command = std::string(QUILLORN_BINARY) + " --headless . 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(InstanceGuard, SecondCopyInTheSameFolderIsRefused) {
    TestFolder folder;
    folder.write("0.txt", "*define\ngame\n*start\nend\n");
    ASSERT_TRUE(platform::acquireInstanceGuard());
    auto [status, output] = runGameHere();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(output, "[起動エラー] 同時に二つ実行しないでください\n");
    {
        TestFolder other;
        other.write("0.txt", "*define\ngame\n*start\nend\n");
        EXPECT_EQ(runGameHere().first, 0);
    }
    platform::releaseInstanceGuard();
    EXPECT_EQ(runGameHere().first, 0);
}

}  // namespace
