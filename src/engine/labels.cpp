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

namespace {

// Reads the label whose '*' is at the cursor and adds it; returns with the
// cursor where execution continues after it.
void addLabelAtCursor(EngineState& s) {
    auto& table = s.labels;
    auto& script = s.script;
    ++script.cursor;
    std::string name = readCommandName(s);
    if (table.index.count(name))
        scriptError("エラー", formatMessage("ラベル*%sの多重定義です。", fromScript(name).c_str()));
    if (static_cast<int>(table.labels.size()) >= kMaxLabels) scriptError("エラー", "ラベルが5000を超えました。");
    skipBlanks(s);
    if (script.current() == '\n') ++script.cursor;
    table.index.emplace(name, static_cast<int>(table.labels.size()));
    table.labels.push_back({std::move(name), script.cursor});
}

// A '*' starts a label when only blanks stand between it and the start of
// its line.
bool startsLine(const ScriptState& script, int star) {
    int i = star - 1;
    while (i >= 0 && (script.buffer[i] == ' ' || script.buffer[i] == '\t')) --i;
    return i < 0 || script.buffer[i] == '\n';
}

}  // namespace

// Only a '*' that is the first non-blank byte of a line starts a label, so
// the scan jumps from '*' to '*' instead of walking every line.  Text after a
// NUL byte is never scanned, and a label directly followed (after blanks) by
// another '*' makes that one a label too, as a walk line by line would.
void buildLabelTable(EngineState& s) {
    auto& table = s.labels;
    auto& script = s.script;
    table.clear();
    table.index.reserve(1024);
    const char* text = script.buffer.data();
    const void* nul = std::memchr(text, '\0', static_cast<size_t>(script.length));
    const int end = nul ? static_cast<int>(static_cast<const char*>(nul) - text) : script.length;
    int from = 0;
    while (from < end) {
        const void* hit = std::memchr(text + from, '*', static_cast<size_t>(end - from));
        if (!hit) break;
        script.cursor = static_cast<int>(static_cast<const char*>(hit) - text);
        if (!startsLine(script, script.cursor)) {
            from = script.cursor + 1;
            continue;
        }
        do {
            addLabelAtCursor(s);
        } while (script.cursor < end && script.current() == '*');
        from = script.cursor;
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
