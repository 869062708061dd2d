#include "engine/labels.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_scan.h"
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
    // One hash of the name: the entry goes in at once and leaves again on an error.
    auto [entry, added] = table.index.try_emplace(name, static_cast<int>(table.labels.size()));
    if (!added) scriptError("エラー", formatMessage("ラベル*%sの多重定義です。", fromScript(name).c_str()));
    if (static_cast<int>(table.labels.size()) >= kMaxLabels) {
        table.index.erase(entry);
        scriptError("エラー", "ラベルが5000を超えました。");
    }
    skipBlanks(s);
    if (script.current() == '\n') ++script.cursor;
    table.labels.push_back({std::move(name), script.cursor});
}

// A '*' starts a label when only blanks stand between it and the start of
// its line.
bool startsLine(const ScriptState& script, int star) {
    int i = star - 1;
    while (i >= 0 && (script.buffer[i] == ' ' || script.buffer[i] == '\t')) --i;
    return i < 0 || script.buffer[i] == '\n';
}

bool isBlankOrLineFeed(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The offset of the first '*' at or after FROM and before END that starts a
// line, or END.  Blocks of the text are searched for a '*' right after a
// blank or a line feed, and only such a one is judged by the bytes before
// it, so a text full of '*' in expressions costs no more than one without.
int nextLineStartStar(const ScriptState& script, int from, int end) {
    const char* text = script.buffer.data();
    while (end - from >= static_cast<int>(kScanBlock)) {
        const ScanBlock block(text + from);
        const std::uint32_t before = from == 0 || isBlankOrLineFeed(text[from - 1]) ? 1u : 0u;
        const std::uint32_t afterSpace = (block.mask(' ') | block.mask('\t') | block.mask('\n')) << 1 | before;
        for (std::uint32_t stars = block.mask('*') & afterSpace; stars != 0; stars &= stars - 1) {
            const int star = from + lowestBit(stars);
            if (startsLine(script, star)) return star;
        }
        from += static_cast<int>(kScanBlock);
    }
    for (; from < end; ++from)
        if (text[from] == '*' && startsLine(script, from)) return from;
    return end;
}

// The text ends at its first NUL byte.
int textEnd(const ScriptState& script) {
    const char* text = script.buffer.data();
    const void* nul = std::memchr(text, '\0', static_cast<size_t>(script.length));
    return nul ? static_cast<int>(static_cast<const char*>(nul) - text) : script.length;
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
    // The loader's list of '*' that may start a line, or a scan of the text.
    const std::vector<int>* candidates = script.starCandidatesKnown ? &script.starCandidates : nullptr;
    const int end = candidates ? (script.firstNulOffset >= 0 ? std::min(script.firstNulOffset, script.length) : script.length)
                               : textEnd(script);
    table.index.reserve(candidates ? std::min<size_t>(candidates->size(), kMaxLabels + 1) : 1024);
    size_t next = 0;
    auto nextLabel = [&](int from) {
        if (!candidates) return nextLineStartStar(script, from, end);
        for (; next < candidates->size(); ++next) {
            // The text around each label has left the cache since loading.
            if (next + 8 < candidates->size()) __builtin_prefetch(script.buffer.data() + (*candidates)[next + 8] - 8);
            const int star = (*candidates)[next];
            if (star >= end) return end;
            // The list was taken at load time: a byte changed in place since
            // (a label blanked out by the checker) is no label any more.
            if (star >= from && script.at(star) == '*' && startsLine(script, star)) return star;
        }
        return end;
    };
    int from = 0;
    while ((script.cursor = nextLabel(from)) < end) {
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
