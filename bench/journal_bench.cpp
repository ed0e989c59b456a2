// The voucher journal on the large set (bench/big_set.h): the selection of
// one period's vouchers (about 8,300 vouchers, 25,000 entries) into
// GLVchFilter, the display rows, and the first screen of rows (40 rows read
// by their entry id, as the grid asks for them).  Arg 0: a positive
// condition only (会计期间 等于 3); arg 1: the same plus 摘要 不等于 a text,
// which walks every voucher's entries.  The display keeps one JournalRow
// (16 bytes) per listed row, whatever the size of the books (counter
// "bytes_kept").
//
// Figures (this machine, shared, load 10): positive condition 127 ms,
// with 不等于 431 ms; 8,334 vouchers, 25,002 rows, 400 KB kept.
//
// Run: build/bench/qb_bench --benchmark_filter=JournalFirstScreen

#include "bench/big_set.h"

#include "voucher/journal/journal_conditions.h"
#include "voucher/journal/journal_selection.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;
using namespace qb::voucher;

void JournalFirstScreen(benchmark::State& state) {
    BigSet& set = BigSet::instance();
    set.logOnAndOpen(set.masterFile());
    Db& db = *db::CurrentDb();
    const std::vector<QueryField> fields = BuildQueryFieldList(db);
    JournalOptions options;
    options.conditions[0] = {2, 0, Comparison::Equal, QStringLiteral("3"), 0};
    if (state.range(0) == 1)
        options.conditions[1] = {5, 1, Comparison::NotEqual, QStringLiteral("其他"), 0};
    std::size_t rows = 0;
    int vouchers = 0;
    for (auto _ : state) {
        const std::int32_t key = ReserveJournalKey(db, 1000).valueOr(-1);
        auto selected = SelectJournalVouchers(db, key, options, fields);
        if (!selected) {
            state.SkipWithError(qPrintable(selected.error().text));
            break;
        }
        vouchers = selected->vouchers;
        auto display = JournalDisplayRows(db, key, SortOrder::ByGroupAndNumber);
        if (!display) {
            state.SkipWithError(qPrintable(display.error().text));
            break;
        }
        rows = display->size();
        auto q = db.prepare(QStringLiteral("SELECT * FROM GLVch WHERE FID = ?"));
        for (std::size_t i = 0; i < 40 && i < rows && q; ++i) {
            q->reset();
            q->bind(1, (*display)[i].entryFid);
            benchmark::DoNotOptimize(q->next());
        }
        ReleaseJournalKey(db, key);
    }
    state.counters["vouchers"] = vouchers;
    state.counters["rows"] = double(rows);
    state.counters["bytes_kept"] = double(rows * sizeof(JournalRow));
    admin::DetachAccountSet();
}
BENCHMARK(JournalFirstScreen)->Arg(0)->Arg(1)->ArgName("not_equal")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
