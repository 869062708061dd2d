// The trace file's cost: 100000 commands traced with `debuglog 1` (each a
// header, its script line and one variable read, every record flushed to
// "debuglog.txt"), beside fwrite and fflush of the same bytes per record.
// Prints both times and their ratio; the goal is within 2 times.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/readers.h"
#include "engine/script_text.h"
#include "resources/debug_trace.h"

namespace {

constexpr int kCommands = 100000;
// The script lines are reused in turn, so each is traced 100 times.
constexpr int kLines = 1000;

double secondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string script() {
    std::string text;
    for (int i = 0; i < kLines; ++i) text += "mov %" + std::to_string(i % 100) + ",%" + std::to_string(i % 97) + "\n";
    return text;
}

// The offsets just after each line's command name, and where its read starts.
struct Line {
    int afterName, read;
};

std::vector<Line> linesOf(const ScriptState& script) {
    std::vector<Line> lines;
    for (int at = 0; at < script.length && static_cast<int>(lines.size()) < kLines; ++at) {
        // A line starts at offset 0 or just after a newline.
        if (at == 0 || script.buffer[static_cast<size_t>(at) - 1] == '\n') {
            // The search has no end check; it relies on script() putting a comma in every line.
            int comma = at;
            while (script.buffer[static_cast<size_t>(comma)] != ',') ++comma;
            // For "mov %5,%5" at offset 0 this stores 3, just after the name, and 7, where the
            // second variable starts.
            lines.push_back({at + 3, comma + 1});
        }
    }
    return lines;
}

double traced(EngineState& s, const std::vector<Line>& lines) {
    s.debug.windowOpen = true;
    s.debug.traceToFile = 1;
    return secondsOf([&] {
        for (int i = 0; i < kCommands; ++i) {
            const Line& line = lines[static_cast<size_t>(i % kLines)];
            // The trace functions work from the script cursor, so it is placed by hand before each
            // call instead of running the command.
            s.script.cursor = line.afterName;
            traceCommand(s, "mov");
            s.script.cursor = line.read;
            readNumericTerm(s);
        }
    });
}

// The same records, made beforehand, each written and flushed.
double plainWrites(EngineState& s, const std::vector<Line>& lines) {
    std::vector<std::string> commandRecords, readRecords;
    s.debug.windowOpen = true;
    // File output is off while the records are collected, so this preparation writes nothing to
    // the log.
    s.debug.traceToFile = 0;
    for (int i = 0; i < kLines; ++i) {
        s.script.cursor = lines[static_cast<size_t>(i)].afterName;
        traceCommand(s, "mov");
        commandRecords.push_back(s.debug.traceText + "\r\n");
        s.script.cursor = lines[static_cast<size_t>(i)].read;
        readNumericTerm(s);
        // By now traceText holds the command and the read. The stored command record already
        // counts its "\r\n", so cutting at its length leaves only the read.
        readRecords.push_back(s.debug.traceText.substr(commandRecords.back().size()) + "\r\n");
    }
    // Binary mode keeps "\r\n" as two bytes on every platform. If the file can't be opened, the
    // returned 0 makes main print a ratio of 0.00.
    std::FILE* file = std::fopen("plain.txt", "ab");
    if (!file) return 0;
    const double seconds = secondsOf([&] {
        for (int i = 0; i < kCommands; ++i) {
            const std::string& command = commandRecords[static_cast<size_t>(i % kLines)];
            const std::string& read = readRecords[static_cast<size_t>(i % kLines)];
            std::fwrite(command.data(), 1, command.size(), file);
            // Flushing after each record, two per command, matches what the trace does.
            std::fflush(file);
            std::fwrite(read.data(), 1, read.size(), file);
            std::fflush(file);
        }
    });
    std::fclose(file);
    return seconds;
}

}  // namespace

int main() {
    // The process id keeps runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("quillorn-bench-trace-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        // The block ends the state's life before the folder is removed.
        auto state = std::make_unique<EngineState>();
        EngineState& s = *state;
        loadScriptFromText(s.script, script());
        const std::vector<Line> lines = linesOf(s.script);
        const double plain = plainWrites(s, lines);
        const double trace = traced(s, lines);
        // Closing the log first makes sure its full size is on disk when it is read below.
        s.debug.logFile.close();
        const auto traceBytes = std::filesystem::file_size("debuglog.txt");
        const auto plainBytes = std::filesystem::file_size("plain.txt");
        std::printf("%d traced commands with debuglog 1: %.3f s (%ju bytes)\n", kCommands, trace,
                    static_cast<std::uintmax_t>(traceBytes));
        std::printf("fwrite + fflush of the same records:  %.3f s (%ju bytes)\n", plain,
                    static_cast<std::uintmax_t>(plainBytes));
        std::printf("ratio traced / plain: %.2f (goal: within 2)\n", plain > 0 ? trace / plain : 0.0);
        // Equal sizes are a check that both sides wrote the same amount; otherwise the ratio would
        // compare different work.
        if (traceBytes != plainBytes) std::printf("the files differ in size\n");
    }
    // The old working directory is restored before the folder is deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    return 0;
}
