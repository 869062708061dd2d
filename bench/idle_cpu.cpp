// How much of a core a window uses while it waits for the player, over ten
// seconds each: the program at a click wait, and the in-window quit question
// of the window layer.  CPU time (user and system) comes from /proc; a stop
// signal ends each run, which also shows that it ends one.
//
// The window goes to $DISPLAY (a desktop, or Xvfb: bench/idle_cpu.sh starts
// one); without a display, to SDL's dummy video driver.  A report, not a
// timed test.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/stop_signals.h"

extern char** environ;

namespace {

constexpr int kSeconds = 10;

// Clock ticks of CPU time (user + system) the process has used so far.
long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

int stopAndWait(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void report(const char* what, pid_t pid) {
    const long before = cpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const long used = cpuTicks(pid) - before;
    const double ms = 1000.0 * static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK));
    const int status = stopAndWait(pid);
    std::printf("%-14s %6.0f ms of CPU in %d s = %5.2f %% of a core   (exit status after SIGTERM: %d)\n", what, ms,
                kSeconds, ms / (10.0 * kSeconds), status);
}

bool waitForLine(const std::filesystem::path& file, const std::string& text) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (line.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void clickWait(const std::filesystem::path& folder) {
    std::ofstream(folder / "0.txt") << "*define\ngame\n*start\nlrclick\nend\n";
    const std::string events = (folder / "events.jsonl").string();
    std::vector<std::string> args = {QUILLORN_BINARY, "--events", events, folder.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::printf("cannot start %s\n", QUILLORN_BINARY);
        return;
    }
    if (!waitForLine(events, "\"event\":\"wait\"")) {
        std::printf("click wait: the program did not reach its wait\n");
        stopAndWait(pid);
        return;
    }
    report("click wait", pid);
}

// The question runs in a child of its own, which tells through a pipe when
// it is about to ask.
void question() {
    int ready[2];
    if (pipe(ready) != 0) return;
    std::fflush(stdout);  // or the child would print it again
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        platform::installStopSignals();
        std::string failure;
        auto window = platform::makeSdlPlatform(failure);
        if (!window) _exit(2);
        window->openWindow(640, 480, "idle question");
        std::vector<std::uint8_t> black(640 * 3 * 480);
        window->present({black.data(), 640, 480, 640 * 3});
        [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
        window->askInWindow("終了確認", "終了しますか？");
        _exit(platform::stopSignal() == SIGTERM ? 128 + SIGTERM : 1);
    }
    close(ready[1]);
    char byte = 0;
    if (read(ready[0], &byte, 1) != 1) {
        std::printf("quit question: the window could not be opened\n");
        stopAndWait(pid);
        return;
    }
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    report("quit question", pid);
}

}  // namespace

int main() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::printf("window on %s\n", display && *display ? display : "SDL's dummy video driver (no DISPLAY)");
    std::string pattern = (std::filesystem::temp_directory_path() / "quillorn-idle-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;
    clickWait(folder);
    question();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
