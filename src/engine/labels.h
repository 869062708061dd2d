// The label table: every '*name' that starts a line, with the offset where
// execution continues after it.  Built once per run cycle; lookups hash.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct EngineState;
struct ScriptState;

constexpr int kMaxLabels = 10000;

struct Label {
    std::string name;  // lower-cased
    int offset;
};

struct LabelTable {
    std::vector<Label> labels;
    // Looked up by string_view without making a string: every jump asks here.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> index;  // name -> position in labels

    void clear() {
        labels.clear();
        index.clear();
    }
    // The offset after the label, or -1.
    int find(std::string_view name) const;
};

std::string lowerCased(std::string_view name);

void buildLabelTable(EngineState& s);

// Moves the cursor behind the label NAME (any case); a missing label is the
// label error naming it as written.
void jumpToLabel(EngineState& s, std::string_view name);
