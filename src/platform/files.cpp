/*
 * Turns names written for case-insensitive systems into paths on disk, and reads and writes files
 * through one wrapper around stdio. A name is split into components and matchComponent looks each
 * one up in the folder found so far, so that the path grows in the spelling used on disk. Reading
 * requires every component to exist; writing makes up the missing ones in UTF-8. File remembers a
 * failed read, write or flush until the next open, and the whole-file helpers rely on that to
 * report incomplete data.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include <system_error>

#include "platform/sjis_names.h"
#include "platform/text_encoding.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The entry of FOLDER that COMPONENT names: exactly as written, in its UTF-8
// spelling, then any spelling differing only in the case of single-byte
// ASCII letters.
std::optional<fs::path> matchComponent(const fs::path& folder, const std::string& component) {
    std::error_code ec;
    if (component == ".") return folder;
    if (component == "..") return folder / "..";
    const std::string utf8 = sjisToUtf8(component);
    // Exact spellings are tried before the folder is scanned, so that with both Data and DATA on
    // disk each can still be reached by its own name.
    for (const std::string* spelling : {&component, &utf8}) {
        fs::path candidate = folder / *spelling;
        // The link itself is examined, not its target, so a dangling symbolic link counts as an
        // existing entry.
        if (fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
    // An entry on disk may be spelt in Shift-JIS or in UTF-8; each is folded
    // by its own walk, so a second byte is never taken for a letter.
    const std::string sjisKey = foldNameCase(component);
    const std::string utf8Key = foldUtf8NameCase(utf8);
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
    // The order of a directory walk is unspecified, so among several entries that differ only in
    // case any one may be returned. A folder that cannot be read ends the loop and gives no match.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (foldNameCase(entry) == sjisKey || foldUtf8NameCase(entry) == utf8Key) return folder / entry;
    }
    return std::nullopt;
}

fs::path startFolder(std::string_view name) {
    return (!name.empty() && name[0] == '/') ? fs::path("/") : fs::path();
}

}  // namespace

std::optional<fs::path> resolveExisting(std::string_view name) {
    auto parts = splitNameComponents(name);
    // An empty name must not resolve to an empty path, which would look like a successful match.
    if (parts.empty()) return std::nullopt;
    fs::path path = startFolder(name);
    for (const auto& part : parts) {
        auto next = matchComponent(path, part);
        if (!next) return std::nullopt;
        path = *next;
    }
    return path;
}

bool fileExists(std::string_view name) {
    auto path = resolveExisting(name);
    std::error_code ec;
    return path && fs::is_regular_file(*path, ec);
}

fs::path resolveForWriting(std::string_view name) {
    auto parts = splitNameComponents(name);
    fs::path path = startFolder(name);
    for (const auto& part : parts) {
        auto next = matchComponent(path, part);
        // Once a component is missing, the ordinary names after it are missing too and are
        // appended in turn. No folder is created here, so opening the result can still fail.
        path = next ? *next : path / sjisToUtf8(part);
    }
    return path;
}

std::vector<std::string> filesInFolder(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // A separate error code keeps one entry whose type cannot be read from ending the whole
        // walk.
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
    }
    return names;
}

std::optional<Bytes> readFile(const fs::path& path) {
    File file;
    if (!file.open(path, "rb")) return std::nullopt;
    Bytes data;
    std::uint8_t buffer[65536];
    size_t n;
    while ((n = file.read(buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
    // The loop ends on a zero count both at the end of the file and on an error; this tells them
    // apart, so that partial data is never returned as whole. An empty file gives an empty vector.
    if (file.failed()) return std::nullopt;
    return data;
}

std::optional<Bytes> readNamedFile(std::string_view name) {
    auto path = resolveExisting(name);
    if (!path) return std::nullopt;
    return readFile(*path);
}

bool writeFile(const fs::path& path, const void* data, size_t size) {
    File file;
    if (!file.open(path, "wb")) return false;
    bool ok = file.write(data, size);
    // The close must run whatever the write returned, since buffered bytes may fail only when they
    // are flushed here.
    return file.close() && ok;
}

bool removeFile(const fs::path& path) {
    std::error_code ec;
    return fs::remove(path, ec);
}

std::optional<std::uint64_t> fileSize(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The file held so far is flushed and closed first, or its handle would be lost.
        close();
        fp_ = other.fp_;
        failed_ = other.failed_;
        other.fp_ = nullptr;
    }
    return *this;
}

bool File::open(const fs::path& path, const char* mode) {
    close();
    failed_ = false;
    std::error_code ec;
    // Folders open as files on some systems; refuse them here.
    if (fs::is_directory(path, ec)) return false;
    fp_ = std::fopen(path.c_str(), mode);
    return fp_ != nullptr;
}

bool File::close() {
    // With no file open, the answer still reflects an earlier failure, so closing twice does not
    // turn a failed write into a success.
    if (!fp_) return !failed_;
    // The stream's error flag also catches earlier write errors that a successful final flush
    // would hide.
    bool ok = std::fflush(fp_) == 0 && !std::ferror(fp_);
    ok = (std::fclose(fp_) == 0) && ok;
    fp_ = nullptr;
    if (!ok) failed_ = true;
    return ok;
}

size_t File::read(void* buffer, size_t size) {
    if (!fp_) return 0;
    size_t n = std::fread(buffer, 1, size, fp_);
    if (n < size && std::ferror(fp_)) failed_ = true;
    return n;
}

bool File::write(const void* data, size_t size) {
    if (!fp_) return false;
    if (size && std::fwrite(data, 1, size, fp_) != size) failed_ = true;
    return !failed_;
}

bool File::flush() {
    if (fp_ && std::fflush(fp_) != 0) failed_ = true;
    return fp_ && !failed_;
}

int File::getc() { return fp_ ? std::fgetc(fp_) : EOF; }

bool File::seek(std::uint64_t offset) {
    return fp_ && fseeko(fp_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::uint64_t File::tell() { return fp_ ? static_cast<std::uint64_t>(ftello(fp_)) : 0; }

bool File::atEnd() {
    if (!fp_) return true;
    // A stream reports its end only after a read has run into it, so one byte is read and pushed
    // back; the position stays as it was.
    int c = std::fgetc(fp_);
    if (c == EOF) return true;
    std::ungetc(c, fp_);
    return false;
}

fs::path containedPath(const fs::path& folder, std::string_view entryName) {
    auto parts = splitNameComponents(entryName);
    // For "../../saves/a.dat" only "a.dat" is kept, so the folders in the entry name have no
    // effect. A name without components becomes "entry".
    std::string leaf = parts.empty() ? std::string("entry") : sjisToUtf8(parts.back());
    if (leaf == "." || leaf == "..") leaf = "entry";
    // A NUL byte would cut the path short when it is passed on as a C string.
    for (char& c : leaf)
        if (c == '\0') c = '_';
    return folder / leaf;
}

}  // namespace platform
