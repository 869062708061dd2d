// Arbitrary bytes as the script of a headless run: loading, the label table,
// the definition block and the game, with a bound on the statements run.  A
// script error is a normal outcome; a crash, a sanitizer report or a hang is
// not.
//
// Commands that start programs, load libraries or write and remove files by a
// path the script names are left out: the fuzzer must not reach outside its
// own folder.  Their names are looked for in the input as the dispatcher
// would read them, without regard to case.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/startup.h"

namespace {

constexpr std::int64_t kStatementLimit = 5000;

constexpr const char* kLeftOut[] = {"exec", "shell", "remove", "create", "csv", "dll", "spi",
                                    "arc",  "lua",   "write",  "plugin", "save"};

bool reachesOutside(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(std::begin(kLeftOut), std::end(kLeftOut),
                       [&](const char* word) { return text.find(word) != std::string::npos; });
}

// A fresh, empty game folder for every input, so that runs do not depend on
// what earlier ones left behind.
const std::string& emptyGameFolder() {
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("quillorn-fuzz-script-" + std::to_string(getpid()))).string();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (reachesOutside(text)) return 0;
    const std::filesystem::path previous = std::filesystem::current_path();
    ProgramOptions options;
    options.session.headless = true;
    options.gameDir = emptyGameFolder();
    options.scriptText = std::move(text);
    options.statementLimit = kStatementLimit;
    runProgram(options);
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
    return 0;
}
