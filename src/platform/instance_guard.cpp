#include "platform/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {
namespace {

int guardFd = -1;
std::string guardFile;

// The user's runtime folder when the session has one, else the temporary
// folder; never the game folder.
std::filesystem::path lockFolder() {
    std::error_code ec;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        if (std::filesystem::is_directory(runtime, ec) && access(runtime, W_OK | X_OK) == 0) return runtime;
    }
    auto temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : temp;
}

// One lock file per game folder, named after the folder's real path.
std::string guardPath() {
    std::error_code ec;
    auto folder = std::filesystem::canonical(std::filesystem::current_path(ec), ec).string();
    return (lockFolder() / ("quillorn-" + std::to_string(getuid()) + "-" +
                            std::to_string(std::hash<std::string>{}(folder)) + ".lock"))
        .string();
}

// True when PATH still names the file open as FD: a copy that ends removes
// its lock file, and a lock taken on a removed file guards nothing.
bool stillNamed(int fd, const std::string& path) {
    struct stat open {}, named {};
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

bool acquireInstanceGuard() {
    if (guardFd >= 0) return true;
    const std::string path = guardPath();
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return true;  // No lock possible: do not refuse the player.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;
        }
        if (stillNamed(fd, path)) {
            guardFd = fd;
            guardFile = path;
            return true;
        }
        close(fd);
    }
    return true;
}

// The file goes while it is still locked, so that no other copy can take
// the lock of a file that is about to vanish.
void releaseInstanceGuard() {
    if (guardFd < 0) return;
    unlink(guardFile.c_str());
    close(guardFd);
    guardFd = -1;
    guardFile.clear();
}

}  // namespace platform
