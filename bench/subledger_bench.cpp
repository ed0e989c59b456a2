// The detail ledger on a large set: 1,000,000 entries from the posting
// benchmark's generator (../shared/bench/gen_books.py) over twelve periods,
// periods 1 to 11 posted, 12 left unposted.  One bank account carries a
// tenth of the entries (about 100,000), another account 100.
//
//   build/bench/qb_bench --benchmark_filter=SubLedger
//
// Reported per ledger: lines written, lines per second, and the process's
// peak memory before and after the run (the generator streams the entries:
// memory should not grow with them).

#include "bench/million_set.h"
#include "books/subledger/subledger_generator.h"
#include "db/current_db.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;

void runLedger(benchmark::State& state, const QString& account, bool split) {
    MillionSet& set = MillionSet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made (python3 and gen_books.py needed)");
        return;
    }
    books::SubLedgerFilter f;
    f.startPeriod = 1;
    f.endPeriod = 12;
    f.currency = QStringLiteral("RMB");
    f.currencies = {QStringLiteral("RMB")};
    f.acctFrom = f.acctTo = account;
    f.includeUnposted = true;
    f.splitSideAccounts = split;
    const double before = peakMegabytes();
    long long lines = 0;
    for (auto _ : state) {
        books::SubLedgerGenerator g(*db::CurrentDb(), *set.scratch(), 1);
        auto run = g.run(f, books::PageScope::all(f));
        if (!run) {
            state.SkipWithError(qPrintable(run.error().text));
            return;
        }
        lines = run->linesWritten;
    }
    state.counters["entries_in_set"] = double(set.entries);
    state.counters["lines"] = double(lines);
    state.counters["lines_per_s"] = benchmark::Counter(double(lines) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    state.counters["peak_mb_setup"] = set.setUpPeakMb;
    state.counters["peak_mb_before"] = before;
    state.counters["peak_mb_after"] = peakMegabytes();
}

void SubLedgerBankAccount(benchmark::State& state) {
    runLedger(state, kBank, true);
}
void SubLedgerSmallAccount(benchmark::State& state) {
    runLedger(state, kSmall, false);
}

}  // namespace

BENCHMARK(SubLedgerSmallAccount)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(SubLedgerBankAccount)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
