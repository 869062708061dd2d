/*
 * Turns the mask argument of a plug-in effect into a library that can be called. The argument is
 * split into file name and parameter string, the name becomes one or two candidate files, and each
 * candidate must exist inside the current directory and show a known file signature before its
 * entry point is looked up.
 */
#include "graphics/effect_plugins.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/shared_library.h"

namespace {

enum class Binary { Elf, WindowsPe, Other };

// The buffer starts zeroed, so a file of two or three bytes can still match MZ but not the
// four-byte ELF signature.
Binary binaryKind(const std::filesystem::path& path) {
    platform::File file;
    unsigned char head[4] = {};
    if (!file.open(path, "rb") || file.read(head, 4) < 2) return Binary::Other;
    if (head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return Binary::Elf;
    if (head[0] == 'M' && head[1] == 'Z') return Binary::WindowsPe;
    return Binary::Other;
}

bool insideGameFolder(const std::filesystem::path& path) {
    std::error_code ec;
    const auto folder = std::filesystem::weakly_canonical(std::filesystem::current_path(), ec);
    const auto file = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    if (ec) return false;
    auto f = folder.begin();
    auto p = file.begin();
    // Compared element by element: with the folder /a/game, the path /a/game2/x.so fails at game2,
    // where a plain string prefix test would accept it.
    for (; f != folder.end(); ++f, ++p)
        if (p == file.end() || *f != *p) return false;
    return true;
}

std::optional<std::filesystem::path> existingInGame(std::string_view name) {
    if (name.empty()) return std::nullopt;
    auto path = platform::resolveExisting(name);
    if (!path || !insideGameFolder(*path)) return std::nullopt;
    return path;
}

bool endsWithDll(std::string_view name) {
    if (name.size() < 4) return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dll";
}

}  // namespace

EffectPluginCall splitPluginArgument(std::string_view mask) {
    const size_t slash = mask.find('/');
    if (slash == std::string_view::npos) return {std::string(mask), {}};
    return {std::string(mask.substr(0, slash)), std::string(mask.substr(slash + 1))};
}

EffectPlugin findEffectPlugin(std::string_view name) {
    std::vector<std::string> candidates;
    // For "fx.dll" the order is "fx.so", then "fx.dll".
    if (endsWithDll(name)) candidates.push_back(std::string(name.substr(0, name.size() - 4)) + ".so");
    candidates.emplace_back(name);
    EffectPlugin found;
    for (const std::string& candidate : candidates) {
        auto path = existingInGame(candidate);
        if (!path) continue;
        switch (binaryKind(*path)) {
            case Binary::Elf:
                if (void* symbol = platform::sharedLibrarySymbol(*path, "Effect")) {
                    found.kind = EffectPlugin::Kind::Native;
                    found.entry = reinterpret_cast<QuillornEffectEntry>(symbol);
                    found.path = *path;
                    return found;
                }
                break;
            case Binary::WindowsPe:
                // Recorded without returning, so a later candidate that is native still overwrites
                // the kind and path.
                found.kind = EffectPlugin::Kind::WindowsOnly;
                found.path = *path;
                break;
            case Binary::Other: break;
        }
    }
    return found;
}
