// The one resolver for file names, and the only place that touches files.
//
// Script and archive names come from games written on case-insensitive
// systems: '\' and '/' both separate folders, each folder and file name
// matches on disk without regard to the case of its ASCII letters, and a
// Shift-JIS name also matches its UTF-8 spelling.  Names are walked a
// character at a time (sjis_names.h): the second byte of a two-byte
// character is neither a separator nor a letter.  Relative names resolve
// against the game folder, which is the working directory of the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

// The existing file or folder that NAME names, or nothing.
std::optional<std::filesystem::path> resolveExisting(std::string_view name);
bool fileExists(std::string_view name);

// Where a file called NAME is to be written: existing folders and an existing
// file are matched as above; a new last component is spelt in UTF-8.
std::filesystem::path resolveForWriting(std::string_view name);

// The regular files directly inside FOLDER, by their names on disk.
std::vector<std::string> filesInFolder(const std::filesystem::path& folder);

// Whole-file helpers over resolved paths.
std::optional<Bytes> readFile(const std::filesystem::path& path);
std::optional<Bytes> readNamedFile(std::string_view name);
bool writeFile(const std::filesystem::path& path, const void* data, size_t size);
bool removeFile(const std::filesystem::path& path);
std::optional<std::uint64_t> fileSize(const std::filesystem::path& path);

// A file open for streaming; closed when destroyed.  Modes are those of fopen.
class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : fp_(other.fp_) { other.fp_ = nullptr; }
    File& operator=(File&& other) noexcept;
    ~File() { close(); }

    bool open(const std::filesystem::path& path, const char* mode);
    bool isOpen() const { return fp_ != nullptr; }
    // Returns false when the data could not be written completely or flushed.
    bool close();

    size_t read(void* buffer, size_t size);
    bool write(const void* data, size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    bool flush();  // hands what was written to the system
    int getc();  // EOF at the end
    bool seek(std::uint64_t offset);
    std::uint64_t tell();
    bool atEnd();  // no byte left to read
    bool failed() const { return failed_; }

private:
    std::FILE* fp_ = nullptr;
    bool failed_ = false;
};

// A path for an entry name of an archive or plug-in, inside FOLDER: only the
// entry's last component is kept and anything that could climb out is dropped.
std::filesystem::path containedPath(const std::filesystem::path& folder, std::string_view entryName);

}  // namespace platform
