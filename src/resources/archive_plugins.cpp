/*
 * Searches the registered external archives in order and writes the first match to the target
 * file. Each registration leads either to the built-in table reader or to a plug-in loaded from
 * the game folder, chosen by the library's file name. Both report false when they cannot supply
 * the entry, and the search goes on; a target that cannot be written raises a script error
 * instead.
 */
#include "resources/archive_plugins.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "engine/script_error.h"
#include "platform/shared_library.h"
#include "resources/archive_formats.h"
#include "resources/archive_names.h"
#include "resources/archive_plugin_abi.h"
#include "resources/archive_set.h"
#include "resources/entry_io.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBuiltInUnpacker = "qlunarc.dll";

struct Registration {
    std::string_view archive;
    std::string_view library;
};

std::optional<Registration> splitRegistration(std::string_view text) {
    // The first bar divides the text, and a further one stays in the library part. Both parts are
    // views into TEXT, which has to outlive them.
    size_t bar = text.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    return Registration{text.substr(0, bar), text.substr(bar + 1)};
}

bool isInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    // Resolves links and ".." first, so the comparison is between real locations. FOLDER must
    // already be canonical.
    fs::path real = fs::weakly_canonical(path, ec);
    if (ec) return false;
    // Compares whole path components, so "/game2/x.so" does not count as inside "/game" although
    // the text begins alike. Reaching the end of FOLDER means that all of its components matched.
    auto [folderEnd, pathEnd] = std::mismatch(folder.begin(), folder.end(), real.begin(), real.end());
    return folderEnd == folder.end();
}

bool extractWithBuiltInReader(std::string_view archiveName, std::string_view name, const fs::path& target) {
    auto path = platform::resolveExisting(archiveName);
    if (!path) return false;
    auto archive = archive_formats::FileBytes::open(*path);
    if (!archive) return false;
    // Only the requested name is converted: "BGM/A.WAV" becomes "bgm\a.wav" and is compared with
    // the table's names as they are stored.
    const std::string key = archive_names::qlaKey(name);
    std::optional<archive_formats::TableEntry> found;
    readExternalTable(*archive, [&](const archive_formats::TableEntry& entry) {
        if (entry.name != key) return true;
        // Copied, because the entry belongs to the reader and is gone once the visit is over.
        // Returning false then ends the reading at the first match.
        found = entry;
        return false;
    });
    if (!found) return false;
    if (!entry_io::copyRange(*path, found->offset, found->storedSize, target))
        scriptError("エラー", formatMessage("%sが開けませんでした。", fromScript(name).c_str()));
    return true;
}

struct MallocBlock {
    void operator()(unsigned char* p) const { std::free(p); }
};

bool extractWithPlugin(std::string_view archiveName, std::string_view library, std::string_view name,
                       const fs::path& target) {
    auto plugin = pluginLibraryPath(library);
    auto archive = platform::resolveExisting(archiveName);
    if (!plugin || !archive) return false;
    auto getInfo = reinterpret_cast<QuilArcGetFileInfo>(platform::sharedLibrarySymbol(*plugin, "GetFileInfo"));
    auto getFile = reinterpret_cast<QuilArcGetFile>(platform::sharedLibrarySymbol(*plugin, "GetFile"));
    if (!getInfo || !getFile) return false;

    const std::string archivePath = archive->string();
    const std::string request(name);
    QuilArcFileInfo info;
    // Zeroed so that a plug-in that returns 0 without filling in a position is treated as not
    // having found the entry.
    std::memset(&info, 0, sizeof info);
    if (getInfo(archivePath.c_str(), 0, request.c_str(), QUIL_ARC_IGNORE_CASE, &info) != 0) return false;
    if (info.position == 0) return false;

    QuilArcMemory memory{nullptr, 0};
    int result = getFile(archivePath.c_str(), static_cast<long>(info.position), reinterpret_cast<char*>(&memory),
                         QUIL_ARC_TO_MEMORY, nullptr, 0);
    // Takes ownership before the result is looked at, so the block is freed on every way out, a
    // failed call included. It needs free() because the plug-in allocates with malloc().
    std::unique_ptr<unsigned char, MallocBlock> block(memory.data);
    // A null block with size 0 is accepted and gives an empty file.
    if (result != 0 || (!memory.data && memory.size != 0)) return false;
    platform::Bytes bytes(memory.data, memory.data + memory.size);
    if (!entry_io::writeBytes(target, bytes))
        scriptError("エラー", formatMessage("%sが開けませんでした。", fromScript(name).c_str()));
    return true;
}

}  // namespace

// The plug-in file a registration names, found in the game folder: the name
// as written, or for a Windows-style "x.dll" a shared library "x.so" beside
// it.  A path that leads out of the game folder is never loaded.
std::optional<fs::path> pluginLibraryPath(std::string_view library) {
    std::error_code ec;
    // The current folder serves as the game folder, in canonical form as isInside requires.
    const fs::path gameFolder = fs::canonical(fs::current_path(ec), ec);
    if (ec) return std::nullopt;
    std::string spelling(library);
    auto path = platform::resolveExisting(spelling);
    // The size test keeps a bare ".dll" from turning into ".so". Only lower case is matched, which
    // suits the folded registrations that arc stores.
    if (!path && spelling.size() > 4 && spelling.ends_with(".dll"))
        path = platform::resolveExisting(spelling.substr(0, spelling.size() - 4) + ".so");
    // Checked on the path that was found, not on the spelling, so a link in the game folder that
    // leads elsewhere is refused too.
    if (!path || !isInside(*path, gameFolder)) return std::nullopt;
    return path;
}


bool extractFromExternalArchives(const ArchiveState& archives, std::string_view name, const fs::path& target) {
    for (const std::string& text : archives.externalArchives) {
        auto registration = splitRegistration(text);
        // A registration without a bar names no library and is passed over.
        if (!registration) continue;
        // Only the file-name part is compared, so a folder in front of the built-in name makes no
        // difference and no such library has to exist.
        bool found = archive_names::fileNamePart(registration->library) == kBuiltInUnpacker
                         ? extractWithBuiltInReader(registration->archive, name, target)
                         : extractWithPlugin(registration->archive, registration->library, name, target);
        if (found) return true;
    }
    return false;
}
