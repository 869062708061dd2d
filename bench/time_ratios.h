// A console reporter that keeps each benchmark's time per iteration and, at
// the end, prints the ratios of chosen pairs: ours over the reference.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

using TimePairs = std::vector<std::pair<const char*, const char*>>;

class TimeRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit TimeRatioReporter(TimePairs pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nratios (lower is better for the first):\n");
        for (const auto& [ours, theirs] : pairs_) {
            auto a = times_.find(ours), b = times_.find(theirs);
            if (a != times_.end() && b != times_.end() && b->second > 0)
                std::printf("  %-30s / %-28s %6.2f\n", ours, theirs, a->second / b->second);
        }
    }

private:
    TimePairs pairs_;
    std::map<std::string, double> times_;
};

// The whole main() of a benchmark that ends with a ratio table.
inline int runWithTimeRatios(int argc, char** argv, TimePairs pairs) {
    benchmark::Initialize(&argc, argv);
    TimeRatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
