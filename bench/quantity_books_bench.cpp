// The quantity-amount detail ledger and the multi-column ledger on the
// balance books' set (balance_set.h: 100,000 vouchers, 300,000 entries, a
// three-level chart, periods 1 to 11 posted, 12 unposted).  Before posting
// every entry of a 60 account moves to one of 200 detail accounts kept
// with quantities and by customer (15 customers, so an item page holds
// about 100 entries of a period range), each with a quantity.
//
//   build/bench/qb_bench --benchmark_filter='Qty|MultiColumn'
//
// Reported: every page of the quantity detail ledger with items over
// periods 1 to 12 (unposted vouchers included), one item page alone, and a
// multi-column ledger of 100 sub-account columns over every entry, without
// quantities and with them (50 quantity accounts and 50 second-level
// accounts, 200 columns); lines written, the process's peak memory, and
// for the multi-column ledger the run's own peak (the peak is started
// anew before each run) and the growth of the resident size over repeats.

#include "balance_set.h"

#include "books/multicol/mc_definitions.h"
#include "books/multicol/mc_ledger.h"
#include "books/quantity/qty_subledger.h"
#include "db/scratch_db.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using namespace qb;

bool QuantityAccounts(Db& db) {
    // 60aa bb cc keeps cc 00 or 05: 200 detail accounts.
    const QString code = QStringLiteral("substr(FAcctID, 1, 6) || CASE WHEN CAST(substr(FAcctID, 7, 2) AS INTEGER) < 5 "
                                        "THEN '00' ELSE '05' END");
    if (!db.exec(QStringLiteral("UPDATE GLVch SET FAcctID = %1 WHERE FAcctID LIKE '60______'").arg(code)))
        return false;
    if (!db.exec(QStringLiteral("UPDATE GLAcct SET FQtyAux = 1, FQtyUnit = 't', FCustomer = 1, FClsID = 1 WHERE "
                                "FAcctID LIKE '60______' AND substr(FAcctID, 7, 2) IN ('00', '05')")))
        return false;
    if (!db.exec(QStringLiteral("UPDATE GLCls SET FQtyAux = 1 WHERE FClsID = 1")))
        return false;
    for (int i = 1; i <= 15; ++i)
        if (!db.exec(QStringLiteral("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FLevel, FDeleted) "
                                    "VALUES (1, ?, ?, 1, 1, 0)"),
                     {QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i)}))
            return false;
    const QString customer = QStringLiteral("printf('Q%02d', 1 + FSerialNum % 15)");
    return db.exec(QStringLiteral("UPDATE GLVch SET FClsID = 1, FObjID = %1, FCustID = %1, FQty = 1 + FSerialNum % 7, "
                                  "FPrice = 10000 WHERE FAcctID LIKE '60______'")
                       .arg(customer))
        .ok();
}

class QtySet {
public:
    static QtySet& instance() {
        static QtySet set;
        return set;
    }
    bool ok() const { return m_ok; }
    Db* scratch() { return db::TempDb(); }

private:
    QtySet() {
        const QString file = bench::BenchHome::instance().filePath(QStringLiteral("quantity.AIS"));
        m_ok = bench::MakeBalanceSet(file, QuantityAccounts);
        // The scratch database as the program opens it (its journal in
        // memory, no waiting for the disk).
        const QString folder = bench::BenchHome::instance().filePath(QStringLiteral("qty_scratch"));
        if (m_ok && !db::TempDb())
            m_ok = QDir().mkpath(folder) && db::OpenScratchDatabase(folder).ok();
        m_ok = m_ok && db::TempDb() != nullptr;
    }
    bool m_ok = false;
};

