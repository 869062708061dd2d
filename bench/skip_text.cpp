// Skipping read text: a generated script of 20000 text lines played headless
// in skip mode, in-process.  Prints the lines per second (goal: above 20000).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/startup.h"
#include "platform/text_encoding.h"

namespace {

constexpr int kLines = 20000;

// Skip mode is the window menu's item 40006; every fourth line ends a page.
std::string skipScript() {
    std::string script = "*define\ngame\n*start\ntextspeed 20\n";
    const std::string line = platform::utf8ToSjis("これは既に読んだ文章の一行です。");
    for (int i = 0; i < kLines; ++i) script += line + (i % 4 == 3 ? "\\\n" : "@\n");
    return script + "end\n";
}

}  // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path() / ("quillorn-bench-skip-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto input = folder / "input.txt";
    std::FILE* steps = std::fopen(input.c_str(), "w");
    if (!steps) return 1;
    std::fputs("menu 40006\n", steps);
    std::fclose(steps);

    ProgramOptions options;
    options.session.headless = true;
    options.gameDir = folder.string();
    options.inputFile = input.string();
    options.scriptText = skipScript();
    const auto previous = std::filesystem::current_path();
    const auto start = std::chrono::steady_clock::now();
    const int status = runProgram(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    if (status != kExitOk) std::fprintf(stderr, "the script ended with status %d\n", status);
    std::printf("skip mode: %d text lines in %.3f s, %.0f lines/s (goal > 20000)\n", kLines, seconds, kLines / seconds);
    return status;
}
