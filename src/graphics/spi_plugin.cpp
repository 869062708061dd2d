/*
 * Gets a picture out of a native plug-in: runPlugin has the plug-in's path checked and resolved,
 * calls its GetPicture and copies the two blocks it hands back into the caller's DibImage. The two
 * public readers differ only in what the buffer is, a path or the file's bytes. Once runPlugin
 * starts, a failure leaves the image cleared; when a reader returns false before that, the image
 * keeps its old content.
 */
#include "graphics/spi_plugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/files.h"
#include "platform/shared_library.h"
#include "platform/sjis_names.h"

namespace {

using GetPictureFn = int (*)(const char* buffer, long length, unsigned int flags, void** info, void** bits,
                             void* progress, long data);

// Plug-ins are part of the game: only names inside its folder are loaded.
bool staysInsideGameFolder(std::string_view path) {
    if (path.empty() || platform::isNameSeparator(path[0]) || path.find(':') != std::string_view::npos)
        return false;
    // Whole components are compared, so "a..b" is allowed while "x/../y" is refused.
    for (const std::string& part : platform::splitNameComponents(path))
        if (part == "..") return false;
    return true;
}

GetPictureFn findGetPicture(std::string_view pluginPath) {
    if (!staysInsideGameFolder(pluginPath)) return nullptr;
    auto path = platform::resolveExisting(pluginPath);
    if (!path) return nullptr;
    return reinterpret_cast<GetPictureFn>(platform::sharedLibrarySymbol(*path, "GetPicture"));
}

// Owns the plug-in's two malloc blocks, so both are released on whichever path runPlugin returns.
// free ignores null, so a block that was not filled in does no harm.
struct MallocedHandles {
    void* info = nullptr;
    void* bits = nullptr;
    ~MallocedHandles() {
        std::free(info);
        std::free(bits);
    }
};

std::int32_t read32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool adoptPluginBitmap(DibImage& image, const MallocedHandles& handles) {
    if (!handles.info || !handles.bits) return false;
    const auto* header = static_cast<const std::uint8_t*>(handles.info);
    const std::int32_t width = read32(header + 4), height = read32(header + 8);
    const int bitCount = header[14] | (header[15] << 8);
    const auto clrUsed = static_cast<std::uint32_t>(read32(header + 32));
    // A negative height marks a top-down DIB, which is refused because the rows are copied in the
    // order they arrive.
    if (height < 0 || !image.create(width, height, bitCount)) return false;
    // clrUsed 0 means the full palette; a larger count is cut to paletteCount, so with a
    // paletteCount of 256 a clrUsed of 300 copies 256 entries and one of 16 copies 16.
    const size_t wanted = clrUsed != 0 ? clrUsed : static_cast<size_t>(image.paletteCount);
    const size_t entries = std::min(wanted, static_cast<size_t>(image.paletteCount));
    std::memcpy(image.palette.data(), header + 40, entries * 4);
    std::memcpy(image.bits.data(), handles.bits, image.bits.size());
    image.infoHeader.clrUsed = clrUsed;
    return true;
}

bool runPlugin(DibImage& image, std::string_view pluginPath, const char* buffer, long length, unsigned flags) {
    image.clear();
    GetPictureFn getPicture = findGetPicture(pluginPath);
    if (!getPicture) return false;
    MallocedHandles handles;
    if (getPicture(buffer, length, flags, &handles.info, &handles.bits, nullptr, 0) != 0) return false;
    if (adoptPluginBitmap(image, handles)) return true;
    image.clear();
    return false;
}

}  // namespace

bool readSpiFile(DibImage& image, std::string_view fileName, std::string_view pluginPath) {
    auto path = platform::resolveExisting(fileName);
    if (!path) return false;
    const std::string pathText = path->string();
    return runPlugin(image, pluginPath, pathText.c_str(), 0, 0);
}

bool readSpiMemory(DibImage& image, const std::uint8_t* data, size_t size, std::string_view pluginPath) {
    // Where long has 32 bits, a size above 2147483647 would not survive the cast below.
    if (size > static_cast<size_t>(std::numeric_limits<long>::max())) return false;
    return runPlugin(image, pluginPath, reinterpret_cast<const char*>(data), static_cast<long>(size), 1);
}
