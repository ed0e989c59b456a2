// Payroll in bulk: 5,000 employees in payroll, 40 pay items (36 numeric,
// 2 text and the code and name), a 40-line method with nested conditions.
// The batch calculation of a period (one transaction per employee), the
// engine's share of it (the method run for every employee, nothing
// written), and the entry window's first row block.

#include "pay_staff.h"

#include "payroll/frmPayEntry.h"
#include "payroll/pay_calculation.h"
#include "payroll/pay_items.h"
#include "platform/entry_grid/entry_grid.h"

#include <benchmark/benchmark.h>

namespace qb::bench {
namespace {

constexpr int kEmployees = 5000;
constexpr int kNumeric = 36;

QString itemName(int i) {
    return QStringLiteral("项目%1").arg(i, 2, 10, QLatin1Char('0'));
}

// 40 lines: sums, products and conditions on the department and the
// category, one nested block.
QString method() {
    QStringList lines;
    lines << QStringLiteral("// 应发与扣款");
    for (int i = 20; i < 30; ++i)
        lines << QStringLiteral("%1 = %2 * 1.1 + %3").arg(itemName(i), itemName(i - 20), itemName(i - 10));
    lines << QStringLiteral("如果 部门代码 = \"01\" 且 %1 > 100 则").arg(itemName(0));
    lines << QStringLiteral("  如果 职员类别 是 \"管理人员\" 或 %1 >= 50 则").arg(itemName(1));
    for (int i = 30; i < 33; ++i)
        lines << QStringLiteral("    %1 = %2 + %3 / 2").arg(itemName(i), itemName(i - 10), itemName(i - 9));
    lines << QStringLiteral("  否则");
    for (int i = 30; i < 33; ++i)
        lines << QStringLiteral("    %1 = %2 - 1").arg(itemName(i), itemName(i - 10));
    lines << QStringLiteral("  如果完");
    lines << QStringLiteral("否则");
    for (int i = 30; i < 33; ++i)
        lines << QStringLiteral("  %1 = 0").arg(itemName(i));
    lines << QStringLiteral("如果完");
    for (int i = 33; i < kNumeric; ++i)
        lines << QStringLiteral("%1 = (%2 + %3 + %4) * 0.03").arg(itemName(i), itemName(20), itemName(21), itemName(22));
    while (lines.size() < 40)
        lines << QStringLiteral("%1 = %2 + %3").arg(itemName(35), itemName(34), itemName(33));
    return lines.join(QStringLiteral("\r\n"));
}

Db& payrollSet() {
    static Db* db = [] {
        BenchHome& home = BenchHome::instance();
        home.createAndOpen(home.filePath(QStringLiteral("payroll.AIS")));
        Db* d = db::CurrentDb();
        AddPayStaff(*d, kEmployees);
        payroll::PayItemsSave save;
        auto item = [&](const QString& name, payroll::PayItemKind kind) {
            payroll::PayItem i;
            i.name = name;
            i.kind = kind;
            i.empField = payroll::PresetField(name);
            save.list.push_back(i);
        };
        item(QStringLiteral("职员代码"), payroll::PayItemKind::EmployeeAttribute);
        item(QStringLiteral("职员姓名"), payroll::PayItemKind::EmployeeAttribute);
        for (int i = 0; i < kNumeric; ++i)
            item(itemName(i), payroll::PayItemKind::Numeric);
        item(QStringLiteral("备注"), payroll::PayItemKind::Text);
        item(QStringLiteral("银行"), payroll::PayItemKind::Text);
        save.listChanged = true;
        save.method = method();
        save.methodChanged = true;
        if (!payroll::SavePayItems(*d, save))
            home.giveUp("items");
        // The inputs: the first 20 numeric items of every employee.
        WriteTransaction tx(*d);
        auto q = d->prepare("INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData, FDataText) VALUES (1, 3, ?, ?, "
                            "?, '')");
        if (!q)
            home.giveUp("values");
        for (int e = 1; e <= kEmployees; ++e)
            for (int i = 0; i < 20; ++i) {
                q->reset();
                q->bindAll({QStringLiteral("E%1").arg(e, 5, 10, QLatin1Char('0')), save.list[size_t(i + 2)].id,
                            Money::units(100 + (e * 7 + i * 13) % 900)});
                if (!q->exec())
                    home.giveUp("value");
            }
        if (!tx.commit())
            home.giveUp("values commit");
        return d;
    }();
    return *db;
}

void BM_PayrollBatch(benchmark::State& state) {
    Db& db = payrollSet();
    for (auto _ : state) {
        payroll::PayEngine engine;
        auto out = payroll::CalculatePayroll(db, engine, 1);
        if (!out || out->stopped || out->calculated != kEmployees)
            state.SkipWithError("batch failed");
    }
    state.counters["employees"] = kEmployees;
}
BENCHMARK(BM_PayrollBatch)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same batch inside one outer transaction (each employee's becomes a
// savepoint): the difference to BM_PayrollBatch is the share of the 5,000
// commits.
void BM_PayrollBatchOneCommit(benchmark::State& state) {
    Db& db = payrollSet();
    for (auto _ : state) {
        WriteTransaction tx(db);
        payroll::PayEngine engine;
        auto out = payroll::CalculatePayroll(db, engine, 1);
        if (!out || out->stopped || out->calculated != kEmployees || !tx.commit())
            state.SkipWithError("batch failed");
    }
}
BENCHMARK(BM_PayrollBatchOneCommit)->Unit(benchmark::kMillisecond)->Iterations(2);

// The engine alone: the method run for every employee with its values set,
// as the batch sets them.
void BM_PayrollEngineShare(benchmark::State& state) {
    Db& db = payrollSet();
    payroll::PayEngine engine;
    auto numeric = payroll::PreparePayEngine(db, engine);
    if (!numeric)
        return state.SkipWithError("prepare");
    engine.SetEvaluating(true);
    const int dept = engine.IndexOf(QStringLiteral("部门代码"));
    for (auto _ : state) {
        for (int e = 1; e <= kEmployees; ++e) {
            engine.SetValue(dept, formula::FValue::str(e % 2 ? QStringLiteral("01") : QStringLiteral("02")));
            for (int i = 0; i < int(numeric->size()); ++i)
                engine.SetValue(i, formula::FValue::num(i < 20 ? 100 + (e * 7 + i * 13) % 900 : 0));
            if (!engine.Run())
                return state.SkipWithError("run");
            for (int i = 0; i < int(numeric->size()); ++i)
                benchmark::DoNotOptimize(engine.Number(i));
        }
    }
}
BENCHMARK(BM_PayrollEngineShare)->Unit(benchmark::kMillisecond);

// The entry window built for the period, then its first block of rows.
void BM_PayEntryFirstBlock(benchmark::State& state) {
    Db& db = payrollSet();
    for (auto _ : state) {
        state.PauseTiming();
        auto* w = new payroll::frmPayEntry(db, 1, -1);
        if (!w->load())
            return state.SkipWithError("load");
        w->grid().reloadRows();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w->grid().text(1, 3));
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PayEntryFirstBlock)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the window: refresh, work table, method check, rows listed.
void BM_PayEntryOpen(benchmark::State& state) {
    Db& db = payrollSet();
    for (auto _ : state) {
        auto* w = new payroll::frmPayEntry(db, 1, -1);
        if (!w->load())
            return state.SkipWithError("load");
        benchmark::DoNotOptimize(w->grid().text(1, 3));
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PayEntryOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qb::bench
