/*
 * Keeps one temporary folder for the process and deletes those whose makers have died.
 * privateTempFolder creates the folder and writes the marker, and uniqueTempPath goes through it,
 * so asking for a path is enough to create the folder. removeStaleTempFolders reads the same
 * marker in the other folders and leaves a folder alone unless its owner is known to be gone.
 */
#include "platform/temp_folder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace platform {
namespace {

constexpr char kPrefix[] = "quillorn-";
constexpr size_t kRandomPart = 6;  // the XXXXXX of mkdtemp
// Inside every private folder: the id of the process that made it.
constexpr char kOwnerFile[] = ".quillorn-owner";

struct TempFolder {
    std::filesystem::path path;
    unsigned long counter = 0;
    ~TempFolder() { remove(); }
    void remove() {
        // An empty path means there is no folder. Clearing it after the removal makes a second
        // call do nothing, such as the destructor's after the exit handler's, and lets
        // privateTempFolder create a new folder.
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        path.clear();
    }
};

TempFolder& folder() {
    static TempFolder f;
    return f;
}

std::filesystem::path tempBase() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : base;
}

bool privateFolderName(const std::string& name) {
    // sizeof counts the closing zero byte, hence the - 1: nine characters of prefix and six random
    // ones make 15.
    return name.size() == sizeof kPrefix - 1 + kRandomPart && name.compare(0, sizeof kPrefix - 1, kPrefix) == 0;
}

// The owner's process id from the marker, or 0 when the folder is not one
// of ours: a real folder of this user with a plain marker file inside.
pid_t ownerOf(const std::filesystem::path& path) {
    struct stat info {};
    // lstat does not follow links, so a link that points to a folder elsewhere is not taken for
    // one.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return 0;
    const std::filesystem::path marker = path / kOwnerFile;
    if (lstat(marker.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) return 0;
    const auto text = readFile(marker);
    if (!text) return 0;
    long pid = 0;
    for (std::uint8_t c : *text) {
        if (c == '\n') break;
        // The limit is tested before the next digit goes in, so the value stays within nine digits
        // and fits a 32-bit pid_t. An empty marker gives 0, which means no owner.
        if (c < '0' || c > '9' || pid > 99999999) return 0;
        pid = pid * 10 + (c - '0');
    }
    return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but belongs
// to someone else, so only ESRCH counts as gone.
bool processGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void removeStaleTempFolders() {
    static bool swept = false;
    if (swept) return;
    swept = true;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(tempBase(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!privateFolderName(it->path().filename().string())) continue;
        const pid_t owner = ownerOf(it->path());
        if (owner == 0 || owner == getpid() || !processGone(owner)) continue;
        // A separate error code, because ec ends the loop: one folder that cannot be deleted must
        // not stop the sweep.
        std::error_code removeError;
        std::filesystem::remove_all(it->path(), removeError);
    }
}

const std::filesystem::path& privateTempFolder() {
    auto& f = folder();
    if (f.path.empty()) {
        std::string pattern = (tempBase() / (std::string(kPrefix) + std::string(kRandomPart, 'X'))).string();
        if (mkdtemp(pattern.data())) {
            f.path = pattern;
            const std::string owner = std::to_string(getpid()) + "\n";
            writeFile(f.path / kOwnerFile, owner.data(), owner.size());
        }
        // The object behind folder() is complete before this registration, so the exit handler
        // runs ahead of its destructor. The static makes the registration happen once, even when a
        // removed folder is created again.
        static bool registered = (std::atexit(removePrivateTempFolder), true);
        (void)registered;
    }
    return f.path;
}

std::filesystem::path uniqueTempPath(std::string_view extension) {
    auto& f = folder();
    const auto& base = privateTempFolder();
    std::error_code ec;
    for (;;) {
        std::filesystem::path candidate =
            base / ("t" + std::to_string(++f.counter) + std::string(extension));
        if (!std::filesystem::exists(candidate, ec)) return candidate;
    }
}

void removePrivateTempFolder() { folder().remove(); }

}  // namespace platform
