// Line breaking: the characters that may not begin a line and those that may
// not end one, and the count of units that must move to the next line with
// the next unit so that neither rule is broken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct KinsokuLists {
    std::string cannotStart;  // two-byte Shift-JIS characters, back to back
    std::string cannotEnd;

    KinsokuLists();  // the defaults
};

// True when the two-byte UNIT is one of the characters of LIST.
bool inCharacterList(std::string_view list, std::string_view unit);

// UNITS are the two-byte units that follow in the text, the next one first.
// Returns m: the next unit and m more must fit on the line, or the text
// breaks before the next unit.
int kinsokuHold(const std::vector<std::string_view>& units, const KinsokuLists& lists);

// The two-byte units of TEXT from FROM on that the look-ahead sees: markup,
// single-byte characters and the ruby part between '/' and ')' are passed
// over; at most 32 units.  ENGLISH: no ruby.
std::vector<std::string_view> lookAheadUnits(std::string_view text, size_t from, bool english);
