// A temporary game folder that is the working directory while it lives.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"

// Construction makes a uniquely named directory under the system's temporary path and enters it;
// destruction goes back to the remembered directory and deletes the tree.
class TestFolder {
public:
    TestFolder() {
        previous_ = std::filesystem::current_path();
        // mkdtemp() overwrites the X's in place, so the pattern needs a writable buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillorn-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        std::filesystem::current_path(path_);
    }
    ~TestFolder() {
        std::filesystem::current_path(previous_);
        // With an error_code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        platform::writeFile(path_ / name, bytes.data(), bytes.size());
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
