// The variables' items of the save stream: the per-game variables below
// GlobalBorder, the call stack with its loop frames, and every declared
// array in declaration order.  Read into VariableSaveItems and checked
// before anything live changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SaveWriter;
class SaveReader;
struct EngineState;

struct VariableSaveItems {
    std::vector<std::int32_t> numbers;
    std::vector<std::string> strings;
    std::int32_t stackDepth = 0;
    std::vector<std::int32_t> stack;
    std::vector<std::vector<std::int32_t>> arrays;
};

// Item 48.
void writeVariableItems(SaveWriter& w, const EngineState& s);
void readVariableItems(SaveReader& r, const EngineState& s, VariableSaveItems& items);
// Item 49.
void writeCallStackItems(SaveWriter& w, const EngineState& s);
void readCallStackItems(SaveReader& r, VariableSaveItems& items);
// Item 69: as many elements as the arrays declared now hold.
void writeArrayItems(SaveWriter& w, const EngineState& s);
void readArrayItems(SaveReader& r, const EngineState& s, VariableSaveItems& items);

// What is wrong with the saved call stack for a script of SCRIPTLENGTH
// bytes, or nothing: a depth outside 0 to 1000, a frame that does not fit,
// an offset outside the script, a loop counter that is no variable.
std::optional<std::string> callStackFault(const VariableSaveItems& items, int scriptLength);

void applyVariableItems(EngineState& s, const VariableSaveItems& items);
