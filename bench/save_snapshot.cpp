// The cost of a save point: the snapshot of a default state and of a heavy
// one (1000 tagged sprites, 200 strings of 100 bytes, a 10000-element
// array), each beside a
// memcpy of as many bytes; then the statement loop's cost per command with
// a save point pending at every command, against the same loop after
// `saveoff`.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/hook_registry.h"
#include "engine/startup.h"
#include "resources/save_game.h"
#include "time_ratios.h"

namespace {

std::unique_ptr<EngineState> defaultState() {
    auto s = std::make_unique<EngineState>();
    installAllHooks(*s);
    loadScriptFromText(s->script, "*define\ngame\n*start\nend\n");
    return s;
}

std::unique_ptr<EngineState> heavyState() {
    auto s = defaultState();
    for (int i = 0; i < 1000; ++i) {
        SpriteSlot& sprite = s->sprites.sprites[static_cast<size_t>(i)];
        sprite.tag = ":a/4,100,0;sprites/sprite" + std::to_string(i) + ".bmp";
        sprite.x = i;
        sprite.y = 2 * i;
        sprite.visible = 1;
    }
    for (int i = 0; i < 200; ++i) s->variables.strings[static_cast<size_t>(i)] = std::string(100, 'a' + i % 26);
    ArrayRecord array;
    array.number = 0;
    array.maxima = {9999};
    array.elements.assign(10000, 12345);
    s->variables.arrays.push_back(std::move(array));
    return s;
}

void snapshot(benchmark::State& state, EngineState& s) {
    for (auto _ : state) {
        takeSnapshot(s);
        benchmark::DoNotOptimize(s.saving.snapshot.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.saving.snapshot.size()));
}

void copyOf(benchmark::State& state, EngineState& s) {
    takeSnapshot(s);
    const std::vector<std::uint8_t> source = s.saving.snapshot.copy();
    std::vector<std::uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void BM_SnapshotDefault(benchmark::State& state) {
    auto s = defaultState();
    snapshot(state, *s);
}
void BM_MemcpyDefault(benchmark::State& state) {
    auto s = defaultState();
    copyOf(state, *s);
}
void BM_SnapshotHeavy(benchmark::State& state) {
    auto s = heavyState();
    snapshot(state, *s);
}
void BM_MemcpyHeavy(benchmark::State& state) {
    auto s = heavyState();
    copyOf(state, *s);
}
BENCHMARK(BM_SnapshotDefault);
BENCHMARK(BM_MemcpyDefault);
BENCHMARK(BM_SnapshotHeavy);
BENCHMARK(BM_MemcpyHeavy);

constexpr int kLoopPasses = 20000;  // three commands a pass

std::string loopScript(bool saveOff) {
    return std::string("*define\ngame\n*start\n") + (saveOff ? "saveoff\n" : "") +
           "mov %1,0\n*l\ninc %1\nif %1 < " + std::to_string(kLoopPasses) + " goto *l\nend\n";
}

double secondsToRun(const std::string& script) {
    const auto folder = std::filesystem::temp_directory_path() / ("quillorn-bench-save-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    ProgramOptions options;
    options.session.headless = true;
    options.gameDir = folder.string();
    options.scriptText = script;
    const auto start = std::chrono::steady_clock::now();
    runProgram(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    return seconds;
}

void printLoopCost() {
    const double commands = 2.0 * kLoopPasses;  // inc and if; the goto is part of the if
    // The run's own start-up (half a second of virtual sleep is not real) is
    // the same in both and cancels out of the difference.
    const double pending = secondsToRun(loopScript(false));
    const double off = secondsToRun(loopScript(true));
    std::printf("\nstatement loop, per command: save point pending %.2f us, after saveoff %.2f us\n",
                pending / commands * 1e6, off / commands * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = runWithTimeRatios(argc, argv,
                                         {{"BM_SnapshotDefault", "BM_MemcpyDefault"},
                                          {"BM_SnapshotHeavy", "BM_MemcpyHeavy"}});
    printLoopCost();
    return status;
}
