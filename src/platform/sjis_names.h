// The one walk over Shift-JIS file names.  A lead byte always takes the byte
// after it, so the second byte of a two-byte character is never a folder
// separator and never a letter to fold, even where it has the value of '\'
// (表 is 0x95 0x5C) or of an ASCII letter (ア is 0x83 0x41, ヂ 0x83 0x61).
// Everything that splits, folds or compares names of files and archive
// entries goes through here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {

// Calls visit(index, length) for every character of NAME: length 2 for a
// lead byte with its second byte, else 1 (a lead byte at the very end
// stands alone).
template <typename Visit>
void forEachSjisCharacter(std::string_view name, Visit visit) {
    for (size_t i = 0; i < name.size();) {
        const bool pair = isSjisLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size();
        const size_t length = pair ? 2 : 1;
        visit(i, length);
        i += length;
    }
}

// '\' or '/' standing as a character of its own.
inline bool isNameSeparator(char c) { return c == '\\' || c == '/'; }

// ASCII letters to lower case, the second bytes of two-byte characters left alone.
std::string foldNameCase(std::string_view sjis);

// ASCII letters to lower case in UTF-8 text, where every byte below 0x80 is a
// character of its own.
std::string foldUtf8NameCase(std::string_view utf8);

// The folder and file names of a path, split at separator characters; empty
// components (doubled or leading separators) are dropped.
std::vector<std::string> splitNameComponents(std::string_view sjis);

// Every separator character becomes '\'.
std::string withBackslashes(std::string_view sjis);

// Where the part after the last separator character begins.
size_t fileNameStart(std::string_view sjis);

}  // namespace platform
