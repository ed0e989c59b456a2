// The fund reports and the cheque register on a cashier of 300 cash and bank
// accounts (150 of each) in three currencies with 200,000 journal rows over
// the year, opening balances in period 1 and the period rates of GLRate:
//   FundDailyKind0   the daily report in the base currency (goal < 500 ms)
//   FundDailyKind4   one column group per currency (goal < 500 ms)
//   FundPeriod12     the period report over 12 periods, kind 2 (goal < 1 s)
//   ChequeRegister   10,000 cheques: the register's list and its first
//                    screen of rows (goal < 200 ms)
// The journal rows are generated straight into TRCashJnl and TRBankJnl as
// the entry dialogs store them; the cheques through SaveCheque's columns.
// Counter "peak_mb_growth": memory over the timed runs.
//
// Run: build/bench/qb_bench --benchmark_filter='Fund|ChequeRegister'

#include "bench/bench_set.h"

#include "cashier/cheque_filter.h"
#include "cashier/cheques.h"
#include "cashier/frmTRCheque.h"
#include "cashier/dlgChequeFilter.h"
#include "cashier/fund_report.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;
using namespace qb::cashier;

// Raising this needs care: the amounts below multiply the row index by 7919 in int, which
// overflows once the index passes about 271,000.
constexpr int kRows = 200000;
constexpr int kCheques = 10000;

// The database is created and filled when instance() is first called and becomes the current one,
// which the benchmarks then fetch through db::CurrentDb(). So instance() has to be called before
// CurrentDb() is used.
struct FundSet {
    int year = 0;
    static FundSet& instance() {
        static FundSet set;
        return set;
    }

private:
    FundSet() {
        BenchHome& home = BenchHome::instance();
        home.createAndOpen(home.filePath(QStringLiteral("fund_reports.AIS")));
        Db& db = *db::CurrentDb();
        year = int(db.scalar("SELECT FCurrYear FROM GLPref")->toInt());
        // All rows go in under one transaction, committed at the end of the constructor. Without
        // it SQLite would commit each of the more than 200,000 inserts on its own.
        WriteTransaction tx(db);
        if (!db.exec("UPDATE GLPref SET FCashAc = '1001'") ||
            !db.exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES "
                     "('USD', '美元', '*', 7, 7), ('EUR', '欧元', '/', 0.125, 0.125)"))
            home.giveUp("currencies");
        // USD gets a different rate each period, 7.01 in period 1 up to 7.12 in period 12, while
        // EUR stays at 0.125. The last bound p is the period of the EUR row.
        for (int p = 1; p <= 12; ++p)
            if (!db.exec("INSERT OR REPLACE INTO GLRate (FCyID, FPeriod, FBegRate, FEndRate) VALUES "
                         "('USD', ?, ?, ?), ('EUR', ?, 0.125, 0.125)",
                         {p, 7.0 + p / 100.0, 7.0 + p / 100.0, p}))
                home.giveUp("rates");
        auto account = db.prepare("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FIsBankAc, "
                                  "FForCy) VALUES (?, ?, 2, 1, 'D', ?, '*')");
        auto balance = db.prepare("INSERT INTO TRBankJnlBal (FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                                  "FYtdDebit, FYtdCredit, FEndBal) VALUES (1, ?, ?, 0, ?, 0, 0, 0, 0, ?)");
        if (!account || !balance)
            home.giveUp("prepare");
        QStringList codes;
        for (int i = 0; i < 300; ++i) {
            const bool bank = i >= 150;
            // The first 150 accounts are cash, 1001001 to 1001150, the others bank, 1002001 to
            // 1002150. The prefix later decides which journal a row goes to.
            const QString code = QStringLiteral("%1%2").arg(bank ? "1002" : "1001").arg(i % 150 + 1, 3, 10, QChar('0'));
            codes << code;
            account->bindAll({code, QStringLiteral("账户%1").arg(i), bank ? 1 : 0});
            if (!account->exec())
                home.giveUp("account");
            account->reset();
            // Each account opens in all three currencies, 900 balance rows. Cash accounts have
            // theirs in TRBankJnlBal too. Opening and end balance are equal, as the row carries no
            // movement.
            for (const char* cy : {"RMB", "USD", "EUR"}) {
                const Money opening = Money::units(1000 + i);
                balance->bindAll({code, QString::fromLatin1(cy), opening, opening});
                if (!balance->exec())
                    home.giveUp("balance");
                balance->reset();
            }
        }
        auto cash = db.prepare("INSERT INTO TRCashJnl (FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, "
                               "FCyID, FDebit, FCredit, FHandler, FExp, FBeenClosed) VALUES (?, ?, ?, ' ', 0, 0, ?, ?, "
                               "?, ?, '出纳', '摘要', 0)");
        auto bankRow = db.prepare("INSERT INTO TRBankJnl (FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, "
                                  "FCyID, FDebit, FCredit, FHandler, FExp, FBeenClosed) VALUES (?, ?, ?, ' ', 0, 0, ?, "
                                  "?, ?, ?, '出纳', '摘要', 0)");
        const QDate first(year, 1, 1);
        const char* cys[] = {"RMB", "RMB", "USD", "EUR"};
        for (int i = 0; i < kRows; ++i) {
            // Dates rise with i, about 548 rows a day, and the last row falls on day 364 after 1
            // January. The order number i + 1 rises with them, so both give the same order.
            const QDate date = first.addDays(int(std::int64_t(i) * 365 / kRows));
            // 7 and 300 have no common factor, so the rows go round all accounts evenly, 666 or
            // 667 each. As 300 is a multiple of 12, the account also fixes i % 4 and i % 3, and
            // with them currency and side: index 0 gets only RMB payments, index 1 only EUR
            // receipts. Changing one of these numbers changes that mix.
            const QString code = codes[(i * 7) % 300];
            const bool receipt = i % 3 != 0;
            const Money amount = Money::fromRaw(std::int64_t(1000 + (i * 7919) % 500000) * 100);
            // Both statements list the same columns in the same order, so one bindAll serves
            // either journal.
            Query& q = code.startsWith(QLatin1String("1002")) ? *bankRow : *cash;
            q.bindAll({date, i + 1, date.month(), code, QString::fromLatin1(cys[i % 4]), receipt ? amount : Money(),
                       receipt ? Money() : amount});
            if (!q.exec())
                home.giveUp("row");
            q.reset();
        }
        // Cheques: one book, a department and a person.
        if (!db.exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FDeleted, FParentID, FLevel) "
                     "VALUES (2, 'D01', '财务部', 1, 0, '*', 1), (3, 'E01', '张三', 1, 0, '*', 1)") ||
            !db.exec("INSERT INTO TRBankAccount (FBankName, FBankAccount, FCyID, FChqNoArea, FDate, FDateDiff) "
                     "VALUES ('工行', '95588', 'RMB', '100000-199999', ?, 400)",
                     {first}))
            home.giveUp("book");
        // The cheques refer to the book by its FID, read back here as the highest one, since the
        // book was inserted just before.
        const std::int64_t book = db.scalar("SELECT MAX(FID) FROM TRBankAccount")->toInt();
        auto cheque = db.prepare("INSERT INTO TRCheque (FAccountID, FCyID, FChequeNo, FUseDate, FDept, FDeptID, "
                                 "FUseEmp, FUseEmpID, FPlanDate, FPlanAmt, FCloseAmt, FCloseFlag, FFromVch, FCreater, "
                                 "FLastDate) VALUES (?, 'RMB', ?, ?, 2, 'D01', 3, 'E01', ?, ?, 0, ?, 0, 'Manager', ?)");
        for (int i = 0; i < kCheques; ++i) {
            const QDate d = first.addDays(i % 300);
            // The numbers run from 100000 to 109999, inside the book's range 100000-199999. Use
            // dates cover the first 300 days of the year again and again, and every third cheque
            // has the close flag, 3,334 of them.
            cheque->bindAll({Value(book), QString::number(100000 + i), d, d.addDays(10), Money::units(500 + i % 100),
                             i % 3 == 0 ? 1 : 0, d});
            if (!cheque->exec())
                home.giveUp("cheque");
            cheque->reset();
        }
        if (!tx.commit())
            home.giveUp("commit");
    }
};

