// How archive lookups spell entry names.  Scripts write names with either
// folder separator and in any letter case; QLA tables and the index hold them
// with '\' and in lower case.  Names are Shift-JIS: the second byte of a
// two-byte character may look like an ASCII letter or like '\' and is never
// folded, converted or taken for a separator.
#pragma once

#include <string>
#include <string_view>

namespace archive_names {

// ASCII letters to lower case, leaving the second bytes of two-byte
// characters alone.
std::string foldCase(std::string_view name);

// Every '/' becomes '\'.
std::string toBackslashes(std::string_view name);

// The lookup key of a QLA name: both of the above.
inline std::string qlaKey(std::string_view name) { return foldCase(toBackslashes(name)); }

// The part after the last '\' or '/' (the whole name when there is none).
std::string_view fileNamePart(std::string_view name);

// The extension of the file-name part including its '.', made safe for use in
// a temporary file name (letters and digits only, at most 15 of them); empty
// when the name has none.
std::string safeExtension(std::string_view name);

}  // namespace archive_names
