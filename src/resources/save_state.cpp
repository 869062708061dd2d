/*
 * Keeps logs of names free of duplicates by comparing folded spellings, while the entries keep the
 * spelling first met.
 */
#include "resources/save_state.h"

#include "platform/sjis_names.h"

std::string foldLogName(std::string_view sjis) {
    std::string folded(sjis);
    platform::forEachSjisCharacter(sjis, [&](size_t at, size_t length) {
        if (length != 1) return;
        char& c = folded[at];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        else if (c == '/') c = '\\';
    });
    return folded;
}

void NameLog::add(std::string_view name) {
    // A full log drops further names silently.
    if (entries.size() >= kMaxLogEntries) return;
    // After BG/Sky.bmp, the name bg\sky.bmp folds to the same key, so the insert fails and nothing
    // is appended.
    if (!keys.insert(foldLogName(name)).second) return;
    entries.emplace_back(name);
}

bool NameLog::contains(std::string_view name) const { return keys.count(foldLogName(name)) > 0; }
