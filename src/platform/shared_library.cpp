/*
 * Resolves symbols from shared libraries, loading each path on first request and keeping its
 * handle in a process-wide cache until release or exit.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <map>
#include <string>

namespace platform {
namespace {

struct LibraryCache {
    std::map<std::string, void*> handles;  // nullptr: the load failed
    ~LibraryCache() { releaseAll(); }
    void releaseAll() {
        for (auto& [path, handle] : handles)
            if (handle) dlclose(handle);
        handles.clear();
    }
};

LibraryCache& cache() {
    static LibraryCache c;
    return c;
}

}  // namespace

void* sharedLibrarySymbol(const std::filesystem::path& path, std::string_view symbol) {
    auto& handles = cache().handles;
    // With /opt as working directory, "x/../a.so" becomes "/opt/a.so", so both spellings share one
    // handle.
    std::string key = std::filesystem::absolute(path).lexically_normal().string();
    auto it = handles.find(key);
    if (it == handles.end()) {
        // Failed loads count towards the limit too; paths already cached still resolve.
        if (static_cast<int>(handles.size()) >= kMaxSharedLibraries) return nullptr;
        void* handle = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
        it = handles.emplace(key, handle).first;
    }
    if (!it->second) return nullptr;
    return dlsym(it->second, std::string(symbol).c_str());
}

// Pointers obtained earlier may dangle afterwards; failed paths can be tried again.
void releaseSharedLibraries() { cache().releaseAll(); }

}  // namespace platform
