/*
 * Builds the trace text and passes it to the debug window, the platform's event log and, when
 * asked, a log file. A command starts a fresh text in s.debug.traceText, and each read then adds a
 * line through traceAccess and showAppended. Script positions become file and line numbers through
 * tracePosition, which searches a cached index of line feeds. Neither traceCommand nor traceAccess
 * tests windowOpen, so the caller has to ask traceActive first.
 */
#include "resources/debug_trace.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace {

constexpr char kLogFile[] = "debuglog.txt";
constexpr std::string_view kLineEnd = "\r\n";

// The texts in the script's encoding, made once.
struct TraceTexts {
    std::string file = platform::utf8ToSjis(".txt line:");
    std::string command = platform::utf8ToSjis(" 命令:");
    std::string numeric = platform::utf8ToSjis("数字変数%");
    std::string stringVariable = platform::utf8ToSjis("文字列変数$");
    std::string array = platform::utf8ToSjis("配列変数?");
    std::string alias = platform::utf8ToSjis("エイリアス");
    std::string access = platform::utf8ToSjis("へアクセス：値");
    std::string bracket = platform::utf8ToSjis("[]内の式の値");
};

const TraceTexts& texts() {
    // Converted on the first call and kept for the rest of the program, so later traces only join
    // strings.
    static const TraceTexts kTexts;
    return kTexts;
}

void logTrace(std::string_view sjis, bool replaced) {
    // Tested first so that the conversion to UTF-8 is not paid for when no event log is open.
    // "new" is true when the text replaces the trace and false when it is added to it.
    if (!platform::eventLogOpen()) return;
    platform::logEvent("trace", {{"text", platform::sjisToUtf8(sjis)}, {"new", replaced}});
}

void windowChanged(EngineState& s, DebugWindowChange change) {
    if (s.hooks.debugWindow) s.hooks.debugWindow(s, change);
}

// The window keeps the newest lines of a long trace: the oldest go whole,
// or, when one line alone is too long, are cut on a character boundary.
void keepWithinWindow(std::string& text) {
    if (text.size() <= kTraceWindowBytes) return;
    // With 65546 bytes the excess is 10: a line end found at offset 30 gives a cut of 32, and
    // 65514 bytes stay. A line end that closes the text is not used, since cutting there would
    // leave nothing.
    const size_t excess = text.size() - kTraceWindowBytes;
    size_t cut = text.find(kLineEnd, excess);
    if (cut != std::string::npos && cut + kLineEnd.size() < text.size()) {
        cut += kLineEnd.size();
    } else {
        // Lead bytes can only be told apart by walking from the start. With an excess of 3 and
        // two-byte characters the cut goes 0, 2, 4, so it may pass the excess by one byte; the min
        // covers a lead byte that ends the text.
        cut = 0;
        while (cut < excess) cut += platform::isSjisLeadByte(static_cast<unsigned char>(text[cut])) ? 2 : 1;
        cut = std::min(cut, text.size());
    }
    text.erase(0, cut);
}

// The log stays open for the run cycle, and each record is flushed, so that
// nothing is lost however the program ends.  A log that cannot be opened is
// passed over: the window still shows the trace.
platform::File* openLog(EngineState& s) {
    DebugState& d = s.debug;
    if (d.logFile.isOpen()) return &d.logFile;
    // One failed open is remembered until resetPerRun, so that later records do not try the file
    // again each time.
    if (d.logUnwritable) return nullptr;
    // Append mode keeps what the file already holds, and binary mode leaves the CR LF pairs as
    // they were built.
    if (!d.logFile.open(platform::resolveForWriting(kLogFile), "ab")) {
        d.logUnwritable = true;
        return nullptr;
    }
    return &d.logFile;
}

void appendToLog(EngineState& s, std::string_view record) {
    if (s.debug.traceToFile == 0) return;
    platform::File* file = openLog(s);
    if (!file) return;
    file->write(record);
    file->flush();
}

// An access record goes out as a text-mode file writes it: each LF becomes CR LF.
std::string textModeRecord(std::string_view text) {
    std::string record;
    record.reserve(text.size() + 2);
    for (char c : text) {
        // "a\nb" becomes "a\r\nb\r\n". A CR already in the text is copied as well, so CR LF comes
        // out as CR CR LF.
        if (c == '\n') record += '\r';
        record += c;
    }
    record += kLineEnd;
    return record;
}

