// The input file of a headless run: one step a line, '#' starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct InputStep {
    enum class Kind : std::uint8_t {
        Click, RClick, Move, Down, Up, Wheel, Key, KeyDown, KeyUp, Type, Menu, Close, Answer, Shot, Focus, Signal,
        DebugStep, DebugClose,
    };
    Kind kind = Kind::Click;
    std::optional<int> x, y;
    MouseButton button = MouseButton::Left;
    int amount = 0;  // wheel steps, menu id, key hold in ms, focus and debug step 1 (on) or 0 (off), signal number
    platform::Key key = platform::Key::None;
    std::string text;  // type, shot
    MessageBoxAnswer answer = MessageBoxAnswer::Ok;
    std::optional<std::uint32_t> afterMs;  // stamped by a preceding `after`
    int sourceLine = 0;
};

struct InputParseResult {
    std::vector<InputStep> steps;
    std::string error;  // empty when the file was well formed
};

InputParseResult parseInputSteps(std::string_view text);

}  // namespace platform
