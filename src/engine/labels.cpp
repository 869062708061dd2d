#include "engine/labels.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_error.h"

std::string lowerCased(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int LabelTable::find(std::string_view name) const {
    auto it = index.find(name);
    return it == index.end() ? -1 : labels[it->second].offset;
}

void buildLabelTable(EngineState& s) {
    auto& table = s.labels;
    auto& script = s.script;
    table.clear();
    script.cursor = 0;
    for (;;) {
        char c = script.current();
        if (c == ' ' || c == '\t' || c == '\n') {
            ++script.cursor;
        } else if (c == '\0') {
            break;
        } else if (c == '*') {
            ++script.cursor;
            std::string name = readCommandName(s);
            if (table.index.count(name))
                scriptError("エラー", formatMessage("ラベル*%sの多重定義です。", fromScript(name).c_str()));
            if (static_cast<int>(table.labels.size()) >= kMaxLabels)
                scriptError("エラー", "ラベルが5000を超えました。");
            skipBlanks(s);
            if (script.current() == '\n') ++script.cursor;
            table.index.emplace(name, static_cast<int>(table.labels.size()));
            table.labels.push_back({std::move(name), script.cursor});
        } else {
            // The rest of the line cannot start a label.
            const char* start = script.buffer.data() + script.cursor;
            const void* lf = std::memchr(start, '\n', static_cast<size_t>(script.length - script.cursor));
            script.cursor = lf ? static_cast<int>(static_cast<const char*>(lf) - script.buffer.data()) : script.length;
        }
    }
    script.cursor = 0;
}

void jumpToLabel(EngineState& s, std::string_view name) {
    const bool hasUpper = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    int offset = hasUpper ? s.labels.find(lowerCased(name)) : s.labels.find(name);
    if (offset < 0)
        scriptError("ラベルエラー", formatMessage("ラベル*%sは存在しません", fromScript(name).c_str()));
    s.script.cursor = offset;
    if (s.hooks.labelVisited) s.hooks.labelVisited(s, name);
}
