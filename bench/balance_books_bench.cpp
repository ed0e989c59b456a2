// The balance books on the large set of the voucher benchmarks (100,000
// vouchers, 300,000 entries), its 1,000 accounts made three-level (10 first
// level, 100 second, 1,000 detail accounts carrying the entries): periods 1
// to 11 posted, period 12 current and unposted.
//
//   build/bench/qb_bench --benchmark_filter=Balance
//
// Reported: the account balance sheet over periods 1 to 12, the balance
// sheet of the current period with its unposted vouchers, and the trial
// balance of one period, each with the row texts of its first screen (40
// rows); the rows listed and the process's peak memory.

#include "balance_set.h"

#include "books/balances/account_balance_book.h"
#include "books/balances/trial_balance_book.h"
#include "db/calendar.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;

constexpr int kScreenRows = 40;

template <class Book>
int FirstScreen(const Book& book) {
    int cells = 0;
    for (int r = 1; r <= qMin(kScreenRows, book.bodyRows()); ++r)
        cells += int(book.bodyCells(r).size());
    return cells;
}

void Report(benchmark::State& state, int rows) {
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = bench::peakMegabytes();
}

// Queries `book` with `s` on the balance set over and over, with the texts
// of its first screen; the rows listed and the peak memory reported.  False
// (the benchmark skipped) when the set could not be made.
template <class Book, class Settings>
bool Run(benchmark::State& state, Book& book, const Settings& s) {
    if (!bench::BalanceSet::instance().ok()) {
        state.SkipWithError("the set could not be made");
        return false;
    }
    Db& db = *db::CurrentDb();
    db::AccountSetCalendar calendar(db);
    for (auto _ : state) {
        book.query(db, calendar, s);
        benchmark::DoNotOptimize(FirstScreen(book));
    }
    Report(state, book.recordCount());
    return true;
}

void BalanceSheetYear(benchmark::State& state) {
    books::AccountBalanceSettings s;
    s.cyCode = QStringLiteral("RMB");
    s.firstPeriod = 1;
    s.lastPeriod = 12;
    s.accountFirst = true;
    books::AccountBalanceBook book;
    Run(state, book, s);
}
BENCHMARK(BalanceSheetYear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BalanceSheetCurrentWithUnposted(benchmark::State& state) {
    books::AccountBalanceSettings s;
    s.cyCode = QStringLiteral("RMB");
    s.firstPeriod = s.lastPeriod = 12;
    s.includeUnposted = true;
    s.includeZeroRows = true;
    books::AccountBalanceBook book;
    if (Run(state, book, s))
        state.counters["debit_total"] = book.totals()[2].toDouble();
}
BENCHMARK(BalanceSheetCurrentWithUnposted)->Unit(benchmark::kMillisecond)->UseRealTime();

void TrialBalanceOnePeriod(benchmark::State& state) {
    books::TrialBalanceSettings s;
    s.period = 11;
    s.acctLevel = 3;
    s.composite = false;
    s.cyCode = QStringLiteral("RMB");
    books::TrialBalanceBook book;
    if (!Run(state, book, s))
        return;
    state.counters["debit_total"] = book.totals()[2].toDouble();
    state.counters["credit_total"] = book.totals()[3].toDouble();
}
BENCHMARK(TrialBalanceOnePeriod)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
