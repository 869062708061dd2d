// Loading an 8 MB script of 10000 labels and building its label table,
// beside reading the same files into memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/engine_state.h"
#include "engine/labels.h"
#include "platform/files.h"

namespace {

// Writes an 8 MB script as ten numbered text files in a fresh temporary folder, then times reading
// those files alone against loading them as a script and building the label table. Both benchmarks
// share one generated set and report throughput over the same byte count, so their figures compare
// directly.
struct GeneratedGame {
    std::filesystem::path folder;
    size_t bytes = 0;

    GeneratedGame() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillorn-bench-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so the pattern has to be a writable
        // string.
        folder = mkdtemp(pattern.data());
        constexpr int kFiles = 10, kLabels = 10000;
        constexpr size_t kTarget = 8u << 20;
        const std::string filler = "mov %1,%2+3*4 : add %5,1 ; a line of commands and a comment\r\n";
        for (int f = 0; f < kFiles; ++f) {
            std::string text;
            // Filler tops each label up to its share of the file: of 838860 bytes over 1000
            // labels, label 0 fills to 838 and the last to 838860.
            for (int l = 0; l < kLabels / kFiles; ++l) {
                text += "*label_" + std::to_string(f) + "_" + std::to_string(l) + "\r\n";
                while (text.size() < (kTarget / kFiles) * (l + 1) / (kLabels / kFiles)) text += filler;
            }
            bytes += text.size();
            platform::writeFile(folder / (std::to_string(f) + ".txt"), text.data(), text.size());
        }
    }
    ~GeneratedGame() {
        // With ec a failed removal is not thrown, which from a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

GeneratedGame& game() {
    // Built on the first call, which both benchmarks make before their timed loops.
    static GeneratedGame g;
    return g;
}

void BM_ReadFilesOnly(benchmark::State& state) {
    auto& g = game();
    for (auto _ : state) {
        size_t total = 0;
        for (int f = 0; f < 100; ++f) {
            auto data = platform::readFile(g.folder / (std::to_string(f) + ".txt"));
            if (data) total += data->size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.bytes));
}

void BM_LoadScriptAndLabels(benchmark::State& state) {
    auto& g = game();
    auto previous = std::filesystem::current_path();
    // loadScript is given no path, so the generated folder has to be the current directory.
    std::filesystem::current_path(g.folder);
    auto s = std::make_unique<EngineState>();
    for (auto _ : state) {
        loadScript(s->script);
        buildLabelTable(*s);
        benchmark::DoNotOptimize(s->labels.labels.size());
    }
    std::filesystem::current_path(previous);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.bytes));
}

BENCHMARK(BM_ReadFilesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScriptAndLabels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
