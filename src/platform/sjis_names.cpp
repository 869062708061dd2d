/*
 * Walks names with forEachSjisCharacter and acts only on characters one byte long. The functions
 * share no state. Folding and converting keep the length, so an index into the input is also right
 * for the copy being edited.
 */
#include "platform/sjis_names.h"

namespace platform {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string foldNameCase(std::string_view sjis) {
    std::string out(sjis);
    forEachSjisCharacter(sjis, [&](size_t i, size_t length) {
        if (length == 1) out[i] = lowerAscii(out[i]);
    });
    return out;
}

std::string foldUtf8NameCase(std::string_view utf8) {
    std::string out(utf8);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

std::vector<std::string> splitNameComponents(std::string_view sjis) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs at each separator and once more after the walk, since no separator closes the last
    // component: "/a//b" gives "a" and "b".
    auto endPart = [&](size_t end) {
        if (end > start) parts.emplace_back(sjis.substr(start, end - start));
    };
    forEachSjisCharacter(sjis, [&](size_t i, size_t length) {
        if (length == 1 && isNameSeparator(sjis[i])) {
            endPart(i);
            start = i + 1;
        }
    });
    endPart(sjis.size());
    return parts;
}

std::string withBackslashes(std::string_view sjis) {
    std::string out(sjis);
    forEachSjisCharacter(sjis, [&](size_t i, size_t length) {
        if (length == 1 && out[i] == '/') out[i] = '\\';
    });
    return out;
}

size_t fileNameStart(std::string_view sjis) {
    size_t start = 0;
    forEachSjisCharacter(sjis, [&](size_t i, size_t length) {
        // A later separator overwrites an earlier one, so "a/b/c" gives 4; "dir/" also gives 4,
        // which is the size of the name.
        if (length == 1 && isNameSeparator(sjis[i])) start = i + 1;
    });
    return start;
}

}  // namespace platform
