// The counter-account summary of every cash and bank account over the
// 1,000,000-entry set the detail-ledger benchmark uses (bench/million_set.h):
// periods 1 to 12, unposted vouchers included, base currency, opposite
// accounts folded at the first code level.
//
//   build/bench/qb_bench --benchmark_filter=SideAcctSum
//
// Reported: the time to build the pages (one line per entry and opposite
// entry) and the time to fold them (one grouped insert over the scratch
// rows, then the renumbering), in milliseconds per run, the lines before and
// after folding, the pages and the peak memory.

#include "bench/million_set.h"
#include "books/counter/side_account_summary.h"
#include "db/current_db.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace qb;
using namespace qb::bench;

void SideAcctSumAllCashAndBank(benchmark::State& state) {
    MillionSet& set = MillionSet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made (python3 and gen_books.py needed)");
        return;
    }
    Db& db = *db::CurrentDb();
    // The summary lists bank accounts by the bank flag of the account table.
    if (db.columnExists(QStringLiteral("GLAcct"), QStringLiteral("FIsBankAc")))
        (void)db.exec(QStringLiteral("UPDATE GLAcct SET FIsBankAc = 1 WHERE FAcctID IN (?, ?)"), {kBank, kSmall});

    books::SideAcctSumFilter f;
    f.base.startPeriod = 1;
    f.base.endPeriod = 12;
    f.base.currency = QStringLiteral("RMB");
    f.base.currencies = {QStringLiteral("RMB")};
    f.base.includeUnposted = true;
    f.sideCodeLength = 4;
    const double before = peakMegabytes();
    double buildMs = 0, groupMs = 0;
    long long linesBefore = 0, linesAfter = 0, pages = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        books::SideAcctSumGenerator g(db, *set.scratch(), 2);
        const auto t0 = Clock::now();
        auto run = g.writePages(f);
        const auto t1 = Clock::now();
        if (!run) {
            state.SkipWithError(qPrintable(run.error().text));
            return;
        }
        auto left = books::CollectSideAcctSum(*set.scratch(), 2, f.sideCodeLength);
        const auto t2 = Clock::now();
        if (!left) {
            state.SkipWithError(qPrintable(left.error().text));
            return;
        }
        buildMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        groupMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        linesBefore = run->linesWritten;
        linesAfter = *left;
        pages = run->pagesWritten;
    }
    const double n = double(state.iterations());
    state.counters["entries_in_set"] = double(set.entries);
    state.counters["pages"] = double(pages);
    state.counters["lines_built"] = double(linesBefore);
    state.counters["lines_after_grouping"] = double(linesAfter);
    state.counters["build_ms"] = buildMs / n;
    state.counters["grouping_ms"] = groupMs / n;
    state.counters["peak_mb_before"] = before;
    state.counters["peak_mb_after"] = peakMegabytes();
}

}  // namespace

BENCHMARK(SideAcctSumAllCashAndBank)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
