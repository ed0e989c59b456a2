// Bank reconciliation on one bank account of 50,000 bank journal rows and
// 50,000 statement lines over the year (the lines are the bank's side of the
// same movements, so every journal row has its line):
//   - BankAutoMatch: the lists loaded and the automatic match (every row
//     pairs); the pairs stay provisional and are dropped after each run;
//   - BankStatementFirstScreen: the statement window's rebuild (the balance
//     pass over the year's lines, then the ids of the lines listed) and the
//     first 40 lines read for the screen;
//   - BankBalanceStatement: the balance-adjustment statement at the year's
//     end with every row outstanding, written to the scratch database.
// Rows are generated straight into TRBankJnl and TRBankChkNote as the entry
// dialogs store them.  Counter "peak_mb_growth" is the peak memory growth
// over the timed runs.
//
// Run: build/bench/qb_bench --benchmark_filter='Bank(AutoMatch|StatementFirstScreen|BalanceStatement)'

#include "bench/bench_set.h"

#include "cashier/bank_balance_statement.h"
#include "cashier/reconciliation.h"
#include "cashier/statement_lines.h"
#include "db/scratch_db.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;
using namespace qb::cashier;

// QB_BANK_ROWS sets another size (to see how memory grows with the rows).
int bankRows() {
    static const int rows = qEnvironmentVariableIntValue("QB_BANK_ROWS") > 0
                                ? qEnvironmentVariableIntValue("QB_BANK_ROWS")
                                : 50000;
    return rows;
}

// The process's memory in megabytes from /proc/self/status: "VmRSS" now or
// "VmHWM" its peak.
double statusMegabytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the peak anew at the present memory (the set maker's own peak would
// hide a smaller growth): "VmHWM" afterwards less the present "VmRSS" is the
// growth.  Returns the present memory.
double restartPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    return statusMegabytes("VmRSS");
}

struct BankSet {
    Db* scratch = nullptr;

    static BankSet& instance() {
        static BankSet set;
        return set;
    }

private:
    BankSet() {
        BenchHome& home = BenchHome::instance();
        home.createAndOpen(home.filePath(QStringLiteral("bank_reconciliation.AIS")));
        Db& db = *db::CurrentDb();
        if (!db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FIsBankAc) "
                     "VALUES ('100201', '工行', 2, 1, 'D', 1)"))
            home.giveUp("accounts");
        WriteTransaction tx(db);
        auto journal = db.prepare(
            "INSERT INTO TRBankJnl (FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, FSettleDate, "
            "FSettleCode, FSettleNo, FDebit, FCredit, FHandler, FExp, FChecked, FAutoChecked, FBeenClosed) VALUES "
            "(?, ?, ?, '记', ?, 1, '100201', 'RMB', ?, 'CHK', ?, ?, ?, '出纳', '摘要', 0, 0, 0)");
        auto line = db.prepare(
            "INSERT INTO TRBankChkNote (FDate, FOrderID, FPeriod, FAcctID, FCyID, FSettleCode, FSettleNo, FDC, "
            "FAmount, FHandler, FExp, FChecked, FAutoChecked, FBeenClosed) VALUES "
            "(?, ?, ?, '100201', 'RMB', 'CHK', ?, ?, ?, ' ', '对账单', 0, 0, 0)");
        if (!journal || !line)
            home.giveUp("insert");
        const QDate first(2026, 1, 1);
        int order = 0;
        QDate day = first;
        const int rows = bankRows();
        for (int i = 0; i < rows; ++i) {
            const QDate date = first.addDays(int(std::int64_t(i) * 365 / rows));
            if (date != day) {
                day = date;
                order = 0;
            }
            ++order;
            const bool receipt = i % 3 != 0;
            const Money amount = Money::fromRaw(std::int64_t(1000 + (i * 7919) % 500000) * 100);
            const QString number = QString::number(i % 100000000);
            journal->bindAll({date, order, date.month(), i + 1, date, number, receipt ? amount : Money(),
                              receipt ? Money() : amount});
            line->bindAll({date, order, date.month(), number, QString::fromLatin1(receipt ? "C" : "D"), amount});
            if (!journal->exec() || !line->exec())
                home.giveUp("row");
            journal->reset();
            line->reset();
        }
        if (!tx.commit())
            home.giveUp("commit");
        // The scratch database as the program opens it at start-up.
        const QString folder = home.filePath(QStringLiteral("scratch"));
        if (!QDir().mkpath(folder) || !db::OpenScratchDatabase(folder) || !db::TempDb())
            home.giveUp("scratch");
        scratch = db::TempDb();
    }
};

void BankAutoMatch(benchmark::State& state) {
    BankSet::instance();
    Db& db = *db::CurrentDb();
    AutoMatchSettings s;
    s.endDate = QDate(2026, 12, 31);
    const double before = restartPeak();
    int pairs = 0;
    for (auto _ : state) {
        BankReconciliation r(db);
        if (auto loaded = r.load(QStringLiteral("100201"), false, {}); !loaded) {
            state.SkipWithError(qPrintable(loaded.error().text));
            break;
        }
        auto made = r.autoMatch(s);
        if (!made) {
            state.SkipWithError(qPrintable(made.error().text));
            break;
        }
        pairs = *made;
        r.cancel();
    }
    state.counters["pairs"] = pairs;
    state.counters["peak_mb_growth"] = statusMegabytes("VmHWM") - before;
}

void BankStatementFirstScreen(benchmark::State& state) {
    BankSet::instance();
    Db& db = *db::CurrentDb();
    JournalFilter f;
    f.kind = JournalKind::Statement;
    f.account = QStringLiteral("100201");
    f.currency = QStringLiteral("RMB");
    f.startYear = f.endYear = 2026;
    f.startPeriod = 1;
    f.endPeriod = 12;
    f.include = 2;
    f.direction = 2;
    // The first rebuild stores every balance.
    auto first = RunStatementBalancePass(db, f.account, f.currency, QDate(2026, 1, 1));
    if (!first) {
        state.SkipWithError(qPrintable(first.error().text));
        return;
    }
    const double before = peakMegabytes();
    int listed = 0, written = 0;
    for (auto _ : state) {
        auto pass = RunStatementBalancePass(db, f.account, f.currency, QDate(2026, 1, 1));
        auto ids = ListStatementLineIds(db, f, false);
        if (!pass || !ids) {
            state.SkipWithError("rebuild");
            break;
        }
        written += *pass;
        listed = int(ids->size());
        StatementLineReader reader(db);
        for (int r = 0; r < 40 && r < listed; ++r)
            benchmark::DoNotOptimize(reader.line((*ids)[size_t(r)]));
    }
    state.counters["first_pass_balances"] = *first;
    state.counters["balances_written"] = written;
    state.counters["lines_listed"] = listed;
    state.counters["peak_mb_growth"] = peakMegabytes() - before;
}

void BankBalanceStatement(benchmark::State& state) {
    BankSet& set = BankSet::instance();
    Db& db = *db::CurrentDb();
    const std::int32_t key = 4712;
    const double before = restartPeak();
    int rows = 0;
    for (auto _ : state) {
        auto s = BuildBalanceStatement(db, QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2026, 12, 31));
        if (!s || !WriteBalanceReport(*set.scratch, key, *s)) {
            state.SkipWithError("build");
            break;
        }
        rows = int(s->rows.size());
    }
    state.counters["statement_rows"] = rows;
    state.counters["peak_mb_growth"] = statusMegabytes("VmHWM") - before;
}

}  // namespace

BENCHMARK(BankAutoMatch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BankStatementFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BankBalanceStatement)->Unit(benchmark::kMillisecond)->Iterations(3);
