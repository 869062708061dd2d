// Values of INI files ("[section]" lines and "key=value" lines), read by the
// program itself: there is no system profile service to ask.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of KEY in SECTION.  Section and key names match without regard
// to ASCII letter case (the second byte of a two-byte character is compared
// exactly); the first match in the text wins; blanks around names and values
// are trimmed; lines starting with ';' are comments.  Nothing when the key
// is not there.
std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key);
