// The report window on the engine benchmark's report of 300 rows x 20
// columns (4,000 account formulas, stored once in a preset-chart set made by
// the program and marked as the balance sheet): opened by OpenCustomReport
// until its sheet is first painted, and saved by the window's save command.
// Run: QT_QPA_PLATFORM=offscreen build/bench/qb_bench --benchmark_filter=ReportWindow
// Targets: each under 300 ms.

#include "bench/bench_set.h"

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

// The 300 x 20 report of the engine benchmark.
void fill(spreadsheet::Sheet& s) {
    s.setCalcMode(2);
    s.setRowCount(300);
    s.setColCount(20);
    s.setHeaderRowCount(2);
    s.setSpreadName(QStringLiteral("基准报表"));
    const char* types[] = {"", ".JF", ".DF", ".C", ".SY@-1", "$USD.TY", ".JL@(0,3)"};
    int made = 0;
    for (int c = 1; c <= 20; ++c) {
        s.setCellFormula(1, c, QStringLiteral("项目%1").arg(c));
        s.setCellFormula(2, c, QStringLiteral("金额"));
    }
    for (int r = 3; r <= 300; ++r) {
        for (int c = 1; c <= 14 && made < 4000; ++c, ++made) {
            s.setCellFormula(r, c, QStringLiteral("=<%1%2>%3")
                                       .arg(1001 + (made % 900))
                                       .arg(made % 3 == 0 ? QStringLiteral("|客户|001:009") : QString())
                                       .arg(QLatin1String(types[made % 7])));
            s.setCellFormat(r, c, QStringLiteral("#,##0.00;-#,##0.00; "));
        }
        s.setCellFormula(r, 15, QStringLiteral("=SUM(A%1:N%1)").arg(r));
        s.setCellFormula(r, 16, QStringLiteral("=O%1*2-A%1/3").arg(r));
        s.setCellFormula(r, 17, QStringLiteral("=MAX(A%1:N%1)-MIN(A%1:N%1)").arg(r));
        s.setCellFormula(r, 18, r > 3 ? QStringLiteral("=R%1+O%2").arg(r - 1).arg(r) : QStringLiteral("=O3"));
        s.setCellName(r, 19, QStringLiteral("%1(0,0)").arg(100 + r));
        s.setCellFormula(r, 19, QStringLiteral("=P%1").arg(r));
    }
    s.mergeCells(1, 1, 1, 4);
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
        fill(s);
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
