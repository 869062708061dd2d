// A throw-away game folder for archive tests: made empty, made the working
// directory for the test's lifetime, then removed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "resources/archive_writer.h"
#include "resources/lzss.h"

// The working directory belongs to the whole process, so two live folders must be destroyed in
// reverse order of creation.
class GameFolder {
public:
    GameFolder() {
        previous_ = std::filesystem::current_path();
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / ("quillorn-archive-test-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~GameFolder() {
        // Leave the folder before removing it, since some systems refuse to delete the current
        // directory.
        std::filesystem::current_path(previous_);
        // With an error code remove_all reports a failure instead of throwing, and a throw out of
        // a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would restore the directory and remove the folder a second time.
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const platform::Bytes& bytes) const {
        std::filesystem::path target = path_ / name;
        // A name may hold a subfolder: for "a/b.txt" the folder "a" is made first.
        std::filesystem::create_directories(target.parent_path());
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(platform::writeFile(target, bytes.data(), bytes.size())) << name;
    }
    void write(const std::string& name, std::string_view text) const {
        write(name, platform::Bytes(text.begin(), text.end()));
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

inline platform::Bytes bytesOf(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

// A stored entry.
inline archive_writer::PackedEntry storedEntry(std::string name, std::string_view text) {
    archive_writer::PackedEntry e{std::move(name), archive_formats::Compression::Stored, bytesOf(text), 0};
    // Nothing is compressed, so both sizes are equal; the size is read after the data has been put
    // in place.
    e.unpackedSize = static_cast<std::uint32_t>(e.data.size());
    return e;
}

// An LZSS entry.
inline archive_writer::PackedEntry lzssEntry(std::string name, std::string_view text) {
    platform::Bytes plain = bytesOf(text);
    return {std::move(name), archive_formats::Compression::Lzss, lzss::encode(plain),
            static_cast<std::uint32_t>(plain.size())};
}

inline std::string readWhole(const std::filesystem::path& path) {
    // A failed read becomes a visible text, so a comparison fails with a readable message. An
    // empty file gives an empty string.
    auto bytes = platform::readFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<unreadable>");
}
