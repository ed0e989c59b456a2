// The report window on the engine benchmark's report of 300 rows x 20
// columns (4,000 account formulas, stored once in a preset-chart set made by
// the program and marked as the balance sheet): opened by OpenCustomReport
// until its sheet is first painted, and saved by the window's save command.
// Run: QT_QPA_PLATFORM=offscreen build/bench/qb_bench --benchmark_filter=ReportWindow
// Targets: each under 300 ms.

#include "bench/bench_set.h"
#include "bench/report_sheet.h"

#include "common/commands/launch_plan.h"
#include "db/current_db.h"
#include "platform/spreadsheet/SheetView.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/frmReport.h"
#include "reports/report_admin.h"
#include "reports/report_commands.h"
#include "reports/report_storage.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace qb {
namespace {

void ensureApplication() {
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "qb_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);  // never destroyed (see the ledger bench)
}

// The set with the report stored as the balance sheet; the window shown
// as a plain window.
Db* prepare() {
    ensureApplication();
    bench::BenchHome& home = bench::BenchHome::instance();
    const QString file = home.filePath(QStringLiteral("report_window.AIS"));
    const bool made = QFile::exists(file);
    if (!made)
        home.createAndOpen(file);
    else
        home.logOnAndOpen(file);
    Db* db = db::CurrentDb();
    if (!made) {
        spreadsheet::Sheet s;
        bench::FillBenchReport(s);  // the engine benchmark's report
        if (!reports::SaveReport(*db, s, 1) || !reports::MarkReportType(*db, s.reportId(), 1))
            home.giveUp("report");
    }
    common::InstallWindowLauncher([](const common::LaunchPlan& plan) {
        QWidget* w = plan.create();
        w->resize(1000, 700);
        w->show();
        return common::LaunchOutcome::Opened;
    });
    return db;
}

void closeWindow() {
    if (reports::frmReport* w = reports::ReportWindow()) {
        w->SetModified(false);
        delete w;
    }
}

void BM_ReportWindowOpen(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        state.PauseTiming();
        closeWindow();
        state.ResumeTiming();
        reports::OpenCustomReport(1);
        reports::frmReport* w = reports::ReportWindow();
        if (!w || !w->reportShown()) {
            state.SkipWithError("not opened");
            return;
        }
        w->vxs()->viewport()->repaint();  // the first painted sheet
    }
    closeWindow();
}
BENCHMARK(BM_ReportWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ReportWindowSave(benchmark::State& state) {
    prepare();
    closeWindow();
    reports::OpenCustomReport(1);
    reports::frmReport* w = reports::ReportWindow();
    if (!w || !w->reportShown()) {
        state.SkipWithError("not opened");
        return;
    }
    for (auto _ : state) {
        w->SetModified(true);
        w->FileSave(false);
        if (w->IsReportModified()) {
            state.SkipWithError("not saved");
            return;
        }
    }
    closeWindow();
}
BENCHMARK(BM_ReportWindowSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace qb
