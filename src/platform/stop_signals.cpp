#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

volatile sig_atomic_t received = 0;
int wakePipe[2] = {-1, -1};

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls here: a flag and one byte into the pipe.
void onStopSignal(int signal) {
    if (received == 0) received = signal;
    if (wakePipe[1] >= 0) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
        errno = saved;
    }
}

}  // namespace

void installStopSignals() {
    if (wakePipe[0] >= 0) return;
    // Both ends are closed in started programs; the writing end never blocks
    // the handler.
    if (pipe2(wakePipe, O_CLOEXEC) == 0) fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The handler goes after the first signal, so that a second one ends a
    // program that does not get back to its event queue.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int stopSignal() { return received; }

int stopSignalDescriptor() { return wakePipe[0]; }

int stopSignalNamed(const char* name) {
    if (!std::strcmp(name, "TERM")) return SIGTERM;
    if (!std::strcmp(name, "INT")) return SIGINT;
    if (!std::strcmp(name, "HUP")) return SIGHUP;
    return 0;
}

void sendStopSignal(int signal) { raise(signal); }

}  // namespace platform
