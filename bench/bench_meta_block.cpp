// Times BuildMetaBlock on the largest valid form against copying the same
// number of bytes into a fresh string (the floor), and prints the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "meta_block.h"

namespace {

// Every text at its bound, every option set.
PageForm LargestForm() {
    PageForm form;
    form.title.assign(PageFormBounds::kTitle, 't');
    form.url.assign(PageFormBounds::kUrl, 'u');
    form.description.assign(PageFormBounds::kDescription, 'd');
    form.keywords.assign(PageFormBounds::kKeywords, 'k');
    form.category.assign(PageFormBounds::kCategory, 'c');
    form.author.assign(PageFormBounds::kAuthor, 'a');
    form.email.assign(PageFormBounds::kEmail, 'e');
    form.copyright.assign(PageFormBounds::kCopyright, 'r');
    form.revisitDays.assign(PageFormBounds::kRevisitDays, '9');
    form.robots = RobotsChoice::AllPages;
    form.language = LanguageChoice::French;
    form.noCache = true;
    form.noCacheNoHistory = true;
    return form;
}

void BM_BuildMetaBlock(benchmark::State& state) {
    const PageForm form = LargestForm();
    for (auto _ : state) {
        std::string block = BuildMetaBlock(form);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BuildMetaBlock(form).size()));
}
BENCHMARK(BM_BuildMetaBlock);

void BM_CopySameBytes(benchmark::State& state) {
    const std::string source = BuildMetaBlock(LargestForm());
    for (auto _ : state) {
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
            if (run.run_type == Run::RT_Iteration)
                nanoseconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
    }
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
                    BuildMetaBlock(LargestForm()).size(), build, copy, build / copy);
    }
    benchmark::Shutdown();
    return 0;
}
