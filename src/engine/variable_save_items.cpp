/*
 * Writes the variables below the global border, the call stack and the array elements to a save
 * stream, and reads them back into a VariableSaveItems instead of the running engine.
 * callStackFault then checks the held stack, and applyVariableItems copies everything in. That
 * copy checks no stack depth or offset, so it may only follow a check that found no fault. Neither
 * the border nor the array sizes are written here, so the reading script must have the same ones.
 */
#include "engine/variable_save_items.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "resources/save_stream.h"

void writeVariableItems(SaveWriter& w, const EngineState& s) {
    const int border = s.script.globalBorder;
    for (int i = 0; i < border; ++i) {
        w.number(s.variables.numbers[static_cast<size_t>(i)]);
        w.string(s.variables.strings[static_cast<size_t>(i)]);
    }
}

void readVariableItems(SaveReader& r, const EngineState& s, VariableSaveItems& items) {
    // The clamp keeps the later copy inside the variable tables and the resize from a negative
    // size.
    const int border = std::clamp(s.script.globalBorder, 0, kVariableCount);
    items.numbers.resize(static_cast<size_t>(border));
    items.strings.resize(static_cast<size_t>(border));
    for (int i = 0; i < border; ++i) {
        items.numbers[static_cast<size_t>(i)] = r.number();
        items.strings[static_cast<size_t>(i)] = r.string(kMaxStringBytes);
    }
}

void writeCallStackItems(SaveWriter& w, const EngineState& s) {
    const CallStack& stack = s.callStack;
    w.number(stack.depth);
    w.numbers(stack.items.data(), static_cast<size_t>(stack.depth));
}

void readCallStackItems(SaveReader& r, VariableSaveItems& items) {
    // A refused depth stays in the items, so that callStackFault can report it.
    items.stackDepth = r.number();
    // A depth beyond the stack is refused; its entries are not read.
    if (items.stackDepth < 0 || items.stackDepth > kCallStackSize) return;
    items.stack.resize(static_cast<size_t>(items.stackDepth));
    for (std::int32_t& entry : items.stack) entry = r.number();
}

void writeArrayItems(SaveWriter& w, const EngineState& s) {
    for (const ArrayRecord& array : s.variables.arrays) w.numbers(array.elements.data(), array.elements.size());
}

void readArrayItems(SaveReader& r, const EngineState& s, VariableSaveItems& items) {
    items.arrays.clear();
    for (const ArrayRecord& array : s.variables.arrays) {
        // Never more elements than the bytes left can hold.
        const size_t count = std::min(array.elements.size(), r.remaining() / 4);
        // Sized by the script's array, with zeros for what the stream lacks: 10 elements and 12
        // bytes left give 3 numbers read and 7 zeros.
        std::vector<std::int32_t> elements(array.elements.size(), 0);
        for (size_t i = 0; i < count; ++i) elements[i] = r.number();
        if (count < array.elements.size()) r.number();  // marks the end as passed
        items.arrays.push_back(std::move(elements));
    }
}

std::optional<std::string> callStackFault(const VariableSaveItems& items, int scriptLength) {
    if (items.stackDepth > kCallStackSize) return "gosub文のせいでスタックが溢れました。";
    if (items.stackDepth < 0) return "call stack depth " + std::to_string(items.stackDepth);
    auto inScript = [&](std::int64_t offset) { return offset >= 0 && offset <= scriptLength; };
    // Frames from the top: a loop frame's top is the negated body offset
    // (< 0) above its step, limit and counter variable; a return frame is
    // one offset.
    int top = items.stackDepth;
    // Example, bottom to top: 7, 1, 10, -200, 350. 350 is a return frame, leaving top at 4; -200
    // is a loop whose body is at 200 and whose variable is entry 0, number 7; top reaches 0 and
    // the stack is accepted.
    while (top > 0) {
        const std::int32_t entry = items.stack[static_cast<size_t>(top - 1)];
        if (entry >= 0) {
            if (!inScript(entry)) return "call stack return offset " + std::to_string(entry) + " outside the script";
            --top;
            continue;
        }
        // Also keeps the index top - 4 below from going negative.
        if (top < 4) return "call stack loop frame cut short";
        // Widened first, because the smallest 32-bit value cannot be negated in 32 bits.
        if (!inScript(-static_cast<std::int64_t>(entry)))
            return "call stack loop offset " + std::to_string(entry) + " outside the script";
        const std::int32_t variable = items.stack[static_cast<size_t>(top - 4)];
        if (variable < 0 || variable >= kVariableCount)
            return "call stack loop variable " + std::to_string(variable);
        top -= 4;
    }
    return std::nullopt;
}

void applyVariableItems(EngineState& s, const VariableSaveItems& items) {
    VariableStore& v = s.variables;
    for (size_t i = 0; i < items.numbers.size(); ++i) {
        v.numbers[i] = items.numbers[i];
        v.strings[i] = items.strings[i];
    }
    s.callStack.depth = items.stackDepth;
    // Only the live entries are copied; whatever lies above the depth keeps its old value.
    std::copy(items.stack.begin(), items.stack.end(), s.callStack.items.begin());
    for (size_t a = 0; a < items.arrays.size() && a < v.arrays.size(); ++a) v.arrays[a].elements = items.arrays[a];
}