void indexLineFeeds(EngineState& s) {
    DebugState& d = s.debug;
    const ScriptState& script = s.script;
    // The index is known by the buffer's address and length, and is rebuilt when either differs.
    // resetPerRun forces a rebuild by setting the length to -1, which no script has.
    if (d.indexedBuffer == script.buffer.data() && d.indexedLength == script.length) return;
    d.lineFeeds.clear();
    const char* text = script.buffer.data();
    for (const char* p = text; p && p < text + script.length;) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(text + script.length - p)));
        if (!p) break;
        d.lineFeeds.push_back(static_cast<int>(p - text));
        ++p;
    }
    d.indexedBuffer = script.buffer.data();
    d.indexedLength = script.length;
}

// Counts the LFs strictly before the position, so an LF belongs to the line it ends. With LFs at 3
// and 7, position 3 gives 0 and position 4 gives 1.
int lineFeedsBefore(const DebugState& d, int position) {
    return static_cast<int>(std::lower_bound(d.lineFeeds.begin(), d.lineFeeds.end(), position) - d.lineFeeds.begin());
}

// The script line that starts at START: up to and with its LF, or up to the NUL.
std::string_view lineFrom(const ScriptState& script, int start) {
    int end = start;
    while (end < script.capacity() && script.buffer[end] != '\n' && script.buffer[end] != '\0') ++end;
    if (end < script.capacity() && script.buffer[end] == '\n') ++end;
    return std::string_view(script.buffer.data() + start, static_cast<size_t>(end - start));
}

// A command given from outside (a plug-in's command line) stands past the
// script: it is traced at the calling line, with its own text.
bool runningOutsideCommand(const ScriptState& script) {
    return script.externalCommandSavedCursor != 0 && script.cursor >= script.externalCommandOffset;
}

std::string outsideCommandLine(const ScriptState& script) {
    std::string line;
    for (int i = script.externalCommandOffset; i < script.capacity() && script.buffer[i] != '\0'; ++i)
        line += script.buffer[i];
    return line + '\n';
}

void showAppended(EngineState& s, std::string_view text) {
    DebugState& d = s.debug;
    d.traceText += kLineEnd;
    d.traceText += text;
    // Trimmed before the hook runs, so the window never sees more than the limit. The event log
    // gets just the added text, uncut.
    keepWithinWindow(d.traceText);
    logTrace(text, false);
    windowChanged(s, DebugWindowChange::Trace);
}

}  // namespace

// The window's own fields are left alone, so an open window stays open into the next run. Logging
// to the file has to be switched on again, and a file that could not be opened gets a new try.
void DebugState::resetPerRun() {
    traceToFile = 0;
    logFile.close();
    logUnwritable = false;
    lineFeeds.clear();
    indexedBuffer = nullptr;
    indexedLength = -1;
}

bool traceActive(const EngineState& s) { return s.debug.windowOpen; }

void openDebugWindow(EngineState& s) {
    DebugState& d = s.debug;
    if (d.windowOpen) return;
    // The state is complete before windowChanged runs, because the hook receives the whole engine
    // state. closeDebugWindow keeps the same order, so a nested close from its hook returns at
    // once.
    d.windowOpen = true;
    d.stepChecked = false;
    d.traceText.clear();
    platform::logEvent("debug", {{"open", true}});
    windowChanged(s, DebugWindowChange::Opened);
}

void closeDebugWindow(EngineState& s) {
    DebugState& d = s.debug;
    if (!d.windowOpen) return;
    d.windowOpen = false;
    d.stepChecked = false;
    d.traceText.clear();
    platform::logEvent("debug", {{"open", false}});
    windowChanged(s, DebugWindowChange::Closed);
}

void setStepChecked(EngineState& s, bool checked) {
    if (!s.debug.windowOpen) return;
    s.debug.stepChecked = checked;
    windowChanged(s, DebugWindowChange::Box);
}

