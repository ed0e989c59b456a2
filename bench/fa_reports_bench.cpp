// The fixed-asset reports over 20,000 cards with 12 periods of balances and
// department splits and 24,000 change-document rows: the asset list (built,
// first screen, every printed row), the asset sub-ledger with depreciation
// over periods 1-12 by category and by department, the depreciation table
// by department, the change statement and the due reminder; and the report
// window laying out every printed page of the asset list, the sub-ledger and
// the depreciation table (goal: under 10 s each).
//
//   build/bench/qb_bench --benchmark_filter=FAReportPrintedPages

#include "fa_bench_set.h"
#include "bench/print_layout_host.h"

#include "assets/reports/asset_list.h"
#include "assets/reports/asset_subledger.h"
#include "assets/reports/fa_scratch.h"
#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/fa_table_report.h"
#include "assets/reports/frmFARpt.h"
#include "common/commands/launch_plan.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include <benchmark/benchmark.h>

namespace qb::bench {
namespace {

// With 13 balance rows a card (periods 0 to 12) and two department rows for each of them, the set
// holds 260,000 balances and 520,000 department splits.
constexpr int kCards = 20000;
constexpr int kPeriods = 12;
constexpr int kDocuments = 24000;
constexpr int kScreenRows = 40;

// Filled once, on the first call, and shared by the benchmarks below. They call it before their
// loops, so the filling stays out of the timings.
Db& reportSet() {
    static Db* db = [] {
        FABenchSet set(QStringLiteral("fa_reports.AIS"), "fa reports set");
        Query card = set.prepare("INSERT INTO FACard (FAssetID, FAssetName, FGroupID, FDeprMethod, FStatus, FDeprAll, "
                                 "FServiceDate, FFormularyType, FAssetAcID, FDeprAcID, FLocation, FModel) "
                                 "VALUES (?, ?, ?, ?, ?, 1, '2025-01-01', 0, '1601', '1602', ?, ?)");
        Query bal = set.prepare("INSERT INTO FABal (FPeriod, FAssetID, FGroupID, FStatus, FDeprMethod, FLife, FPeriods, "
                                "FOrgVal, FAccumDepr, FSalVage, FLifeA, FPeriodsA, FOrgValA, FAccumDeprA, FPost, FService, "
                                "FDepr, FDeprPerPeriod, FDebitOrg, FCreditOrg, FYtdDebitOrg, FYtdCreditOrg, FDebitDepr, "
                                "FCreditDepr, FYtdDebitDepr, FYtdCreditDepr, FYtdDepr) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 1, 0, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, ?)");
        Query dept = set.prepare("INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate, FDepr, FDevalueRate) "
                                 "VALUES (?, ?, ?, ?, ?, ?)");
        Query doc = set.prepare("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FOrgVal, FAccumDepr, FGroup, FNum, "
                                "FPosted) VALUES (?, 2, ?, ?, ?, 0, 'JI', ?, 1)");
        auto step = [&](Query& q, const Params& p) { set.step(q, p); };
        for (int i = 0; i < kCards; ++i) {
            const QString id = QStringLiteral("FA%1").arg(i, 6, 10, QLatin1Char('0'));
            const int group = 1 + i % 8;
            const int life = 12 + i % 49;
            const Money cost = Money::units(1000 + i % 9000);
            // An integer division, so the amount is a whole number and depreciation never exceeds
            // the cost: card 0 costs 1000 over 12 periods, 83 a period, 996 in all.
            const Money perPeriod = Money::units((1000 + i % 9000) / life);
            // Mind the order of the values: FACard takes the method before the status, while FABal
            // below takes the status before the method.
            step(card, {id, id, group, 1, 1 + i % 5, QStringLiteral("仓库%1").arg(i % 7), QStringLiteral("M%1").arg(i % 30)});
            const QString d1 = QStringLiteral("D%1").arg(1 + i % 10, 2, 10, QLatin1Char('0'));
            // Three places on from d1 in a circle of ten, so the two departments of a card always
            // differ. Card 8 gets D09 and D02.
            const QString d2 = QStringLiteral("D%1").arg(1 + (i + 3) % 10, 2, 10, QLatin1Char('0'));
            for (int p = 0; p <= kPeriods; ++p) {
                // Depreciated periods at the start of period p: none in period 1, 11 in period 12,
                // and 12 in the period 0 row. The shortest life is 12, so the limit by life does
                // not cut anything with these numbers; it matters if kPeriods grows or the lives
                // get shorter.
                const int done = qMin(life, p == 0 ? kPeriods : p - 1);
                Money accum;
                for (int k = 0; k < done; ++k)
                    accum += perPeriod;
                // Life, periods done, cost and accumulated depreciation are bound twice, the
                // second time for the columns ending in A. The last accum fills FYtdDepr. For card
                // 0 in period 12 it is 11 * 83 = 913.
                step(bal, {p, id, group, 1 + i % 5, 1, life, done, cost, accum, life, done, cost, accum, perPeriod,
                            perPeriod, accum});
                // The amounts are split like the rates, so the two rows add up to the period's
                // depreciation: 83 becomes 49.8 and 33.2.
                step(dept, {p, id, d1, 60, perPeriod.scaled(0.6, Rounding::HalfAwayFromZero), 60});
                step(dept, {p, id, d2, 40, perPeriod.scaled(0.4, Rounding::HalfAwayFromZero), 40});
            }
        }
        for (int n = 0; n < kDocuments; ++n) {
            // 7 has no common factor with 20,000, so the first 20,000 documents reach every card
            // once and the other 4,000 reach a card a second time. That second document comes
            // 20,000 rows later and falls in another period, as 20,000 is not a multiple of 12.
            const QString id = QStringLiteral("FA%1").arg((n * 7) % kCards, 6, 10, QLatin1Char('0'));
            step(doc, {1 + n % kPeriods, n / kPeriods + 1, id, Money::units(10 + n % 90), 1 + n % 500});
        }
        return set.commit();
    }();
    return *db;
}

// One in-memory database for the whole process, with the tables the sub-ledger is built into. The
// code after each giveUp takes the step before it as done, so giveUp must not return.
Db& scratch() {
    static std::unique_ptr<Db> db = [] {
        auto d = Db::openMemory();
        if (!d)
            BenchHome::instance().giveUp("scratch");
        for (const auto& t : assets::FAReportScratchTables())
            if (!(*d)->execScript(t.ddl))
                BenchHome::instance().giveUp("scratch tables");
        return std::move(*d);
    }();
    return *db;
}

void AssetList20000(benchmark::State& state) {
    Db& db = reportSet();
    const bool print = state.range(0) != 0;
    assets::FAReportOptions o;
    o.listPeriod = kPeriods;
    o.scope = 1;
    assets::AssetListSettings s;
    s.currentPeriod = kPeriods;
    for (auto _ : state) {
        // A new list for each run, so every run pays for the whole build and none finds rows of an
        // earlier one.
        assets::AssetList list;
        list.build(db, o, {}, s);
        const int rows = print ? int(list.rows().size()) : qMin(kScreenRows, int(list.rows().size()));
        std::size_t chars = 0;
        for (int i = 0; i < rows; ++i)
            chars += std::size_t(list.rowText(i).size());
        // The total row is asked for in both variants, on top of the 40 or all rows.
        chars += std::size_t(list.totalRowText().size());
        benchmark::DoNotOptimize(chars);
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(AssetList20000)->Arg(0)->Arg(1)->ArgNames({"allRows"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void SubLedgerDepreciation12Periods(benchmark::State& state) {
    Db& db = reportSet();
    assets::FAReportOptions o;
    o.startPeriod = 1;
    o.endPeriod = kPeriods;
    o.scope = int(state.range(0));
    for (auto _ : state) {
        // The build writes its rows to the scratch database under number 1 and the reader fetches
        // them by the same number. Rows of the run before, or of the other scope, have to go
        // first. The delete is part of the measured time.
        assets::DeleteFAReportRows(scratch(), 1);
        const auto r = assets::BuildAssetSubLedger(db, scratch(), 1, true, o);
        if (!r.error.isEmpty()) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        assets::SubLedgerReader reader(db, scratch(), 1);
        std::size_t chars = 0;
        // r.lines counts the whole ledger, but only the first 40 lines are read back. A line the
        // reader does not return is passed over and adds no characters.
        for (int i = 0; i < qMin(kScreenRows, r.lines); ++i)
            if (auto l = reader.line(i))
                chars += std::size_t(reader.rowText(*l, true, false, nullptr).size());
        benchmark::DoNotOptimize(chars);
        state.counters["lines"] = r.lines;
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(SubLedgerDepreciation12Periods)->Arg(1)->Arg(2)->ArgNames({"scope"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void PeriodTable(benchmark::State& state) {
    Db& db = reportSet();
    const int which = int(state.range(0));
    const bool print = state.range(1) != 0;
    assets::FATableSettings s;
    s.currentPeriod = kPeriods;
    s.currentYear = int(db.scalar("SELECT FCurrYear FROM GLPref")->toInt());
    // One set of options serves reports 0 and 2; report 1 gets its period as an argument instead.
    assets::FAReportOptions o;
    o.deprPeriod = kPeriods;
    o.byDept = true;
    o.listPeriod = kPeriods;
    for (auto _ : state) {
        std::unique_ptr<assets::FATableReport> t;
        if (which == 0)
            t = assets::BuildDepreciationTable(db, o, s);
        else if (which == 1)
            t = assets::BuildCategoryMovements(db, 2, kPeriods, s);
        else
            t = assets::BuildDueReminder(db, o, s);
        const int rows = print ? t->bodyRows() : qMin(kScreenRows, t->bodyRows());
        std::size_t chars = 0;
        for (int i = 0; i < rows; ++i)
            chars += std::size_t(t->bodyText(i, nullptr).size());
        benchmark::DoNotOptimize(chars);
        state.counters["rows"] = t->bodyRows();
    }
    state.counters["peak_MB"] = peakMegabytes();
}
// 0 depreciation table by department, 1 change statement, 2 due reminder.
BENCHMARK(PeriodTable)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"report", "allRows"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The report window opened through its chooser (report 0 the asset list,
// 3 the sub-ledger, 10 the depreciation table), then 打印预览: every page of
// the report built for the print and laid out.
void FAReportPrintedPages(benchmark::State& state) {
    // Called only to have the set filled and open: OpenFAReport below takes a report number and no
    // database.
    reportSet();
    // The report windows keep their rows in the scratch database, which the
    // program opens at its start.
    if (!db::TempDb()) {
        const QString folder = BenchHome::instance().filePath(QStringLiteral("scratch/"));
        // This return is still allowed, because neither the print host nor the launcher has been
        // replaced yet. Further down the code leaves the loop with break, so that both are put
        // back.
        if (!QDir().mkpath(folder) || !db::OpenScratchDatabase(folder)) {
            state.SkipWithError("the scratch database did not open");
            return;
        }
    }
    const int report = int(state.range(0));
    LayoutHost host;
    // The host is a local object. The previous one has to be installed again before this function
    // ends, or the program would keep a pointer to a dead host.
    LedgerPrintHost* previousHost = InstallLedgerPrintHost(&host);
    // The program's frame, active when a report is chosen: the chooser is
    // made with the active window as its parent, and a report window closed
    // under it would take it along in the middle of the next choice.
    QWidget frame;
    frame.resize(1200, 800);
    frame.show();
    std::vector<std::unique_ptr<QWidget>> opened;
    // Stands in for the program's launcher: it creates the window, lets the plan's filter accept
    // or refuse it, and keeps an accepted one in opened. Until then the window belongs to this
    // function, so a refused one is deleted here. It refers to the local opened and must not
    // outlive it.
    const common::WindowLauncher previousLauncher =
        common::InstallWindowLauncher([&opened](const common::LaunchPlan& plan) {
            QWidget* w = plan.create();
            if (!w)
                return common::LaunchOutcome::Failed;
            if (plan.filter && !plan.filter(w)) {
                delete w;
                return common::LaunchOutcome::Cancelled;
            }
            opened.emplace_back(w);
            w->resize(1200, 800);
            return common::LaunchOutcome::Opened;
        });
    double openMs = 0, printMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // 确定 in the chooser as soon as it shows.
        QTimer answer;
        answer.setInterval(5);
        // The chooser is modal, so OpenFAReport does not return until it is answered; the timer
        // still fires from the dialog's own event loop. Ticks with no dialog, or with another one
        // in front, do nothing. The wait for the tick counts in open_ms.
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<assets::dlgFARptFilter*>(QApplication::activeModalWidget()))
                d->btnOK->click();
        });
        answer.start();
        QApplication::setActiveWindow(&frame);
        assets::OpenFAReport(report);
        answer.stop();
        // The front window is taken as the one just opened. This relies on the window of the
        // previous run having been destroyed at the end of its loop.
        const auto windows = assets::OpenFAReportWindows();
        if (windows.empty()) {
            state.SkipWithError("the report window did not open");
            break;
        }
        openMs += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        windows.front()->Bar_Click(QStringLiteral("PrintPre"));
        printMs += double(t.nsecsElapsed()) / 1e6;
        // Closing the window and unloading the chooser make the next run open both from the
        // beginning. This comes after printMs is taken, so it shows in the benchmark's time but in
        // neither open_ms nor print_all_pages_ms.
        opened.clear();
        assets::FAReportLauncher::unloadFilter();
    }
    common::InstallWindowLauncher(previousLauncher);
    InstallLedgerPrintHost(previousHost);
    // At least 1, so the averages do not divide by zero when the loop stopped in its first run.
    const double n = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["open_ms"] = openMs / n;
    state.counters["print_all_pages_ms"] = printMs / n;
    state.counters["layout_pages_ms"] = host.layoutMs / n;
    state.counters["printed_pages"] = host.pages;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(FAReportPrintedPages)->Arg(0)->Arg(3)->Arg(10)->ArgNames({"report"})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace qb::bench
