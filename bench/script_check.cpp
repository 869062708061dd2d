// `quillorn --check` over an 8 MB script of 10000 labels, each named by a
// goto (with *define and *start), between lines of commands with expressions, strings and comments.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/engine_state.h"
#include "engine/script_check.h"
#include "engine/script_text.h"

namespace {

std::string generatedScript() {
    constexpr int kLabels = 10000 - 2;  // with *define and *start: the table's limit
    constexpr size_t kTarget = 8u << 20;
    const std::string filler = "mov %1,%2+3*4 : add %5,1 : mov $3,\"text\" ; a line of commands and a comment\n";
    std::string text = "*define\ngame\n*start\ngoto *label_0\n";
    for (int l = 0; l < kLabels; ++l) {
        text += "*label_" + std::to_string(l) + "\n";
        while (text.size() < kTarget * (l + 1) / kLabels) text += filler;
        text += l + 1 < kLabels ? "goto *label_" + std::to_string(l + 1) + "\n" : "end\n";
    }
    return text;
}

void BM_CheckScript(benchmark::State& state) {
    auto s = std::make_unique<EngineState>();
    const std::string text = generatedScript();
    loadScriptFromText(s->script, text);
    size_t findings = 0;
    for (auto _ : state) findings = checkLoadedScript(*s).size();
    if (findings != 0) state.SkipWithError("the generated script should check clean");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CheckScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
