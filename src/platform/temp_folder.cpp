#include "platform/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {
namespace {

struct TempFolder {
    std::filesystem::path path;
    unsigned long counter = 0;
    ~TempFolder() { remove(); }
    void remove() {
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

}  // namespace

const std::filesystem::path& privateTempFolder() {
    auto& f = folder();
    if (f.path.empty()) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "quillorn-XXXXXX").string();
        if (mkdtemp(pattern.data())) f.path = pattern;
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
