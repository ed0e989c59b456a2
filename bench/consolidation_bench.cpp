// The consolidation data file on a copy of the balance set (balance_set.h:
// 1,110 accounts in three levels, periods 1 to 11 posted): ten custom reports
// of 50 named cells each (500 report items), every named cell an account
// formula or a sum over them, a template of 500 items and 50 relations
// received, 20 customers of group companies.
//
//   build/bench/qb_bench --benchmark_filter=Consolidation
//
// Reported: the data file of all ten reports for period 11, the reports
// loaded and calculated anew each time as the export window does (target:
// under 5 s); the relation check of the 50 relations alone.

#include "balance_set.h"

#include "exchange/consolidation/cs_data_file.h"
#include "exchange/consolidation/cs_report_values.h"
#include "exchange/consolidation/cs_template.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/report_storage.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

using namespace qb;

constexpr int kReports = 10;
constexpr int kCellsPerReport = 50;

QString itemCode(int i) {
    return QStringLiteral("I%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Detail accounts 60aabbcc of the balance set.
QString detail(int i) {
    i %= 1000;
    return QStringLiteral("%1%2%3").arg(6000 + i / 100).arg(i / 10 % 10, 2, 10, QLatin1Char('0'))
        .arg(i % 10, 2, 10, QLatin1Char('0'));
}

bool WriteTemplate(const QString& path) {
    QFile::remove(path);
    Db::Options create;
    create.mode = Db::Mode::Create;
    auto t = Db::open(path, create);
    if (!t)
        return false;
    Db& db = **t;
    bool ok = db.execScript(QStringLiteral(
                  "CREATE TABLE MMCompany (FCompanyID TEXT(10), FCompanyName TEXT(40), FMother YESNO);"
                  "CREATE TABLE MMRptGroup (FRptGroupID INTEGER, FRptGroupName TEXT(40));"
                  "CREATE TABLE MMRptItem (FItemID TEXT(10), FItemName TEXT(40), FRptGroupID INTEGER);"
                  "CREATE TABLE MMRelation (FLExpress TEXT(255), FRExpress TEXT(255));"
                  "CREATE TABLE MMRptSampleCells (x); CREATE TABLE MMRptSampleCols (x);"
                  "CREATE TABLE MMRptSampleRows (x); CREATE TABLE MMRptSampleText (x);"
                  "INSERT INTO MMCompany VALUES ('01', 'P', -1), ('02', 'A', 0), ('03', 'B', 0), ('04', 'C', 0);"))
                  .ok();
    WriteTransaction tx(db);
    for (int r = 0; ok && r < kReports; ++r)
        ok = db.exec(QStringLiteral("INSERT INTO MMRptGroup VALUES (?, ?)"), {r + 1, QStringLiteral("报表%1").arg(r)}).ok();
    for (int i = 0; ok && i < kReports * kCellsPerReport; ++i)
        ok = db.exec(QStringLiteral("INSERT INTO MMRptItem VALUES (?, ?, ?)"),
                     {itemCode(i), QStringLiteral("项目%1").arg(i), i / kCellsPerReport + 1})
                 .ok();
    // Each relation: a row's sum cell against its parts, and a range.
    for (int k = 0; ok && k < 50; ++k) {
        const int base = (k % kReports) * kCellsPerReport + (k / kReports) * 5;
        ok = db.exec(QStringLiteral("INSERT INTO MMRelation VALUES (?, ?)"),
                     {QStringLiteral("<%1>:<%2>").arg(itemCode(base), itemCode(base + 3)),
                      QStringLiteral("<%1>").arg(itemCode(base + 4))})
                 .ok();
    }
    return ok && tx.commit().ok();
}

// Ten reports: in each, 40 cells of account formulas (of the period, the
// year to date, the closing balance) and 10 sums of four of them.
bool StoreReports(Db& db) {
    for (int r = 0; r < kReports; ++r) {
        spreadsheet::Sheet s;
        s.setCalcMode(2);
        s.setRowCount(kCellsPerReport / 5 + 2);
        s.setColCount(6);
        s.setSpreadName(QStringLiteral("合并报表%1").arg(r));
        const char* types[] = {".JF", ".DF", "", ".JL"};
        for (int row = 1; row <= kCellsPerReport / 5; ++row) {
            for (int col = 1; col <= 5; ++col) {
                const int item = r * kCellsPerReport + (row - 1) * 5 + col - 1;
                if (col < 5)
                    s.setCellFormula(row, col, QStringLiteral("=<%1>%2").arg(detail(item * 7)).arg(QLatin1String(types[item % 4])));
                else
                    s.setCellFormula(row, col, QStringLiteral("=A%1+B%1+C%1+D%1").arg(row));
                s.setCellName(row, col, itemCode(item) + (item % 4 == 3 ? QStringLiteral(".L") : QString()));
            }
        }
        if (!reports::SaveReport(db, s, 11))
            return false;
    }
    return true;
}

Db* OpenConsolidationSet() {
    static bool made = false;
    static bool ok = false;
    if (!bench::BalanceSet::instance().ok())
        return nullptr;
    const QString file = bench::BenchHome::instance().filePath(QStringLiteral("consolidation.AIS"));
    if (!made) {
        made = true;
        QFile::remove(file);
        QFile::copy(bench::BalanceSet::file(), file);
        bench::BigSet::instance().logOnAndOpen(file);
        Db& db = *db::CurrentDb();
        const QString tpl = bench::BenchHome::instance().filePath(QStringLiteral("group.MSS"));
        ok = WriteTemplate(tpl) && exchange::ReceiveCsTemplate(db, tpl, QStringLiteral("02"), 12).ok() &&
             StoreReports(db) &&
             db.exec(QStringLiteral("UPDATE GLObj SET FCompanyID = CASE FObjID % 3 WHEN 0 THEN '03' "
                                    "WHEN 1 THEN '04' ELSE '01' END WHERE FClsID = 1 AND rowid IN "
                                    "(SELECT rowid FROM GLObj WHERE FClsID = 1 LIMIT 20)"))
                 .ok();
        if (!ok)
            std::fprintf(stderr, "consolidation set: %s\n", qPrintable(CurrentError().text));
        return ok ? &db : nullptr;
    }
    if (ok)
        bench::BigSet::instance().logOnAndOpen(file);
    return ok ? db::CurrentDb() : nullptr;
}

void BM_ConsolidationDataFile(benchmark::State& state) {
    Db* db = OpenConsolidationSet();
    if (!db) {
        state.SkipWithError("the set could not be made");
        return;
    }
    exchange::CsExportChoice choice;
    auto ids = db->prepare(QStringLiteral("SELECT FRptID FROM GLRpt WHERE FRptName LIKE '合并报表%' ORDER BY FRptName"));
    (void)ids->forEach([&] { choice.reportIds.push_back(int(ids->getInt(0))); });
    choice.special = {QStringLiteral("1122"), {}, {}, {}, QStringLiteral("2202")};
    const QString file = bench::BenchHome::instance().filePath(QStringLiteral("bench.PSS"));
    for (auto _ : state) {
        exchange::CsReportValues values(*db);
        values.setPeriod(11);
        if (auto r = exchange::WriteCsData(*db, values, choice, file); !r)
            state.SkipWithError(r.error().text.toStdString().c_str());
    }
    state.counters["reports"] = double(choice.reportIds.size());
}
BENCHMARK(BM_ConsolidationDataFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ConsolidationRelationCheck(benchmark::State& state) {
    Db* db = OpenConsolidationSet();
    if (!db) {
        state.SkipWithError("the set could not be made");
        return;
    }
    for (auto _ : state) {
        exchange::CsReportValues values(*db);
        values.setPeriod(11);
        benchmark::DoNotOptimize(exchange::CheckReportRelations(*db, values));
    }
}
BENCHMARK(BM_ConsolidationRelationCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
