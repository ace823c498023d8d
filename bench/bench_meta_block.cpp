// Times BuildMetaBlock on the largest valid form against copying the same
// number of bytes into a fresh string (the floor), and prints the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "meta_block.h"
#include "sample_forms.h"

namespace {

// Builds the block from a form made once, before the loop, so only BuildMetaBlock itself is timed;
// DoNotOptimize keeps each result's bytes observed so the build cannot be dropped.
void BM_BuildMetaBlock(benchmark::State& state) {
    const PageForm form = LargestValidForm();
    for (auto _ : state) {
        std::string block = BuildMetaBlock(form);
        benchmark::DoNotOptimize(block.data());
    }
    // The byte rate uses one more build after the loop, since every iteration gives a block of the
    // same size; this makes it comparable with the copy's rate.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BuildMetaBlock(form).size()));
}
BENCHMARK(BM_BuildMetaBlock);

void BM_CopySameBytes(benchmark::State& state) {
    const std::string source = BuildMetaBlock(LargestValidForm());
    for (auto _ : state) {
        // A fresh string each iteration, as each build makes one, so the gap between the two
        // medians is the building work above the allocation and copy.
        std::string copy(source.data(), source.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CopySameBytes);

// Prints as usual and keeps every repetition's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Only iteration runs are kept; aggregate rows such as mean or median from repetitions
            // would otherwise count as extra repetitions.
            if (run.run_type == Run::RT_Iteration)
                nanoseconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
    }
    // Sorts in place and takes the upper middle: four times give index 2. With no times it gives
    // 0, which main reads as not run.
    double Median(const std::string& name) {
        std::vector<double>& times = nanoseconds[name];
        if (times.empty()) return 0;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double build = reporter.Median("BM_BuildMetaBlock");
    const double copy = reporter.Median("BM_CopySameBytes");
    if (build > 0 && copy > 0) {
        std::printf("block of %zu bytes: build %.1f ns, copy %.1f ns, ratio %.2fx (goal: at most 2x)\n",
                    BuildMetaBlock(LargestValidForm()).size(), build, copy, build / copy);
    }
    benchmark::Shutdown();
    return 0;
}
