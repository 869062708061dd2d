/*
 * Works out how many two-byte characters have to stay together where a line might break.
 * lookAheadUnits collects the coming units from the text, and kinsokuHold walks them against both
 * lists, testing each with inCharacterList. The units are views into the caller's text, which must
 * outlive them.
 */
#include "text/kinsoku.h"

#include "platform/text_encoding.h"

namespace {

constexpr size_t kMaxLookAheadUnits = 32;

// "、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』" and "（［｛「『".
constexpr char kDefaultCannotStart[] =
    "\x81\x41\x81\x42\x81\x43\x81\x44\x81\x45\x81\x48\x81\x49\x81\x4a\x81\x4b\x81\x52"
    "\x81\x53\x81\x54\x81\x55\x81\x58\x81\x5b\x81\x6a\x81\x6e\x81\x70\x81\x76\x81\x78";
constexpr char kDefaultCannotEnd[] = "\x81\x69\x81\x6d\x81\x6f\x81\x75\x81\x77";

bool isLead(char c) { return platform::isSjisLeadByte(static_cast<unsigned char>(c)); }

}  // namespace

KinsokuLists::KinsokuLists() : cannotStart(kDefaultCannotStart), cannotEnd(kDefaultCannotEnd) {}

bool inCharacterList(std::string_view list, std::string_view unit) {
    if (unit.size() != 2) return false;
    // Steps by whole characters, so that the second byte of one and the first byte of the next are
    // not taken for a match.
    for (size_t i = 0; i + 1 < list.size(); i += isLead(list[i]) ? 2 : 1)
        if (list[i] == unit[0] && list[i + 1] == unit[1]) return true;
    return false;
}

// Counts the joints, from the first on, at which no break is allowed. For "「", "あ", "。" the
// opening bracket may not end a line (m = 1), then "。" may not begin one (m = 2), and with no
// further pair the result is 2.
int kinsokuHold(const std::vector<std::string_view>& units, const KinsokuLists& lists) {
    size_t m = 0;
    while (m + 2 <= units.size()) {
        if (inCharacterList(lists.cannotEnd, units[m])) {
            ++m;
            continue;
        }
        if (!lists.cannotStart.empty() && inCharacterList(lists.cannotStart, units[m + 1])) {
            ++m;
            continue;
        }
        break;
    }
    return static_cast<int>(m);
}

std::vector<std::string_view> lookAheadUnits(std::string_view text, size_t from, bool english) {
    std::vector<std::string_view> units;
    size_t i = from;
    while (i < text.size() && units.size() < kMaxLookAheadUnits) {
        const char c = text[i];
        if (isLead(c) && i + 1 < text.size()) {
            units.push_back(text.substr(i, 2));
            i += 2;
        } else if (c == '/' && !english) {
            while (i < text.size() && text[i] != ')') i += isLead(text[i]) ? 2 : 1;
        } else if (c == '{') {
            while (i < text.size() && text[i] != '}') ++i;
        } else {
            // This also passes the ')' or '}' at which the two skips above stop.
            ++i;
        }
    }
    return units;
}
