// Numeric and string variables, value limits, aliases and arrays.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/command.h"

struct EngineState;

constexpr int kVariableCount = 4096;
constexpr int kMaxAliases = 10000;
constexpr int kMaxArrays = 4096;
constexpr int kMaxArrayDimensions = 20;
// More elements than this in one array is a declaration error: no script
// needs them and the product could not be allocated anyway.
constexpr std::int64_t kMaxArrayElements = 16 * 1024 * 1024;

struct ArrayRecord {
    std::int32_t number = 0;
    std::vector<std::int32_t> maxima;  // declared maximum index of each dimension
    std::vector<std::int32_t> elements;
};

struct AliasTable {
    template <typename T>
    struct Entries {
        std::vector<std::pair<std::string, T>> list;  // definition order
        std::unordered_map<std::string, size_t> index;
        const T* find(std::string_view name) const {
            auto it = index.find(std::string(name));
            return it == index.end() ? nullptr : &list[it->second].second;
        }
        void clear() {
            list.clear();
            index.clear();
        }
    };
    Entries<std::int32_t> numeric;
    Entries<std::string> strings;
};

struct VariableStore {
    std::array<std::int32_t, kVariableCount> numbers{};
    std::array<std::string, kVariableCount> strings;
    std::array<std::int32_t, kVariableCount> lowerLimits{};
    std::array<std::int32_t, kVariableCount> upperLimits{};  // -1: no limit
    bool anyLimit = false;
    AliasTable aliases;
    std::vector<ArrayRecord> arrays;
    std::unordered_map<std::int32_t, size_t> arrayIndex;
    bool globalsOn = false;

    VariableStore() { resetPerRun(); }

    void resetPerRun();
    // Variables below BORDER become 0 and "".
    void clearGameVariables(int border);
    ArrayRecord* findArray(std::int32_t number);
};

// Brings all 4096 numeric variables into their limits, in number order.
void clampAll(VariableStore& v);

// The element an array reference names.  The number of indices must equal
// the array's dimensions, or one fewer when ROW is set (movl).
struct ArrayReference {
    std::int32_t number = 0;
    std::vector<std::int32_t> indices;
};

ArrayReference readArrayReference(EngineState& s);
std::int32_t& arrayElement(EngineState& s, const ArrayReference& ref);

// Variable numbers are checked before use.
int checkedNumericIndex(std::int32_t number);
int checkedStringIndex(std::int32_t number);

// Assignment destinations: '%n', '$n', '?n[...]'.
struct Destination {
    enum class Kind { Number, String, ArrayElement } kind = Kind::Number;
    int variable = 0;
    ArrayReference element;
};

// Reads a destination after blanks; another first byte is the command's own
// syntax error (CAPTION, MESSAGE).
Destination readDestination(EngineState& s, std::string_view caption, std::string_view message);
void storeNumber(EngineState& s, const Destination& d, std::int32_t value);
void storeString(EngineState& s, const Destination& d, std::string value);
std::int32_t loadNumber(EngineState& s, const Destination& d);

CommandList variableCommands();
