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

#include "big_set.h"

#include "books/account_balance_book.h"
#include "books/trial_balance_book.h"
#include "db/calendar.h"
#include "period/posting_run.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace qb;

constexpr int kScreenRows = 40;

double PeakMegabytes() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_maxrss) / 1024.0;
}

// The big set with a three-level chart and eleven posted periods, made once.
class BalanceSet {
public:
    static BalanceSet& instance() {
        static BalanceSet set;
        return set;
    }
    bool ok() const { return m_ok; }

private:
    BalanceSet() {
        bench::BigSet& big = bench::BigSet::instance();
        QFile::remove(big.workFile());
        QFile::copy(big.masterFile(), big.workFile());
        big.logOnAndOpen(big.workFile());
        Db& db = *db::CurrentDb();
        // 6001 + i becomes 60aa bb cc: i / 100, i / 10 % 10 and i % 10.
        const QString code = QStringLiteral(
            "printf('%04d%02d%02d', 6000 + (CAST(FAcctID AS INTEGER) - 6001) / 100, "
            "((CAST(FAcctID AS INTEGER) - 6001) / 10) % 10, (CAST(FAcctID AS INTEGER) - 6001) % 10)");
        m_ok = db.exec(QStringLiteral("UPDATE GLVch SET FAcctID = %1 WHERE FAcctID BETWEEN '6001' AND '7000'").arg(code)).ok() &&
               db.exec(QStringLiteral("UPDATE GLAcct SET FAcctID = %1, FLevel = 3 WHERE FAcctID BETWEEN '6001' AND '7000'")
                           .arg(code))
                   .ok() &&
               db.exec(QStringLiteral("INSERT OR IGNORE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, "
                                      "FMutiCls) SELECT DISTINCT substr(FAcctID, 1, 6), '二级' || substr(FAcctID, 1, 6), 2, "
                                      "0, 1, 0, 0 FROM GLAcct WHERE FLevel = 3 AND FAcctID LIKE '60%'"))
                   .ok() &&
               db.exec(QStringLiteral("INSERT OR IGNORE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, "
                                      "FMutiCls) SELECT DISTINCT substr(FAcctID, 1, 4), '一级' || substr(FAcctID, 1, 4), 1, "
                                      "0, 1, 0, 0 FROM GLAcct WHERE FLevel = 3 AND FAcctID LIKE '60%'"))
                   .ok();
        for (int period = 1; m_ok && period <= 11; ++period) {
            m_ok = db.exec(QStringLiteral("UPDATE GLPref SET FCurrPeriod = ?"), {period}).ok();
            period::PostingRequest request;
            request.gapRule = period::GapRule::Allow;
            request.ignoreCheckRule = true;
            m_ok = m_ok && period::RunPosting(db, request).outcome == period::PostingOutcome::Posted;
        }
        m_ok = m_ok && db.exec(QStringLiteral("UPDATE GLPref SET FCurrPeriod = 12, FClosed = 1")).ok();
        if (!m_ok)
            std::fprintf(stderr, "balance set: %s\n", qPrintable(CurrentError().text));
    }
    bool m_ok = false;
};

template <class Book>
int FirstScreen(const Book& book) {
    int cells = 0;
    for (int r = 1; r <= qMin(kScreenRows, book.bodyRows()); ++r)
        cells += int(book.bodyCells(r).size());
    return cells;
}

void Report(benchmark::State& state, int rows) {
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = PeakMegabytes();
}

void BalanceSheetYear(benchmark::State& state) {
    if (!BalanceSet::instance().ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    db::AccountSetCalendar calendar(db);
    books::AccountBalanceSettings s;
    s.cyCode = QStringLiteral("RMB");
    s.firstPeriod = 1;
    s.lastPeriod = 12;
    s.accountFirst = true;
    books::AccountBalanceBook book;
    for (auto _ : state) {
        book.query(db, calendar, s);
        benchmark::DoNotOptimize(FirstScreen(book));
    }
    Report(state, book.recordCount());
}
BENCHMARK(BalanceSheetYear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BalanceSheetCurrentWithUnposted(benchmark::State& state) {
    if (!BalanceSet::instance().ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    db::AccountSetCalendar calendar(db);
    books::AccountBalanceSettings s;
    s.cyCode = QStringLiteral("RMB");
    s.firstPeriod = s.lastPeriod = 12;
    s.includeUnposted = true;
    s.includeZeroRows = true;
    books::AccountBalanceBook book;
    for (auto _ : state) {
        book.query(db, calendar, s);
        benchmark::DoNotOptimize(FirstScreen(book));
    }
    Report(state, book.recordCount());
    state.counters["debit_total"] = book.totals()[2].toDouble();
}
BENCHMARK(BalanceSheetCurrentWithUnposted)->Unit(benchmark::kMillisecond)->UseRealTime();

void TrialBalanceOnePeriod(benchmark::State& state) {
    if (!BalanceSet::instance().ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    db::AccountSetCalendar calendar(db);
    books::TrialBalanceSettings s;
    s.period = 11;
    s.acctLevel = 3;
    s.composite = false;
    s.cyCode = QStringLiteral("RMB");
    books::TrialBalanceBook book;
    for (auto _ : state) {
        book.query(db, calendar, s);
        benchmark::DoNotOptimize(FirstScreen(book));
    }
    Report(state, book.recordCount());
    state.counters["debit_total"] = book.totals()[2].toDouble();
    state.counters["credit_total"] = book.totals()[3].toDouble();
}
BENCHMARK(TrialBalanceOnePeriod)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
