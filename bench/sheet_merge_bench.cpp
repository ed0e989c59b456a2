// Merged ranges of a report read from a set of the old layout, merged into
// its sheet at once: a 65,535 x 702 sheet and n ranges of two cells each,
// side by side along the rows (r, 2k+1) to (r, 2k+2).  One by one, each
// merge looked at every earlier one: 400,000 ranges took half a minute.
// Run: build/bench/qb_bench --benchmark_filter=SheetMerges
// Target: linear in the ranges, 400,000 of them < 1 s.

#include "platform/spreadsheet/sheet.h"

#include <benchmark/benchmark.h>

namespace qb {
namespace {

void BM_SheetMergesAtOnce(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<spreadsheet::MergeRange> ranges;
    ranges.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int row = i / 351 + 1, col = 2 * (i % 351) + 1;
        ranges.push_back({row, col, row, col + 1});
    }
    for (auto _ : state) {
        state.PauseTiming();
        spreadsheet::Sheet sheet;
        sheet.setRowCount(65535);
        sheet.setColCount(702);
        state.ResumeTiming();
        sheet.mergeCells(ranges);
        benchmark::DoNotOptimize(sheet.merges().size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_SheetMergesAtOnce)->Arg(10000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace qb