TracePosition tracePosition(EngineState& s, int position) {
    indexLineFeeds(s);
    const ScriptState& script = s.script;
    const DebugState& d = s.debug;
    // A cursor outside the script is moved to its nearest end, which keeps the lookups below
    // within the text.
    position = std::clamp(position, 0, script.length);
    TracePosition result;
    const int lines = lineFeedsBefore(d, position);
    result.lineStart = lines > 0 ? d.lineFeeds[static_cast<size_t>(lines) - 1] + 1 : 0;
    if (!script.fromTextFiles) {
        result.line = lines + 1;
        return result;
    }
    // The walk moves into file F at the first byte past the end of file F - 1,
    // so the file is the one holding the byte before the position.
    const auto& ends = script.fileEndTable;
    const int last = std::max(0, position - 1);
    // The last end is left out of the search, so anything past the earlier ends falls into the
    // last file and the index stays in range. The table must hold at least one entry.
    int file = static_cast<int>(std::lower_bound(ends.begin(), ends.end() - 1, last) - ends.begin());
    if (position == 0) file = 0;
    const int fileStartLines = file > 0 ? lineFeedsBefore(d, ends[static_cast<size_t>(file) - 1] + 1) : 0;
    result.file = file;
    result.line = lines - fileStartLines + 1;
    return result;
}

void traceCommand(EngineState& s, std::string_view name) {
    DebugState& d = s.debug;
    const ScriptState& script = s.script;
    const bool outside = runningOutsideCommand(script);
    const TracePosition at = tracePosition(s, outside ? script.externalCommandSavedCursor : script.cursor);
    const TraceTexts& t = texts();
    std::string& text = d.traceText;
    text.clear();
    text += std::to_string(at.file);
    text += t.file;
    text += std::to_string(at.line);
    text += t.command;
    text += name;
    text += "\r\n> ";
    if (outside) text += outsideCommandLine(script);
    else text += lineFrom(script, at.lineStart);
    // The record is taken before keepWithinWindow, so the file gets the whole line even when the
    // window's copy is cut. Unlike in traceAccess, the script line's own LF is written unchanged.
    if (d.traceToFile != 0) {
        std::string record = text;
        record += kLineEnd;
        appendToLog(s, record);
    }
    logTrace(text, true);
    keepWithinWindow(text);
    windowChanged(s, DebugWindowChange::Trace);
}

void traceAccess(EngineState& s, std::string_view text) {
    showAppended(s, text);
    if (s.debug.traceToFile != 0) appendToLog(s, textModeRecord(text));
}

void traceDebuggerLine(EngineState& s, std::string_view text) {
    if (!s.debug.windowOpen) return;
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    showAppended(s, text);
}

void traceNumericVariable(EngineState& s, int number, std::int32_t value) {
    const TraceTexts& t = texts();
    // For variable 5 holding 10 this gives 数字変数%5へアクセス：値10, in Shift-JIS.
    traceAccess(s, t.numeric + std::to_string(number) + t.access + std::to_string(value));
}

void traceStringVariable(EngineState& s, int number, std::string_view value) {
    const TraceTexts& t = texts();
    std::string text = t.stringVariable + std::to_string(number) + t.access + '"';
    // The value is added byte for byte, so it must already be in Shift-JIS like the text around
    // it.
    text += value;
    text += '"';
    traceAccess(s, text);
}

void traceArrayElement(EngineState& s, std::int32_t array, std::int32_t value) {
    const TraceTexts& t = texts();
    traceAccess(s, t.array + std::to_string(array) + t.access + std::to_string(value));
}

void traceAlias(EngineState& s, std::string_view name, std::int32_t value) {
    const TraceTexts& t = texts();
    std::string text = t.alias;
    text += name;
    text += t.access + std::to_string(value);
    traceAccess(s, text);
}

void traceBracket(EngineState& s, std::int32_t value) { traceAccess(s, texts().bracket + std::to_string(value)); }

void stepAfterCommand(EngineState& s) {
    if (!s.debug.windowOpen || !s.debug.stepChecked) return;
    // An installed prompt replaces the message box, which serves only when there is no hook.
    if (s.hooks.debugStepPrompt) {
        s.hooks.debugStepPrompt(s);
        return;
    }
    s.platform->messageBox("ステップ実行", "ステップ実行中", platform::MessageBoxButtons::Ok);
}
