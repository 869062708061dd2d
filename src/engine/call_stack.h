// The stack of 1000 integers shared by subroutines, user commands, loops and
// the hook routines.  A return frame is one offset (>= 0); a loop frame is
// four integers whose top is the negated offset of the loop body (<= 0).
#pragma once

#include <array>
#include <cstdint>

constexpr int kCallStackSize = 1000;

struct CallStack {
    std::array<std::int32_t, kCallStackSize> items{};
    int depth = 0;

    bool canPush(int count) const { return depth + count <= kCallStackSize; }
    // Callers check the depth limits with their own error texts first; a
    // push that would still overflow is dropped rather than written past the end.
    void push(std::int32_t value) {
        if (depth < kCallStackSize) items[depth++] = value;
    }
    std::int32_t pop() { return depth > 0 ? items[--depth] : 0; }
    std::int32_t top() const { return depth > 0 ? items[depth - 1] : 0; }
    void clear() { depth = 0; }
};
