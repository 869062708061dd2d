#include "platform/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace platform {
namespace {

int guardFd = -1;

// The lock file lives in the temporary folder, named after the game folder,
// so that the game folder itself is not written to.
std::string guardPath() {
    std::error_code ec;
    auto folder = std::filesystem::canonical(std::filesystem::current_path(ec), ec).string();
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    return (base / ("quillorn-" + std::to_string(getuid()) + "-" + std::to_string(std::hash<std::string>{}(folder)) +
                    ".lock"))
        .string();
}

}  // namespace

bool acquireInstanceGuard() {
    if (guardFd >= 0) return true;
    int fd = open(guardPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // No lock possible: do not refuse the player.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    guardFd = fd;
    return true;
}

void releaseInstanceGuard() {
    if (guardFd < 0) return;
    flock(guardFd, LOCK_UN);
    close(guardFd);
    guardFd = -1;
}

}  // namespace platform
