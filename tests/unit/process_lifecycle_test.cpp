// The program as a process among others: stop signals from outside end it
// the orderly way, it leaves neither its lock file nor its private folder
// behind, it sweeps the folders of killed copies, and it says so at once when
// no window can be opened.  The real executable runs with its own temporary
// and runtime folders, in a window on SDL's dummy video driver where a
// window is needed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/stop_signals.h"
#include "test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::string>;  // an empty value removes the variable

std::string readWhole(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A game folder with a temporary folder and a runtime folder of its own.
struct Session {
    TestFolder game;
    fs::path temp = game.path() / "tmp";
    fs::path runtime = game.path() / "run";
    fs::path events = game.path() / "events.jsonl";
    pid_t pid = -1;

    explicit Session(const std::string& script) {
        game.write("0.txt", script);
        fs::create_directories(temp);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
    }

    void start(std::vector<std::string> options, Environment changes) {
        changes.emplace("TMPDIR", temp.string());
        changes.emplace("XDG_RUNTIME_DIR", runtime.string());
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!changes.count(entry.substr(0, entry.find('=')))) variables.push_back(entry);
        }
        for (const auto& [name, value] : changes)
            if (!value.empty()) variables.push_back(name + "=" + value);
        std::vector<std::string> args = {QUILLORN_BINARY, "--events", events.string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(game.path().string());
        auto pointers = [](std::vector<std::string>& list) {
            std::vector<char*> out;
            for (auto& s : list) out.push_back(s.data());
            out.push_back(nullptr);
            return out;
        };
        auto argv = pointers(args), envp = pointers(variables);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errors = (game.path() / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    bool logged(const std::string& text) { return readWhole(events).find(text) != std::string::npos; }

    bool waitForLog(const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            if (logged(text)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    // The exit status, or -1 when the program did not end within ten seconds
    // (it is killed then) or was ended by the signal itself.
    int waitForExit() {
        for (int i = 0; i < 400; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    std::string errors() const { return readWhole(game.path() / "stderr.txt"); }
};

const Environment kDummyWindow = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};

// While the program waits it holds its lock in the runtime folder and its
// private folder (with the marker) in the temporary folder; a stop signal
// ends it with 128 + the signal, through the shutdown path, and both are gone.
TEST(ProcessLifecycle, StopSignalsFromOutsideEndAWindowedRun) {
    struct Case {
        const char* what;
        const char* script;
        const char* waitingMark;
        int signal;
    };
    const Case cases[] = {
        {"click wait", "*define\ngame\n*start\nlrclick\nend\n", "\"event\":\"wait\"", SIGTERM},
        {"effect", "*define\ngame\n*start\nbg \"#ffffff\",10,60000\nend\n", "\"event\":\"effect\"", SIGTERM},
        {"click wait, hang-up", "*define\ngame\n*start\nlrclick\nend\n", "\"event\":\"wait\"", SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(c.script);
        session.start({}, kDummyWindow);
        ASSERT_TRUE(session.waitForLog(c.waitingMark)) << session.errors();
        const auto locks = entriesOf(session.runtime);
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_EQ(locks[0].rfind("quillorn-", 0), 0u);
        const auto temps = entriesOf(session.temp);
        ASSERT_EQ(temps.size(), 1u);
        EXPECT_EQ(readWhole(session.temp / temps[0] / ".quillorn-owner"), std::to_string(session.pid) + "\n");

        kill(session.pid, c.signal);
        EXPECT_EQ(session.waitForExit(), 128 + c.signal) << session.errors();
        EXPECT_TRUE(session.logged("\"event\":\"signal\",\"number\":" + std::to_string(c.signal)));
        EXPECT_TRUE(session.logged("\"event\":\"exit\",\"status\":" + std::to_string(128 + c.signal)));
        EXPECT_TRUE(entriesOf(session.runtime).empty());
        EXPECT_TRUE(entriesOf(session.temp).empty());
    }
}

// The in-window question gives way to a stop signal: it returns unanswered
// at once.  It runs in a child process, whose signal handlers are its own.
TEST(ProcessLifecycle, StopSignalEndsTheInWindowQuestion) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::installStopSignals();
        std::string failure;
        auto window = platform::makeSdlPlatform(failure);
        if (!window) _exit(2);
        window->openWindow(640, 480, "question");
        [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
        const auto answer = window->askInWindow("終了確認", "終了しますか？");
        _exit(answer == platform::MessageBoxAnswer::No && platform::stopSignal() == SIGTERM ? 0 : 1);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into its wait
    kill(child, SIGTERM);
    int status = 0;
    for (int i = 0; i < 400 && waitpid(child, &status, WNOHANG) != child; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!WIFEXITED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Without a runtime folder the lock goes to the temporary folder; either way
// a run that ends leaves nothing there.
TEST(ProcessLifecycle, ARunLeavesNoLockAndNoPrivateFolder) {
    for (bool withRuntime : {true, false}) {
        SCOPED_TRACE(withRuntime ? "runtime folder" : "no runtime folder");
        Session session("*define\ngame\n*start\nend\n");
        Environment environment;
        if (!withRuntime) environment["XDG_RUNTIME_DIR"] = "";
        session.start({"--headless"}, environment);
        EXPECT_EQ(session.waitForExit(), 0) << session.errors();
        EXPECT_TRUE(entriesOf(session.runtime).empty());
        EXPECT_TRUE(entriesOf(session.temp).empty());
    }
}

pid_t deadProcessId() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// At start the private folders of processes that are gone are removed; a
// folder of a running process, one without the marker and one of another
// name stay.
TEST(ProcessLifecycle, StalePrivateFoldersOfDeadProcessesAreRemovedAtStart) {
    Session session("*define\ngame\n*start\nend\n");
    auto folder = [&](const std::string& name, std::optional<pid_t> owner) {
        fs::create_directories(session.temp / name);
        std::ofstream(session.temp / name / "t1.wav") << "left over";
        if (owner) std::ofstream(session.temp / name / ".quillorn-owner") << *owner << "\n";
    };
    folder("quillorn-dead01", deadProcessId());
    folder("quillorn-live01", getpid());
    folder("quillorn-nomark", std::nullopt);
    folder("quillorn-other-name", deadProcessId());
    session.start({"--headless"}, {});
    EXPECT_EQ(session.waitForExit(), 0) << session.errors();
    EXPECT_EQ(entriesOf(session.temp),
              (std::vector<std::string>{"quillorn-live01", "quillorn-nomark", "quillorn-other-name"}));
}

// No display and no video driver named, or a driver that does not work: one
// line that names the way out, and the start-up refusal status.
TEST(ProcessLifecycle, NoWindowIsOneLineAndStatusTwo) {
    const Environment cases[] = {
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
        {{"SDL_VIDEODRIVER", "no-such-driver"}},
    };
    for (const Environment& environment : cases) {
        Session session("*define\ngame\n*start\nlrclick\nend\n");
        session.start({}, environment);
        EXPECT_EQ(session.waitForExit(), 2);
        const std::string errors = session.errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find("--headless"), std::string::npos) << errors;
        EXPECT_NE(errors.find("SDL_VIDEODRIVER"), std::string::npos) << errors;
        EXPECT_TRUE(entriesOf(session.runtime).empty());
        EXPECT_TRUE(entriesOf(session.temp).empty());
    }
}

}  // namespace
