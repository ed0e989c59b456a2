// The pay-cost distribution voucher in bulk: 5,000 employees in 50
// categories, 4 pay items, 200 mapping rows (half of the expense accounts
// kept by department, 10 departments).  One run per iteration makes one
// voucher (the rerun question answered with its default, Yes).  The bank
// salary window over the same employees (every one with a bank account).

#include "bench_set.h"

#include "basedata/code_lists.h"
#include "basedata/item_maintenance.h"
#include "payroll/bank/frmPayBank.h"
#include "payroll/distribution/pay_distribution.h"
#include "payroll/pay_items.h"
#include "payroll/pay_worktables.h"

#include <benchmark/benchmark.h>

namespace qb::bench {
namespace {

// The sizes hang together. Employees go round the categories and departments by remainder, giving
// 5000 / 50 = 100 employees a category and 5000 / 10 = 500 a department. Changing one of these
// shifts the load of all three benchmarks, as they share one set.
constexpr int kEmployees = 5000;
constexpr int kCategories = 50;
constexpr int kItems = 4;
constexpr int kDepartments = 10;

// What the benchmarks share. The map stays in memory because the voucher run takes it as an
// argument, while the sums and the bank window get only the database.
struct DistributionSet {
    Db* db = nullptr;
    payroll::DistributionMap map;
};

// Makes the set on the first call and hands the same one to later callers, so whichever benchmark
// runs first pays for it, before its timed loop starts. The object is never deleted, which keeps
// the reference valid to the end of the process. The order inside matters: departments and
// categories before the employees that name them, pay items before the values and the map, which
// need their ids.
DistributionSet& distributionSet() {
    static DistributionSet* set = [] {
        BenchHome& home = BenchHome::instance();
        home.createAndOpen(home.filePath(QStringLiteral("distribution.AIS")));
        auto* s = new DistributionSet;
        Db* d = db::CurrentDb();
        s->db = d;
        for (int i = 1; i <= kDepartments; ++i) {
            basedata::ItemRecord r;
            r.classId = 2;
            r.code = QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0'));
            r.name = QStringLiteral("部门") + r.code;
            if (!basedata::AddItem(*d, r))
                home.giveUp("department");
        }
        std::vector<int> groups;
        for (int c = 1; c <= kCategories; ++c) {
            auto g = basedata::AddCodeListRow(*d, basedata::CodeList::EmpGroup, QStringLiteral("类别%1").arg(c));
            // The lines after such checks dereference the result, so they rely on giveUp() not
            // returning.
            if (!g)
                home.giveUp("category");
            groups.push_back(*g);
        }
        for (int e = 1; e <= kEmployees; ++e) {
            basedata::ItemRecord r;
            r.classId = 3;
            r.code = QStringLiteral("E%1").arg(e, 5, 10, QLatin1Char('0'));
            r.name = QStringLiteral("职员%1").arg(e);
            // Both remainders come from e, and 10 divides 50, so a category never spans two
            // departments. Employee 7 gets groups[7] (类别8) and D08, and so does employee 57.
            // Employee 50 wraps round to groups[0] and D01.
            r.employee.group = groups[size_t(e % kCategories)];
            r.employee.dept = QStringLiteral("D%1").arg(e % kDepartments + 1, 2, 10, QLatin1Char('0'));
            r.employee.bankAccount = QStringLiteral("62220202%1").arg(e, 8, 10, QLatin1Char('0'));
            if (!basedata::AddItem(*d, r))
                home.giveUp("employee");
        }
        payroll::PayItemsSave save;
        // These three attributes take places 0 to 2 of the list, which is why the numeric items
        // are found from place 3 on when the values are written. The bank layout below looks two
        // of them up by these names.
        for (const char* name : {"职员代码", "职员姓名", "银行账号"}) {
            payroll::PayItem i;
            i.name = QString::fromUtf8(name);
            i.kind = payroll::PayItemKind::EmployeeAttribute;
            i.empField = payroll::PresetField(i.name);
            save.list.push_back(i);
        }
        for (int k = 0; k < kItems; ++k) {
            payroll::PayItem i;
            i.name = QStringLiteral("项目%1").arg(k);
            i.kind = payroll::PayItemKind::Numeric;
            save.list.push_back(i);
        }
        save.listChanged = true;
        if (!payroll::SavePayItems(*d, save))
            home.giveUp("items");
        {
            // The accounts and all 20,000 values go in under one transaction, which spares a
            // commit per row. The block ends it before the map is loaded.
            WriteTransaction tx(*d);
            for (const char* sql : {"INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, "
                                    "FDepartment) VALUES ('9901', '工资费用', 1, 1, 'D', NULL, 0)",
                                    "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, "
                                    "FDepartment) VALUES ('9902', '部门工资费用', 1, 1, 'D', 2, 1)",
                                    "INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, "
                                    "FDepartment) VALUES ('9903', '应付工资', 1, 1, 'C', NULL, 0)"})
                if (!d->exec(QString::fromUtf8(sql)))
                    home.giveUp("accounts");
            // Period 1 is the one the benchmarks ask for, and class 3 is the classId the employees
            // were added with.
            auto q = d->prepare("INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData, FDataText) VALUES (1, 3, ?, ?, "
                                "?, '')");
            if (!q)
                home.giveUp("values");
            for (int e = 1; e <= kEmployees; ++e)
                for (int k = 0; k < kItems; ++k) {
                    q->reset();
                    // The item ids are read from save.list, so this has to come after
                    // SavePayItems(). Amounts run from 100 to 999 and are never zero: employee 1
                    // has 107 for item 0 and 120 for item 1.
                    q->bindAll({QStringLiteral("E%1").arg(e, 5, 10, QLatin1Char('0')), save.list[size_t(k + 3)].id,
                                Money::units(100 + (e * 7 + k * 13) % 900)});
                    if (!q->exec())
                        home.giveUp("value");
                }
            if (!tx.commit())
                home.giveUp("values commit");
        }
        if (!s->map.load(*d))
            home.giveUp("map");
        int n = 0;
        for (const auto& c : s->map.categories())
            for (const auto& i : s->map.items()) {
                payroll::DistributionCell cell;
                // The counter runs on across categories, so odd cells go to 9901 and even ones to
                // 9902. Only 9902 is kept by department, hence the class and object set just for
                // it.
                cell.debitAcct = ++n % 2 ? QStringLiteral("9901") : QStringLiteral("9902");
                if (cell.debitAcct == QStringLiteral("9902")) {
                    cell.debitCls = 2;
                    cell.debitObj = QStringLiteral("D01");
                }
                cell.creditAcct = QStringLiteral("9903");
                s->map.setCell(c.id, i.id, cell);
            }
        if (!s->map.save(*d))
            home.giveUp("map save");
        // The layout holds an item's id as text for attribute and amount columns, and the literal
        // text itself for a constant one such as C001.
        auto id = [&](const QString& name) {
            return QString::number(d->scalar("SELECT FItemID FROM PAItem WHERE FItemName = ?", {name})->toInt());
        };
        if (!payroll::SaveBankLayout(*d, {{QStringLiteral("单位"), payroll::BankColumnKind::Constant, 6, 0, QStringLiteral("C001")},
                                          {QStringLiteral("账号"), payroll::BankColumnKind::Attribute, 19, 0, id(QStringLiteral("银行账号"))},
                                          {QStringLiteral("姓名"), payroll::BankColumnKind::Attribute, 8, 0, id(QStringLiteral("职员姓名"))},
                                          {QStringLiteral("金额"), payroll::BankColumnKind::Amount, 6, 2, id(QStringLiteral("项目0"))}}))
            home.giveUp("bank layout");
        return s;
    }();
    return *set;
}

void BM_DistributionSums(benchmark::State& state) {
    DistributionSet& s = distributionSet();
    for (auto _ : state) {
        // No map is passed in, so the mapping can reach the sums only through the save made in
        // distributionSet(). An empty result counts as a failure, since timing it would say
        // nothing.
        auto lines = payroll::SumDistributionLines(*s.db, 1);
        if (!lines || lines->empty())
            return state.SkipWithError("sums");
        benchmark::DoNotOptimize(lines->size());
    }
}
BENCHMARK(BM_DistributionSums)->Unit(benchmark::kMillisecond);

// The whole run of 完成: the map saved, the sums, the voucher written and
// committed.  Peak memory before and after the runs.
void BM_DistributionVoucher(benchmark::State& state) {
    DistributionSet& s = distributionSet();
    const QDate date = payroll::PayPeriodEnd(*s.db, 1);
    // Read once the set exists, so the peak of making it is already included and a higher figure
    // afterwards comes from the voucher runs.
    const double before = peakMegabytes();
    for (auto _ : state) {
        const auto o = payroll::MakeDistributionVoucher(*s.db, s.map, {date, QString(), QStringLiteral("结转工资费用")});
        if (o.end != payroll::DistributionEnd::Made)
            return state.SkipWithError("voucher");
    }
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB_after"] = peakMegabytes();
    state.counters["mapping_rows"] = kCategories * kItems;
}
// The fixed count also fixes how many vouchers the runs add to the shared set.
BENCHMARK(BM_DistributionVoucher)->Unit(benchmark::kMillisecond)->Iterations(10);

// The bank salary window built for the period, to the texts of its first
// screen (40 rows).
void BM_BankFileFirstScreen(benchmark::State& state) {
    DistributionSet& s = distributionSet();
    for (auto _ : state) {
        auto* w = new payroll::frmPayBank(*s.db, 1);
        w->LoadBankFile();
        QColor back;
        for (int r = 1; r <= 41; ++r)
            benchmark::DoNotOptimize(w->ProvideBankRow(r, &back));
        // The row count check and the window's destruction are kept out of the measured time,
        // which covers construction, loading and the first texts.
        state.PauseTiming();
        if (w->rows().rows.size() != std::size_t(kEmployees))
            state.SkipWithError("rows");
        delete w;
        state.ResumeTiming();
    }
    state.counters["rows"] = kEmployees;
}
BENCHMARK(BM_BankFileFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qb::bench
