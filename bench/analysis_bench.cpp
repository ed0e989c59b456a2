// The financial analysis on the balance set (1,000 detail accounts under
// three levels, periods 1 to 11 posted), its chart grown to 3,000 accounts.
//
//   build/bench/qb_bench --benchmark_filter=Analysis
//
// Reported: a custom analysis of 300 rows (account rows, sibling ranges and
// row sums) built as a trend of 20 columns, the balance-sheet analysis
// as the window rebuilds it at activation (layout from the chart, structure
// of the current period), and every printed page of the balance-sheet and
// profit analysis windows laid out (the print preview's road, from the
// window's build to the last page).

#include "balance_set.h"

#include "common/app_session.h"
#include "db/glpref.h"
#include "bench/print_layout_host.h"
#include "reports/analysis/analysis_build.h"
#include "reports/analysis/frmAnaRpt.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::reports::analysis;

// Opens the balance set on each call but adds the extra accounts once per process. A failed insert
// leaves the flag false, so the benchmark reports an error instead of timing a smaller chart, and
// the next call tries again.
bool OpenGrownSet() {
    static bool grown = false;
    if (!bench::BalanceSet::instance().ok())
        return false;
    bench::BigSet::instance().logOnAndOpen(bench::BalanceSet::file());
    Db& db = *db::CurrentDb();
    // i runs from 0 to 1999 and is split into i / 20 and i % 20: 0 gives 800000, 45 gives 800205
    // and 1999 gives 809919, so no two new codes are equal. OR IGNORE passes over codes already in
    // the chart.
    if (!grown) {
        // 2,000 more accounts without books: the walks see 3,000.
        const auto r = db.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
            "INSERT OR IGNORE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, FMutiCls, FGroup) "
            "SELECT printf('8%03d%02d', i / 20, i % 20), 'x' || i, 2, 1, 'D', 0, 0, 101 FROM n"));
        grown = r.ok();
    }
    return grown;
}

// Makes the rows in a cycle of three: one account, a range of sibling codes, and a sum over the
// two rows just before it. Row 3 reads [1:2]*2-[1]/3 and row 300 reads [298:299]*2-[298]/3, so a
// formula refers only to earlier rows. The chart must hold a third-level account starting with 60,
// because the index is taken modulo their number.
AnalysisReport CustomReport(const AccountChart& chart) {
    AnalysisReport r;
    r.dataSource = SourceDebit;
    std::vector<const ChartAccount*> details;
    for (const ChartAccount& a : chart.accounts())
        if (a.code.startsWith(QLatin1String("60")) && a.level == 3)
            details.push_back(&a);
    for (int i = 1; i <= 300; ++i) {
        AnalysisItem item;
        item.ItemName = QStringLiteral("行") + QString::number(i);
        const ChartAccount& a = *details[std::size_t(i * 3) % details.size()];
        switch (i % 3) {
        case 1: item.Formula = u'<' + a.code + u'>'; break;
        case 2: item.Formula = u'<' + a.parent + QStringLiteral("00>:<") + a.parent + QStringLiteral("09>"); break;
        default: item.Formula = QStringLiteral("[%1:%2]*2-[%1]/3").arg(i - 2).arg(i - 1); break;
        }
        NormalizeAnalysisItem(item, chart);
        r.items.push_back(item);
    }
    return r;
}

void AnalysisCustomTrend(benchmark::State& state) {
    if (!OpenGrownSet()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    const AccountChart chart = AccountChart::load(db);
    AnalysisReport report = CustomReport(chart);
    const int year = int(db::GetPref(5).toInt());
    AnalysisConditions c = DefaultConditions(year, 12);
    c.method = MethodTrend;
    c.trendKind = TrendChain;
    // Periods 5 to 12 of the year before give 8 columns and periods 1 to 12 of this year give 12,
    // which makes the 20 of the trend.
    c.startYear = year - 1;
    c.startPeriod = 5;
    c.endYear = year;
    c.endPeriod = 12;
    int columns = 0;
    for (auto _ : state) {
        // Books and calendar are new in each pass, so a build cannot profit from what an earlier
        // one left in them; the chart is loaded outside and not timed. The calendar is given the
        // books, so they must be made first.
        AnalysisBooks books(db, chart);
        AnalysisCalendar calendar(db, books);
        const AnalysisTable t = BuildAnalysis(report, books, calendar, c);
        columns = t.columns - 1;
        benchmark::DoNotOptimize(t.cells.size());
    }
    state.counters["columns"] = columns;
    state.counters["accounts"] = double(chart.accounts().size());
    state.counters["peak_MB"] = bench::peakMegabytes();
}
BENCHMARK(AnalysisCustomTrend)->Unit(benchmark::kMillisecond)->UseRealTime();

void AnalysisBalanceSheetActivation(benchmark::State& state) {
    if (!OpenGrownSet()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    int rows = 0;
    for (auto _ : state) {
        // Unlike in the trend benchmark, chart and layout are made inside the loop, so reading the
        // accounts counts in the time.
        const AccountChart chart = AccountChart::load(db);
        AnalysisReport report = BuildBalanceSheetLayout(chart, db::GetPref(30).toText().trimmed());
        AnalysisBooks books(db, chart);
        AnalysisCalendar calendar(db, books);
        const AnalysisTable t = BuildAnalysis(report, books, calendar, DefaultConditions(books.currentYear(), 12));
        rows = int(t.cells.size());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = bench::peakMegabytes();
}
BENCHMARK(AnalysisBalanceSheetActivation)->Unit(benchmark::kMillisecond)->UseRealTime();

void AnalysisPrintAllPages(benchmark::State& state) {
    if (!OpenGrownSet()) {
        state.SkipWithError("the set could not be made");
        return;
    }
    Db& db = *db::CurrentDb();
    const char* kind = state.range(0) == 0 ? kBalanceSheetKind : kProfitKind;
    bench::LayoutHost host;
    // The host is a local object, so the previous one must be put back before the function
    // returns.
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    int rows = 0;
    for (auto _ : state) {
        // The window is made and destroyed in each pass, so its construction is timed too.
        frmAnaRpt w(db, QString::fromLatin1(kind));
        w.resize(1200, 800);
        w.BuildAnalysisReport();
        rows = int(w.table().cells.size());
        w.Bar_Click(QStringLiteral("PrintPre"));
    }
    InstallLedgerPrintHost(previous);
    state.counters["rows"] = rows;
    state.counters["printed_pages"] = host.pages;
    state.counters["layout_pages_ms"] = host.layoutMs / double(state.iterations());
    state.counters["peak_MB"] = bench::peakMegabytes();
}
BENCHMARK(AnalysisPrintAllPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