void runQty(benchmark::State& state, bool onePage) {
    QtySet& set = QtySet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    books::QtySubLedgerFilter f;
    f.startPeriod = 1;
    f.endPeriod = 12;
    f.includeUnposted = true;
    f.includeItems = true;
    if (onePage) {
        f.acctFrom = f.acctTo = QStringLiteral("60000000");
        f.clsId = 1;
        f.objFrom = QStringLiteral("Q01");
    } else {
        f.acctFrom = QStringLiteral("60");
        f.acctTo = QStringLiteral("60");
    }
    const double before = bench::peakMegabytes();
    long long lines = 0, pages = 0;
    for (auto _ : state) {
        books::QtySubLedgerGenerator g(*db::CurrentDb(), *set.scratch(), 3);
        const auto run = g.run(f);
        if (run.failed) {
            state.SkipWithError("the run failed");
            return;
        }
        lines = run.linesWritten;
        pages = run.pagesWritten;
    }
    state.counters["lines"] = double(lines);
    state.counters["pages"] = double(pages);
    state.counters["peak_mb_before"] = before;
    state.counters["peak_mb_after"] = bench::peakMegabytes();
}

void QtySubLedgerEveryPage(benchmark::State& state) {
    runQty(state, false);
}
void QtySubLedgerOnePage(benchmark::State& state) {
    runQty(state, true);
}

void runMultiColumn(benchmark::State& state, bool quantities) {
    QtySet& set = QtySet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    std::vector<books::McEditRow> rows;
    if (!quantities) {
        // The 100 second-level accounts 60aabb.
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b)
                rows.push_back({false, QStringLiteral("60%1%2").arg(a, 2, 10, QLatin1Char('0')).arg(b, 2, 10, QLatin1Char('0')),
                                QStringLiteral("c%1%2").arg(a).arg(b), 0});
    } else {
        // 50 quantity accounts (first levels 6000 to 6004, cc 00) and the 50
        // second-level accounts of 6005 to 6009.
        for (int a = 0; a < 5; ++a)
            for (int b = 0; b < 10; ++b)
                rows.push_back({false,
                                QStringLiteral("60%1%2").arg(a, 2, 10, QLatin1Char('0')).arg(b, 2, 10, QLatin1Char('0')) +
                                    QStringLiteral("00"),
                                QStringLiteral("q%1%2").arg(a).arg(b), 0});
        for (int a = 5; a < 10; ++a)
            for (int b = 0; b < 10; ++b)
                rows.push_back({false, QStringLiteral("60%1%2").arg(a, 2, 10, QLatin1Char('0')).arg(b, 2, 10, QLatin1Char('0')),
                                QStringLiteral("c%1%2").arg(a).arg(b), 0});
    }
    const auto id = books::SaveMcDefinition(db, 0, QStringLiteral("bench"), QStringLiteral("6000"), 0, rows, 0, 0);
    if (!id) {
        state.SkipWithError("the definition could not be saved");
        return;
    }
    books::McLedgerSettings s;
    s.ldgId = *id;
    s.startPeriod = 1;
    s.endPeriod = 12;
    s.cyMode = 3;
    s.includeUnposted = true;
    s.quantities = quantities;
    const double before = bench::peakMegabytes();
    long long lines = 0, columns = 0;
    double runPeak = 0, firstRss = 0, lastRss = 0;
    for (auto _ : state) {
        bench::resetPeak();
        books::McLedgerGenerator g(db, *set.scratch(), 5);
        const auto run = g.run(s);
        if (run.outcome != books::McOutcome::Built) {
            state.SkipWithError("the run failed");
            return;
        }
        lines = run.rows;
        columns = long(run.columns.size());
        runPeak = std::max(runPeak, bench::procMegabytes("VmHWM"));
        lastRss = bench::procMegabytes("VmRSS");
        if (firstRss == 0)
            firstRss = lastRss;
    }
    // The run's own peak, and how much the process kept after the last
    // run beyond what it kept after the first.
    state.counters["run_peak_mb"] = runPeak;
    state.counters["rss_growth_mb"] = lastRss - firstRss;
    (void)books::DeleteMcDefinition(db, *id);
    state.counters["rows"] = double(lines);
    state.counters["columns"] = double(columns);
    state.counters["peak_mb_before"] = before;
    state.counters["peak_mb_after"] = bench::peakMegabytes();
}

void MultiColumnLedger100Columns(benchmark::State& state) {
    runMultiColumn(state, false);
}
void MultiColumnLedgerWithQuantities(benchmark::State& state) {
    runMultiColumn(state, true);
}

}  // namespace

BENCHMARK(QtySubLedgerOnePage)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(QtySubLedgerEveryPage)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(MultiColumnLedger100Columns)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(MultiColumnLedgerWithQuantities)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
