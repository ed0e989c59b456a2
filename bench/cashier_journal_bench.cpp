// The cash journal window's refresh on one cash account of 100,000 journal
// rows over the twelve periods of the year: the balance pass over every row
// of the account and the display rows of the whole year (100,000 rows and
// their day, period and grand totals) written to the scratch database.  The
// rows are generated straight into TRCashJnl (as the entry dialog stores
// them, open, one to eleven a day); the first refresh, before the timing,
// stores every running balance, so the timed refreshes write none (counter
// "balances_written").  Memory: the view is never held, the grid reads the
// scratch rows by position (counter "peak_mb_growth" over the timed runs).
//
// Figures (this machine, shared, load about 20): see docs/architecture.md.
//
// Run: build/bench/qb_bench --benchmark_filter=CashJournalRefresh

#include "bench/bench_set.h"

#include "cashier/journal_view.h"
#include "db/scratch_db.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;
using namespace qb::cashier;

constexpr int kRows = 100000;

struct CashSet {
    std::unique_ptr<Db> scratch;
    QString file;

    static CashSet& instance() {
        static CashSet set;
        return set;
    }

private:
    CashSet() {
        BenchHome& home = BenchHome::instance();
        file = home.filePath(QStringLiteral("cash_journal.AIS"));
        home.createAndOpen(file);
        Db& db = *db::CurrentDb();
        if (!db.exec("UPDATE GLPref SET FCashAc = '1001'") ||
            !db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) "
                     "VALUES ('100101', '人民币现金', 2, 1, 'D')"))
            home.giveUp("accounts");
        // 100,000 rows over the year's days, a fixed pattern of amounts.
        WriteTransaction tx(db);
        auto insert = db.prepare(
            "INSERT INTO TRCashJnl (FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, FDebit, "
            "FCredit, FHandler, FExp, FBeenClosed) VALUES (?, ?, ?, ' ', 0, 0, '100101', 'RMB', ?, ?, '出纳', ?, 0)");
        if (!insert)
            home.giveUp("insert");
        const QDate first(2026, 1, 1);
        int order = 0;
        QDate day = first;
        for (int i = 0; i < kRows; ++i) {
            const QDate date = first.addDays(int(std::int64_t(i) * 365 / kRows));
            if (date != day) {
                day = date;
                order = 0;
            }
            const bool receipt = i % 3 != 0;
            const Money amount = Money::fromRaw(std::int64_t(1000 + (i * 7919) % 500000) * 100);
            insert->bindAll({date, ++order, date.month(), receipt ? amount : Money(), receipt ? Money() : amount,
                             QStringLiteral("摘要 %1").arg(i)});
            if (!insert->exec())
                home.giveUp("row");
            insert->reset();
        }
        if (!tx.commit())
            home.giveUp("commit");
        const QString clean = home.filePath(QStringLiteral("PlumeTempDB.bak"));
        if (!db::BuildScratchCleanCopy(clean))
            home.giveUp("scratch");
        auto opened = Db::open(clean);
        if (!opened)
            home.giveUp("scratch open");
        scratch = std::move(*opened);
    }
};

void CashJournalRefresh(benchmark::State& state) {
    CashSet& set = CashSet::instance();
    Db& db = *db::CurrentDb();
    JournalFilter f;
    f.account = QStringLiteral("100101");
    f.currency = QStringLiteral("RMB");
    f.startYear = f.endYear = 2026;
    f.startPeriod = 1;
    f.endPeriod = 12;
    const std::int32_t key = 4711;
    // The first refresh stores the balances.
    auto first = BuildJournalView(db, *set.scratch, key, f);
    if (!first) {
        state.SkipWithError(qPrintable(first.error().text));
        return;
    }
    const double before = peakMegabytes();
    int written = 0, rows = 0;
    for (auto _ : state) {
        auto built = BuildJournalView(db, *set.scratch, key, f);
        if (!built) {
            state.SkipWithError(qPrintable(built.error().text));
            break;
        }
        written += built->balancesWritten;
        rows = built->displayRows;
        // The grid's first screen.
        JournalViewReader reader(*set.scratch, key);
        for (int r = 0; r < 40; ++r)
            benchmark::DoNotOptimize(reader.row(r));
    }
    state.counters["first_refresh_balances"] = first->balancesWritten;
    state.counters["balances_written"] = written;
    state.counters["display_rows"] = rows;
    state.counters["peak_mb_growth"] = peakMegabytes() - before;
}
BENCHMARK(CashJournalRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
