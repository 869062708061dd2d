// Key codes and the key-name table shared by `checkkey`, the button waits
// and the plug-in key query.  Codes are the classic virtual-key numbers
// (Return 13, Escape 27, 'A' 65, F1 112 ...).
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace keycode {
constexpr int kReturn = 13, kShift = 16, kCtrl = 17, kAlt = 18, kEscape = 27, kSpace = 32;
constexpr int kPageUp = 33, kPageDown = 34, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr int kF1 = 112, kF10 = 121, kF11 = 122, kF12 = 123;
}  // namespace keycode

// The code of a platform key; 0 for none.
int keyCodeOf(platform::Key key);

// The code a key name stands for: one character is that character
// upper-cased; longer names (any case, at most 63 characters) come from the
// table.  0 for an empty or unknown name.
int keyCodeFromName(std::string_view name);
