/*
 * Replaces a file's content by writing a temporary file beside it, flushing that and renaming it
 * over the target, so that the target is never seen half-written. replaceFileDurably runs the
 * helpers in that order and goes on to the rename only when writing, flushing and closing all
 * succeeded. The other public functions stand alone: they test a folder, choose the user's data
 * folder, hash a text and change how the process takes SIGXFSZ.
 */
#include "platform/durable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace fs = std::filesystem;

namespace platform {
namespace {

bool writeAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        // A signal that arrives before any byte is written is no failure, so the same bytes are
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool setModified(int fd, const LocalTime& when) {
    std::tm parts{};
    parts.tm_year = when.year - 1900;
    parts.tm_mon = when.month - 1;
    parts.tm_mday = when.day;
    parts.tm_hour = when.hour;
    parts.tm_min = when.minute;
    parts.tm_sec = when.second;
    // A negative value lets mktime work out whether summer time applies; 0 would shift summer
    // times by an hour.
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1)) return false;
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::futimens(fd, times) == 0;
}

bool syncFolder(const fs::path& folder) {
    // The parent path of a bare name such as save.dat is empty, and open fails on an empty string.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

// A new file beside PATH, created exclusively; its descriptor and name.
int createBeside(const fs::path& path, fs::path& created) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = path;
        created += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool replaceFileDurably(const fs::path& path, const void* data, size_t size,
                        const std::optional<LocalTime>& modified) {
    fs::path temporary;
    const int fd = createBeside(path, temporary);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
    if (ok && modified) ok = setModified(fd, *modified);
    // The close stands first so that the descriptor is released even after a failed write, and its
    // own error still prevents the rename.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The new name is on the disk only once the folder is.
    return syncFolder(path.parent_path());
}

bool folderWritable(const fs::path& folder) {
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    return ::access(where.c_str(), W_OK) == 0;
}

fs::path userDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over, as if the variable were not set.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home && home[0] ? home : "/tmp") / ".local" / "share";
}

std::string hashText(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    // Unsigned bytes keep values from 0x80 up from being sign-extended into the hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

void keepRunningPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
