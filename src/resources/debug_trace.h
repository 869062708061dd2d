// The debug trace: while the debug window is open, every command is shown
// with its script line, followed by every variable the readers read while it
// runs; with `debuglog` the same text is appended to "debuglog.txt".  Step
// execution halts after each command while the window's box is ticked.
//
// The window itself (drawing, its events) is debug_window.h; this record is
// what the engine consults, so that a closed window costs one flag test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

struct EngineState;

// The window keeps at most this much of one command's trace; older lines go.
constexpr size_t kTraceWindowBytes = 64 * 1024;

struct DebugState {
    bool windowOpen = false;   // DebugWindow is not null
    bool stepChecked = false;  // the step box is ticked
    std::string traceText;     // Shift-JIS, CR LF between lines
    std::int32_t traceToFile = 0;

    platform::File logFile;    // open for the run cycle once something was written
    bool logUnwritable = false;

    // LF offsets of the script, for the line of each traced command.
    std::vector<int> lineFeeds;
    const char* indexedBuffer = nullptr;
    int indexedLength = -1;

    void resetPerRun();
};

// True while reads and commands are traced.  A cache of compiled statements
// must stand aside while this holds, so that every read reaches the readers.
bool traceActive(const EngineState& s);

// OpenDebugWindow: one window; a second call does nothing.  A window opened
// again after a close starts with an empty trace.
void openDebugWindow(EngineState& s);
// The window's close button: tracing and stepping end.
void closeDebugWindow(EngineState& s);
// The step box ticked or cleared.
void setStepChecked(EngineState& s, bool checked);

// TraceCommand: the header, the current script line; the window's text is replaced.
void traceCommand(EngineState& s, std::string_view name);
// TraceAccess: one read (Shift-JIS text) appended on a line of its own.
void traceAccess(EngineState& s, std::string_view text);
// Lines of the debugger output (the drawing of transformed sprites): shown
// in the window only, never written to the file.
void traceDebuggerLine(EngineState& s, std::string_view text);

// The five texts of the readers' reports.
void traceNumericVariable(EngineState& s, int number, std::int32_t value);
void traceStringVariable(EngineState& s, int number, std::string_view value);
void traceArrayElement(EngineState& s, std::int32_t array, std::int32_t value);
void traceAlias(EngineState& s, std::string_view name, std::int32_t value);
void traceBracket(EngineState& s, std::int32_t value);

// The step prompt after a command, while the window is open and the box ticked.
void stepAfterCommand(EngineState& s);

// The file and line for the trace header: PositionToFileLine's walk, from
// an index of the script's LFs.  A scrambled script counts as file 0 with
// its lines counted through the whole text, as its error report counts them.
struct TracePosition {
    int file = 0;
    int line = 1;
    int lineStart = 0;  // the offset after the last LF before the position
};
TracePosition tracePosition(EngineState& s, int position);
