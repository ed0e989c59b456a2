// The spreadsheet engine and report storage on a report of 300 rows x 20
// columns holding 4,000 account formulas (and sums over them), answered by
// an instant fake handler: a full recalculation, the image written and
// read, and SaveReport into a preset-chart set made by the program; and
// the first opening of such a set, which converts its balance sheet.
// Also 200 cross-check relations checked on that report, and the report
// exported to XLSX.
// Run: build/bench/qb_bench --benchmark_filter='Report|PresetChart'
// Targets: recalculation < 100 ms, image save and load < 50 ms each,
// SaveReport < 300 ms, the relations and the export < 300 ms each.

#include "bench/bench_set.h"
#include "bench/report_sheet.h"

#include "db/upgrade/auto_upgrade.h"
#include "platform/spreadsheet/sheet.h"
#include "common/export/export_protocol.h"
#include "reports/report_check.h"
#include "reports/report_export.h"
#include "reports/report_storage.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace qb {
namespace {

class InstantHandler : public spreadsheet::SheetRequestHandler {
public:
    void sheetReference(spreadsheet::Sheet&, spreadsheet::SheetRefRequest&) override {}
    void accountData(spreadsheet::Sheet&, spreadsheet::AcctDataRequest& r) override {
        r.Value = double(r.AcctSpec.size() * 1000 + r.ValueType) + 0.25;
    }
    void periodDate(spreadsheet::Sheet&, spreadsheet::PeriodDateRequest& r) override { r.Result = 1; }
    void function(spreadsheet::Sheet&, spreadsheet::FunctionRequest& r) override {
        r.NumberResult = 1;
        r.answered = true;
    }
};

InstantHandler& handler() {
    static InstantHandler h;
    return h;
}

// The benchmarks' report, answered by the instant handler, with a header.
void fill(spreadsheet::Sheet& s) {
    s.setRequestHandler(&handler());
    bench::FillBenchReport(s);
    s.setHeaderFooterText(1, QStringLiteral("|&[报表]|"));
}

void BM_ReportRecalculation(benchmark::State& state) {
    spreadsheet::Sheet s;
    fill(s);
    for (auto _ : state)
        s.recalculate();
    state.counters["cells"] = 300 * 20;
}
BENCHMARK(BM_ReportRecalculation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportImageSave(benchmark::State& state) {
    spreadsheet::Sheet s;
    fill(s);
    s.recalculate();
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = s.image().size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ReportImageSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportImageLoad(benchmark::State& state) {
    spreadsheet::Sheet s;
    fill(s);
    s.recalculate();
    const QByteArray image = s.image();
    spreadsheet::Sheet loaded;
    for (auto _ : state)
        if (!loaded.loadImage(image))
            state.SkipWithError("not loaded");
}
BENCHMARK(BM_ReportImageLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportSave(benchmark::State& state) {
    bench::BenchHome& home = bench::BenchHome::instance();
    const QString file = home.filePath(QStringLiteral("report_save.AIS"));
    if (!QFile::exists(file))
        home.createAndOpen(file);
    else
        home.logOnAndOpen(file);
    Db* db = db::CurrentDb();
    spreadsheet::Sheet s;
    fill(s);
    s.recalculate();
    for (auto _ : state) {
        if (auto r = reports::SaveReport(*db, s, 1); !r)
            state.SkipWithError(r.error().text.toStdString().c_str());
    }
}
BENCHMARK(BM_ReportSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// 200 cross-check relations over the report (row sums against the sum
// column, running totals, a failing one every tenth), checked on the sheet.
// Target: < 300 ms.
void BM_ReportRelationCheck(benchmark::State& state) {
    spreadsheet::Sheet s;
    fill(s);
    s.recalculate();
    std::vector<reports::RptRelation> base;
    for (int i = 0; i < 200; ++i) {
        const int r = 3 + i % 298;
        reports::RptRelation rel;
        rel.name = QStringLiteral("关系%1").arg(i + 1);
        rel.exp1 = i % 2 == 0 ? QStringLiteral("SUM(A%1:N%1)").arg(r) : QStringLiteral("R%1-R%2+O%1").arg(r).arg(r - 1);
        rel.relation = i % 10 == 9 ? QStringLiteral(">") : QStringLiteral("=");
        rel.exp2 = i % 2 == 0 ? QStringLiteral("O%1").arg(r) : QStringLiteral("O%1*2").arg(r);
        rel.msg = QStringLiteral("不平");
        base.push_back(rel);
    }
    qsizetype messages = 0;
    for (auto _ : state) {
        std::vector<reports::RptRelation> rows = base;
        messages = reports::CheckRelations(s, rows).size();
    }
    state.counters["messages"] = double(messages);
}
BENCHMARK(BM_ReportRelationCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

// The report exported to an XLSX workbook, five columns numeric.
// Target: < 300 ms.
void BM_ReportExportXlsx(benchmark::State& state) {
    bench::BenchHome& home = bench::BenchHome::instance();
    const QString file = home.filePath(QStringLiteral("report_export.xlsx"));
    spreadsheet::Sheet s;
    fill(s);
    s.recalculate();
    auto numeric = reports::ParseNumericColumns(QStringLiteral("A,B,O,P,Q"));
    for (auto _ : state) {
        common::ExpData exp;
        reports::DescribeReportExport(s, exp, *numeric);
        exp.LoadData = [&](std::int32_t n, common::ColData& row) { reports::LoadReportExportRow(s, exp, n, row); };
        if (auto r = exp.RunExportTo(file, common::ExportFormat::Xlsx, QStringLiteral("报表")); !r)
            state.SkipWithError(r.error().text.toStdString().c_str());
    }
    state.counters["bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(BM_ReportExportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first opening of a preset-chart set made by the program: the whole
// upgrade, the conversion of its balance sheet among it.  Each iteration
// opens a fresh copy of the never-opened set.
void BM_PresetChartSetFirstOpening(benchmark::State& state) {
    bench::BenchHome& home = bench::BenchHome::instance();
    const QString made = home.filePath(QStringLiteral("preset_made.AIS"));
    const QString copy = home.filePath(QStringLiteral("preset_first.AIS"));
    if (!QFile::exists(made)) {
        admin::VerifiedUser manager;
        if (!admin::ReadVerifiedUser(*admin::ManagerDb(), QStringLiteral("Manager"), &manager))
            home.giveUp("manager user");
        admin::ApplyVerifiedUser(manager);
        admin::NewAccountSetPlan plan;
        plan.company = QStringLiteral("基准公司");
        plan.presetChart = -1;
        plan.baseCyID = "RMB";
        plan.baseCyName = QStringLiteral("人民币");
        plan.codeLevels = 3;
        plan.levelLengths = {4, 2, 2};
        plan.startYear = 2026;
        plan.startPeriod = 1;
        if (!admin::CreateAccountSet(made, plan, false))
            home.giveUp("create");
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(made, copy);
        state.ResumeTiming();
        if (db::UpgradeAccountSetIfNeeded(copy) != db::UpgradeOutcome::Upgraded) {
            state.SkipWithError("the upgrade did not complete");
            return;
        }
    }
}
BENCHMARK(BM_PresetChartSetFirstOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace qb
