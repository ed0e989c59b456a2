// Payroll reports in bulk: 5,000 employees in payroll over two departments,
// 40 pay items (the code, name and department and 37 numeric items), the
// first 20 numeric items filled in each of 12 periods.  The pay sheet of a
// period with a page per department and a summarising sorter, the summary
// by department, and the statistics of the 12 periods.

#include "pay_staff.h"

#include "payroll/pay_items.h"
#include "payroll/reports/pay_sheet.h"
#include "payroll/reports/pay_sorters.h"
#include "payroll/reports/pay_statistics.h"
#include "payroll/reports/pay_summary.h"

#include <benchmark/benchmark.h>

namespace qb::bench {
namespace {

constexpr int kEmployees = 5000;
constexpr int kNumeric = 37;
constexpr int kPeriods = 12;

QString itemName(int i) {
    return QStringLiteral("项目%1").arg(i, 2, 10, QLatin1Char('0'));
}

struct ReportSet {
    Db* db = nullptr;
    int sorter = -1;
};

ReportSet& reportSet() {
    static ReportSet set = [] {
        ReportSet s;
        BenchHome& home = BenchHome::instance();
        home.createAndOpen(home.filePath(QStringLiteral("payreports.AIS")));
        Db* d = db::CurrentDb();
        s.db = d;
        AddPayStaff(*d, kEmployees);
        payroll::PayItemsSave save;
        for (const char* n : {"职员代码", "职员姓名", "部门"}) {
            payroll::PayItem i;
            i.name = QString::fromUtf8(n);
            i.empField = payroll::PresetField(i.name);
            i.kind = payroll::PayItemKind::EmployeeAttribute;
            save.list.push_back(i);
        }
        for (int i = 0; i < kNumeric; ++i) {
            payroll::PayItem item;
            item.name = itemName(i);
            save.list.push_back(item);
        }
        save.listChanged = true;
        if (!payroll::SavePayItems(*d, save))
            home.giveUp("items");
        WriteTransaction tx(*d);
        auto q = d->prepare("INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData, FDataText) VALUES (?, 3, ?, ?, "
                            "?, '')");
        if (!q)
            home.giveUp("values");
        for (int p = 1; p <= kPeriods; ++p)
            for (int e = 1; e <= kEmployees; ++e)
                for (int i = 0; i < 20; ++i) {
                    q->reset();
                    q->bindAll({p, QStringLiteral("E%1").arg(e, 5, 10, QLatin1Char('0')), save.list[size_t(i + 3)].id,
                                Money::units(100 + (e * 7 + i * 13 + p) % 900)});
                    if (!q->exec())
                        home.giveUp("value");
                }
        // Every item shown by the pay sheet (2), summary (3) and statistics.
        if (!d->exec("INSERT INTO PAFilter (FFilterID, FFilterName, fType) VALUES (4, '工资统计表', 4)") ||
            !d->exec("INSERT INTO PAFilterItem SELECT f.FFilterID, i.FItemID FROM PAFilter f, PAItem i WHERE "
                     "f.FFilterID IN (2, 3, 4)"))
            home.giveUp("definitions");
        if (!tx.commit())
            home.giveUp("values commit");
        payroll::PaySorter sorter;
        sorter.name = QStringLiteral("按部门");
        sorter.summary = true;
        sorter.keys[0] = {save.list[2].id, true};
        sorter.keys[1] = {save.list[3].id, false};
        auto id = payroll::SavePaySorter(*d, sorter, -1);
        if (!id)
            home.giveUp("sorter");
        s.sorter = *id;
        // The first build writes the period's placeholder rows.
        payroll::PaySheet warm;
        (void)warm.build(*d, {2, 1, s.sorter, true});
        return s;
    }();
    return set;
}

void BM_PaySheet(benchmark::State& state) {
    ReportSet& set = reportSet();
    for (auto _ : state) {
        payroll::PaySheet sheet;
        if (!sheet.build(*set.db, {2, 1, set.sorter, true}) || sheet.records() != kEmployees)
            return state.SkipWithError("pay sheet");
        // Every row's cells, as printing asks for them.
        for (int r = 1; r <= sheet.bodyRows(); ++r)
            benchmark::DoNotOptimize(sheet.cells(r));
    }
    state.counters["rows"] = kEmployees;
}
BENCHMARK(BM_PaySheet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaySummary(benchmark::State& state) {
    ReportSet& set = reportSet();
    for (auto _ : state) {
        payroll::PaySummary summary;
        if (!summary.build(*set.db, {3, 1, true}))
            return state.SkipWithError("summary");
        benchmark::DoNotOptimize(summary.rows().size());
    }
}
BENCHMARK(BM_PaySummary)->Unit(benchmark::kMillisecond)->Iterations(3);

// The statistics of definition 4 over all periods by `kind`, built over and
// over; `complete` says whether a build gave all it should.
void RunStatistics(benchmark::State& state, int kind, bool (*complete)(const payroll::PayStatistics&),
                   const char* what) {
    ReportSet& set = reportSet();
    for (auto _ : state) {
        payroll::PayStatistics stats;
        payroll::PayStatisticsOptions o;
        o.definition = 4;
        o.kind = kind;
        o.from = 1;
        o.to = kPeriods;
        if (!stats.build(*set.db, o) || !complete(stats))
            return state.SkipWithError(what);
    }
}

void BM_PayStatistics12Periods(benchmark::State& state) {
    RunStatistics(
        state, 1, [](const payroll::PayStatistics& s) { return s.periods().size() == size_t(kPeriods); },
        "statistics");
}
BENCHMARK(BM_PayStatistics12Periods)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PayStatisticsByEmployee(benchmark::State& state) {
    RunStatistics(
        state, 3, [](const payroll::PayStatistics& s) { return s.pages().size() == size_t(kEmployees); },
        "statistics by employee");
}
BENCHMARK(BM_PayStatisticsByEmployee)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace qb::bench
