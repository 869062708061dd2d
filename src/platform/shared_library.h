// The cache of loaded shared libraries (plug-ins): each path is loaded once,
// at most 256 libraries, all released at exit.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

constexpr int kMaxSharedLibraries = 256;

// The address of SYMBOL in the library at PATH (loaded on first use), or
// nullptr when the library cannot be loaded or lacks the symbol.  A path that
// once failed to load is not tried again.
void* sharedLibrarySymbol(const std::filesystem::path& path, std::string_view symbol);

void releaseSharedLibraries();

}  // namespace platform
