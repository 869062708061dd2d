#include "resources/archive_names.h"

#include "platform/text_encoding.h"

namespace archive_names {
namespace {

bool isAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || isAsciiUpper(c) || (c >= 'a' && c <= 'z');
}

// Calls visit(index, isSecondByte) for every byte of NAME.
template <typename Visit>
void forEachByte(std::string_view name, Visit visit) {
    for (size_t i = 0; i < name.size(); ++i) {
        visit(i, false);
        if (platform::isSjisLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) {
            ++i;
            visit(i, true);
        }
    }
}

}  // namespace

std::string foldCase(std::string_view name) {
    std::string out(name);
    forEachByte(name, [&](size_t i, bool second) {
        auto c = static_cast<unsigned char>(out[i]);
        if (!second && isAsciiUpper(c)) out[i] = static_cast<char>(c - 'A' + 'a');
    });
    return out;
}

std::string toBackslashes(std::string_view name) {
    std::string out(name);
    forEachByte(name, [&](size_t i, bool second) {
        if (!second && out[i] == '/') out[i] = '\\';
    });
    return out;
}

std::string_view fileNamePart(std::string_view name) {
    size_t start = 0;
    forEachByte(name, [&](size_t i, bool second) {
        if (!second && (name[i] == '\\' || name[i] == '/')) start = i + 1;
    });
    return name.substr(start);
}

std::string safeExtension(std::string_view name) {
    std::string_view leaf = fileNamePart(name);
    size_t dot = leaf.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension = ".";
    for (char c : leaf.substr(dot + 1)) {
        if (!isAsciiAlnum(static_cast<unsigned char>(c))) return {};
        extension += c;
    }
    constexpr size_t kMaxExtensionLetters = 15;
    if (extension.size() == 1 || extension.size() > kMaxExtensionLetters + 1) return {};
    return extension;
}

}  // namespace archive_names
