/*
 * Spells entry names for lookups by leaving the character walk to the platform helpers, which know
 * two-byte characters. safeExtension builds on fileNamePart, so a dot in a folder name does not
 * count.
 */
#include "resources/archive_names.h"

#include "platform/sjis_names.h"

namespace archive_names {
namespace {

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string foldCase(std::string_view name) { return platform::foldNameCase(name); }

std::string toBackslashes(std::string_view name) { return platform::withBackslashes(name); }

// The result points into NAME's storage and must not outlive it; it is empty when NAME ends in a
// separator.
std::string_view fileNamePart(std::string_view name) { return name.substr(platform::fileNameStart(name)); }

std::string safeExtension(std::string_view name) {
    std::string_view leaf = fileNamePart(name);
    // A plain byte search is enough, since second bytes of Shift-JIS characters start at 0x40 and
    // '.' is 0x2E. "a.tar.gz" gives ".gz".
    size_t dot = leaf.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension = ".";
    for (char c : leaf.substr(dot + 1)) {
        // One other character rejects the whole extension instead of being left out.
        if (!isAsciiAlnum(static_cast<unsigned char>(c))) return {};
        extension += c;
    }
    constexpr size_t kMaxExtensionLetters = 15;
    if (extension.size() == 1 || extension.size() > kMaxExtensionLetters + 1) return {};
    return extension;
}

}  // namespace archive_names
