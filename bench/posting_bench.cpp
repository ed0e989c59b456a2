// Posting a large period and reading its trial balance, side by side with
// ledger-cli on the same books.
//
// The books come from ../shared/bench/gen_books.py (100,000 vouchers of 2 to
// 4 entries over 1,000 three-level accounts, all in period 1): its CSV goes
// into a set made by CreateAccountSet through ImportEntriesCsv (what
// `qbtool import-entries` does), its journal to `ledger -f ... bal` when
// Debian's `ledger` package is installed (apt-get install -y ledger).
// Set QB_GEN_BOOKS to the script when it lies elsewhere.
//
//   build/bench/qb_bench --benchmark_filter=Posting
//
// Reported: entries per second of the posting run, the trial balance of
// first-level accounts from GLBal, ledger's time on the same journal, and
// the process's peak memory.

#include "bench_set.h"

#include "books/balances/trial_balance_book.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

using namespace qb;

constexpr int kVouchers = 100000;
constexpr int kAccounts = 1000;

// The books in one set, made once; each iteration posts a copy.
class Books {
public:
    static Books& instance() {
        static Books books;
        return books;
    }
    bool ok() const { return m_ok; }
    QString master() const { return bench::BenchHome::instance().filePath(QStringLiteral("books.AIS")); }
    QString work() const { return bench::BenchHome::instance().filePath(QStringLiteral("books_work.AIS")); }
    QString journal() const { return bench::BenchHome::instance().filePath(QStringLiteral("books.journal")); }

private:
    Books() {
        m_ok = bench::BenchHome::instance().createGeneratedSet(QStringLiteral("books"), kVouchers, kAccounts, 1);
        admin::DetachAccountSet();
    }
    bool m_ok = false;
};

// The trial balance window's query: first-level accounts, all currencies in
// base currency, no item.
std::pair<Money, Money> TrialBalance(Db& db) {
    db::AccountSetCalendar calendar(db);
    books::TrialBalanceSettings s;
    s.period = 1;
    s.acctLevel = 1;
    s.composite = true;
    books::TrialBalanceBook book;
    if (!book.query(db, calendar, s))
        return {};
    return {book.totals()[2], book.totals()[3]};
}

void PostingAndTrialBalance(benchmark::State& state) {
    Books& books = Books::instance();
    if (!books.ok()) {
        state.SkipWithError("the books could not be made (python3 and gen_books.py needed)");
        return;
    }
    double postSeconds = 0, trialSeconds = 0;
    int entries = 0;
    std::pair<Money, Money> totals;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(books.work());
        QFile::copy(books.master(), books.work());
        if (!admin::OpenAccountSet(books.work(), false)) {
            state.SkipWithError("cannot open the set");
            return;
        }
        Db& db = *db::CurrentDb();
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const period::PostingResult r = period::RunPosting(db, request);
        postSeconds += double(t.nsecsElapsed()) / 1e9;
        t.restart();
        totals = TrialBalance(db);
        trialSeconds += double(t.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        entries = r.totals.postedEntries;
        if (r.outcome != period::PostingOutcome::Posted)
            state.SkipWithError("the run did not post");
        admin::DetachAccountSet();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["entries"] = entries;
    state.counters["entries_per_s"] = entries / (postSeconds / n);
    state.counters["post_ms"] = postSeconds / n * 1000;
    state.counters["trial_ms"] = trialSeconds / n * 1000;
    state.counters["debit_total"] = totals.first.toDouble();
    state.counters["credit_total"] = totals.second.toDouble();
    state.counters["peak_MB"] = bench::peakMegabytes();
}
BENCHMARK(PostingAndTrialBalance)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ledger-cli's balance of the same journal, timed as a child process.
void LedgerBalanceSameBooks(benchmark::State& state) {
    Books& books = Books::instance();
    if (!books.ok() || QProcess::execute(QStringLiteral("ledger"), {QStringLiteral("--version")}) != 0) {
        state.SkipWithError("ledger not installed (apt-get install -y ledger)");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("ledger"), {QStringLiteral("-f"), books.journal(), QStringLiteral("bal")});
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
}
BENCHMARK(LedgerBalanceSameBooks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