void runReport(benchmark::State& state, const FundReportSettings& s) {
    FundSet::instance();
    Db& db = *db::CurrentDb();
    // Taken when the set is already filled, so the memory used for filling it is not counted as
    // growth.
    const double before = peakMegabytes();
    size_t rows = 0;
    for (auto _ : state) {
        auto r = BuildFundReport(db, s);
        if (!r) {
            state.SkipWithError(qPrintable(r.error().text));
            break;
        }
        rows = r->rows.size();
        benchmark::DoNotOptimize(r->rows.data());
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_mb_growth"] = peakMegabytes() - before;
}

// The account range takes in all 300 accounts: 1002999 lies above the last bank code, 1002150.
// Reading the year from FundSet also makes sure that the set exists before a report is timed.
FundReportSettings settings(int kind, const char* currency) {
    FundReportSettings s;
    s.startAccount = QStringLiteral("1001");
    s.endAccount = QStringLiteral("1002999");
    s.kind = kind;
    s.currency = QString::fromLatin1(currency);
    s.date = QDate(FundSet::instance().year, 6, 15);
    return s;
}

void FundDailyKind0(benchmark::State& state) {
    runReport(state, settings(0, "RMB"));
}
BENCHMARK(FundDailyKind0)->Unit(benchmark::kMillisecond)->Iterations(5);

void FundDailyKind4(benchmark::State& state) {
    runReport(state, settings(4, "*"));
}
BENCHMARK(FundDailyKind4)->Unit(benchmark::kMillisecond)->Iterations(5);

void FundPeriod12(benchmark::State& state) {
    // Starts from the daily settings and turns them into a period report; the 15 June date stays
    // set.
    FundReportSettings s = settings(2, "*");
    s.periodReport = true;
    s.startPeriod = 1;
    s.endPeriod = 12;
    runReport(state, s);
}
BENCHMARK(FundPeriod12)->Unit(benchmark::kMillisecond)->Iterations(3);

void ChequeRegister(benchmark::State& state) {
    FundSet::instance();
    Db& db = *db::CurrentDb();
    frmTRCheque w(db, QStringLiteral("Cheque"));
    // The filter is put into the dialog without showing it. GetFilterStr then has to accept it,
    // otherwise there is no list to measure.
    w.filterDialog().apply(DefaultChequeFilter(true, true, true));
    if (!w.filterDialog().GetFilterStr()) {
        state.SkipWithError("filter");
        return;
    }
    w.resize(1000, 700);
    // Done before the loop, so the work of the first activation stays out of the timing and the
    // runs measure only the rebuilt list and its 40 row texts.
    w.firstActivation();
    const double before = peakMegabytes();
    for (auto _ : state) {
        w.RebuildChequeList();
        // The first screen of rows, as the grid asks for them.
        for (int r = 1; r <= 40; ++r)
            benchmark::DoNotOptimize(w.rowText(r, nullptr));
    }
    // Shows how many cheques the filter let through, to be compared with kCheques when judging the
    // time.
    state.counters["cheques"] = w.listedCount();
    state.counters["peak_mb_growth"] = peakMegabytes() - before;
}
BENCHMARK(ChequeRegister)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
