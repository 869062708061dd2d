/*
 * Turns keys into the numeric codes of the keycode namespace, starting either from a platform key
 * or from a name written as text. keyCodeOf uses a switch and then offsets within runs of keys;
 * keyCodeFromName takes a single character as its own code and searches kKeyNames for longer
 * names. Both give 0 for no key, and neither keeps any state.
 */
#include "text/key_names.h"

#include <string>

namespace {

struct NamedKey {
    std::string_view name;
    int code;
};

// Names stand in capitals because the lookup compares them with an upper-cased copy. Two names may
// share a code, as RETURN and ENTER do.
constexpr NamedKey kKeyNames[] = {
    {"SPACE", keycode::kSpace}, {"RETURN", keycode::kReturn}, {"ENTER", keycode::kReturn},
    {"ESC", keycode::kEscape},  {"PAGEUP", keycode::kPageUp}, {"CTRL", keycode::kCtrl},
    {"PAGEDOWN", keycode::kPageDown}, {"SHIFT", keycode::kShift}, {"UP", keycode::kUp},
    {"DOWN", keycode::kDown},   {"LEFT", keycode::kLeft},     {"RIGHT", keycode::kRight},
    {"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115}, {"F5", 116}, {"F6", 117},
    {"F7", 118}, {"F8", 119}, {"F9", 120}, {"F10", 121}, {"F11", 122}, {"F12", 123},
};

constexpr size_t kLongestName = 63;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int keyCodeOf(platform::Key key) {
    using platform::Key;
    switch (key) {
        case Key::None: return 0;
        case Key::Return: return keycode::kReturn;
        case Key::Space: return keycode::kSpace;
        case Key::Escape: return keycode::kEscape;
        case Key::Tab: return 9;
        case Key::Up: return keycode::kUp;
        case Key::Down: return keycode::kDown;
        case Key::Left: return keycode::kLeft;
        case Key::Right: return keycode::kRight;
        case Key::PageUp: return keycode::kPageUp;
        case Key::PageDown: return keycode::kPageDown;
        case Key::Insert: return 45;
        case Key::Home: return 36;
        case Key::End: return 35;
        case Key::Ctrl: return keycode::kCtrl;
        case Key::Shift: return keycode::kShift;
        case Key::Alt: return keycode::kAlt;
        default: break;
    }
    // The offsets rely on F1 to F12, A to Z and the digits each being consecutive in
    // platform::Key: F3 is two past F1, so 112 + 2 = 114. What passes both range tests is taken
    // for a digit, so a key of another kind needs its own case above.
    const int k = static_cast<int>(key);
    if (key >= Key::F1 && key <= Key::F12) return keycode::kF1 + k - static_cast<int>(Key::F1);
    if (key >= Key::A && key <= Key::Z) return 'A' + k - static_cast<int>(Key::A);
    return '0' + k - static_cast<int>(Key::Digit0);
}

int keyCodeFromName(std::string_view name) {
    if (name.empty()) return 0;
    // The cast keeps bytes from 0x80 up positive where char is signed; "a" gives 65.
    if (name.size() == 1) return static_cast<unsigned char>(upper(name[0]));
    // A name longer than the table allows names no key.
    if (name.size() > kLongestName) return 0;
    std::string upperName;
    for (char c : name) upperName += upper(c);
    for (const NamedKey& key : kKeyNames)
        if (key.name == upperName) return key.code;
    return 0;
}
