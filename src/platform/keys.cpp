/*
 * Translates between keys and their names in both directions, and gives the names of message box
 * answers. Both key functions do arithmetic on the enum values, so they rely on the order of Key:
 * the named keys, then F1 to F12, the letters and the digits, each group without gaps.
 */
#include <array>

#include "platform/platform.h"

namespace platform {
namespace {

// The index is the value of the Key, so the order must match the enum. keyFromName skips entry 0,
// so an empty name finds no key.
constexpr std::array<std::string_view, 17> kNamedKeys = {
    "", "Return", "Space", "Escape", "Tab", "Up", "Down", "Left", "Right",
    "PageUp", "PageDown", "Insert", "Home", "End", "Ctrl", "Shift", "Alt",
};
constexpr int kFirstFunctionKey = static_cast<int>(Key::F1);
constexpr int kFirstLetter = static_cast<int>(Key::A);
constexpr int kFirstDigit = static_cast<int>(Key::Digit0);

}  // namespace

Key keyFromName(std::string_view name) {
    for (size_t i = 1; i < kNamedKeys.size(); ++i)
        if (kNamedKeys[i] == name) return static_cast<Key>(i);
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return static_cast<Key>(kFirstLetter + name[0] - 'a');
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return static_cast<Key>(kFirstDigit + name[0] - '0');
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return Key::None;
            n = n * 10 + (c - '0');
        }
        // "F12" gives n = 12 and so the key 11 after F1; "F0" and "F13" fall through to None.
        if (n >= 1 && n <= 12) return static_cast<Key>(kFirstFunctionKey + n - 1);
    }
    return Key::None;
}

std::string_view keyName(Key key) {
    static const std::array<std::string, 12> functionNames = [] {
        std::array<std::string, 12> names;
        for (int i = 0; i < 12; ++i) names[i] = "F" + std::to_string(i + 1);
        return names;
    }();
    static const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    static const std::string digits = "0123456789";
    int k = static_cast<int>(key);
    if (k < static_cast<int>(kNamedKeys.size())) return kNamedKeys[k];
    if (k < kFirstLetter) return functionNames[k - kFirstFunctionKey];
    // Cuts from a view, not from the string: std::string::substr would make a temporary, and the
    // returned view would dangle.
    if (k < kFirstDigit) return std::string_view(letters).substr(k - kFirstLetter, 1);
    return std::string_view(digits).substr(k - kFirstDigit, 1);
}

std::string_view answerName(MessageBoxAnswer answer) {
    switch (answer) {
        case MessageBoxAnswer::Ok: return "ok";
        case MessageBoxAnswer::Cancel: return "cancel";
        case MessageBoxAnswer::Yes: return "yes";
        case MessageBoxAnswer::No: return "no";
    }
    return "ok";
}

}  // namespace platform
