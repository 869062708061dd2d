/*
 * Takes a byte range out of a source file, either into memory or into a target file, copied as it
 * is or unpacked. The source is opened and positioned before the target is created, so a source
 * that cannot be opened leaves an existing target untouched. All writing to a target goes through
 * writeTarget.
 */
#include "resources/entry_io.h"

#include <algorithm>

#include "resources/lzss.h"

namespace entry_io {
namespace {

constexpr size_t kChunk = 1 << 16;

bool openAt(platform::File& file, const std::filesystem::path& source, std::uint64_t offset) {
    return file.open(source, "rb") && file.seek(offset);
}

bool copyBytes(platform::File& in, std::uint64_t size, platform::File& out) {
    platform::Bytes buffer(kChunk);
    while (size > 0) {
        // 150000 bytes go as 65536, 65536 and 18928.
        size_t want = static_cast<size_t>(std::min<std::uint64_t>(size, kChunk));
        if (in.read(buffer.data(), want) != want) return false;
        if (!out.write(buffer.data(), want)) return false;
        size -= want;
    }
    return true;
}

// Runs WRITE on TARGET opened for writing; removes TARGET unless all went well.
template <typename Write>
bool writeTarget(const std::filesystem::path& target, Write write) {
    platform::File out;
    if (!out.open(target, "wb")) return false;
    bool ok = write(out);
    // close stands first so that it runs even after a failed write; its own failure counts too,
    // and the file is closed before it is removed.
    ok = out.close() && ok;
    if (!ok) platform::removeFile(target);
    return ok;
}

}  // namespace

std::optional<platform::Bytes> readRange(const std::filesystem::path& source, std::uint64_t offset,
                                         std::uint64_t size) {
    auto fileSize = platform::fileSize(source);
    // Comparing with the remainder avoids an overflow in offset + size. In a file of 100 bytes,
    // offset 90 with size 20 fails because 20 > 10. This also comes before the buffer is
    // allocated.
    if (!fileSize || offset > *fileSize || size > *fileSize - offset) return std::nullopt;
    platform::File in;
    if (!openAt(in, source, offset)) return std::nullopt;
    platform::Bytes bytes(static_cast<size_t>(size));
    if (in.read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    return bytes;
}

bool copyRange(const std::filesystem::path& source, std::uint64_t offset, std::uint64_t size,
               const std::filesystem::path& target) {
    platform::File in;
    if (!openAt(in, source, offset)) return false;
    return writeTarget(target, [&](platform::File& out) { return copyBytes(in, size, out); });
}

bool unpackLzssRange(const std::filesystem::path& source, std::uint64_t offset, std::uint64_t stored,
                     const std::filesystem::path& target) {
    platform::File in;
    if (!openAt(in, source, offset)) return false;
    return writeTarget(target, [&](platform::File& out) { return lzss::decodeToFile(in, stored, out); });
}

bool writeBytes(const std::filesystem::path& target, const platform::Bytes& bytes) {
    return writeTarget(target, [&](platform::File& out) { return out.write(bytes.data(), bytes.size()); });
}

}  // namespace entry_io
