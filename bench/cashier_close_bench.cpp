// The cashier's batch runs on a set made by the program:
//
// CashierPeriodClose: the period-end close of January over 100 cashier
// accounts (50 cash under 1001, 50 bank under 1002), each kept in two
// currencies (RMB and USD), with 200,000 journal rows in the month.  The
// close recomputes every running balance, rebuilds the period's 400 balance
// rows (journals and statements) and rolls them into February, in one
// transaction.  Each timed run is preceded by a reverse close to the
// cashier start (not timed), so every run closes the same month.
//
// VoucherImport: 100,000 voucher entries on the cash accounts in RMB
// (50,000 vouchers moving money from one cash account to another, over two
// periods) taken over into an empty cash journal: the plan (selection, period window, the match of every entry)
// and the write of 100,000 rows in one transaction.  Before each run the
// journal is emptied (not timed).
//
// Memory: counter "peak_mb_growth" over the timed runs.  The plan keeps
// only each entry's key (the texts are read again by the write), so what
// grows is SQLite's page cache, which every connection caps at 64 MB.
//
// Run: build/bench/qb_bench --benchmark_filter='CashierPeriodClose|VoucherImport'

#include "bench/bench_set.h"

#include "cashier/day_close.h"
#include "cashier/voucher_import.h"
#include "voucher/journal/journal_selection.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;
using namespace qb::cashier;

constexpr int kAccounts = 50;  // of each kind
constexpr int kJournalRows = 200000;
constexpr int kVoucherEntries = 100000;

struct CloseSet {
    static CloseSet& instance() {
        static CloseSet set;
        return set;
    }

private:
    CloseSet() {
        BenchHome& home = BenchHome::instance();
        const QString file = home.filePath(QStringLiteral("cashier_close.AIS"));
        home.createAndOpen(file);
        Db& db = *db::CurrentDb();
        WriteTransaction tx(db);
        if (!db.exec("UPDATE GLPref SET FCashAc = '1001'") ||
            !db.exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES "
                     "('USD', '美元', '*', 7, 7)"))
            home.giveUp("currency");
        auto acct = db.prepare("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FForCy, "
                               "FIsBankAc) VALUES (?, ?, 2, 1, 'D', '*', ?)");
        if (!acct)
            home.giveUp("accounts");
        QStringList codes;
        for (int i = 0; i < 2 * kAccounts; ++i) {
            const bool bank = i >= kAccounts;
            const QString code = QStringLiteral("%1%2").arg(bank ? "1002" : "1001").arg(i % kAccounts + 1, 2, 10, QLatin1Char('0'));
            codes << code;
            acct->reset();
            acct->bindAll({code, QStringLiteral("账户 %1").arg(code), bank});
            if (!acct->exec())
                home.giveUp("account");
            for (const char* cy : {"RMB", "USD"})
                if (!db.exec("INSERT INTO TRBankJnlBal (FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                             "FYtdDebit, FYtdCredit, FEndBal) VALUES (1, ?, ?, 0, 1000000, 0, 0, 1000000, 0, 1000000)",
                             {code, QString::fromLatin1(cy)}))
                    home.giveUp("balance");
        }
        auto cash = db.prepare("INSERT INTO TRCashJnl (FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, "
                               "FDebit, FCredit, FExp, FBeenClosed) VALUES (?, ?, 1, ' ', 0, 0, ?, ?, ?, ?, '摘要', 0)");
        auto bankRow = db.prepare("INSERT INTO TRBankJnl (FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, "
                                  "FCyID, FDebit, FCredit, FExp, FBeenClosed) VALUES (?, ?, 1, ' ', 0, 0, ?, ?, ?, ?, "
                                  "'摘要', 0)");
        if (!cash || !bankRow)
            home.giveUp("rows");
        for (int i = 0; i < kJournalRows; ++i) {
            const int a = i % (2 * kAccounts);
            const QDate date(2026, 1, 1 + (i / (2 * kAccounts)) % 31);
            const int order = i / (2 * kAccounts * 31) + 1;
            const bool receipt = i % 3 != 0;
            const Money amount = Money::fromRaw(std::int64_t(1000 + (i * 7919) % 500000) * 100);
            Query& q = a >= kAccounts ? *bankRow : *cash;
            q.reset();
            q.bindAll({date, order, codes[a], QString::fromLatin1((i / 7) % 2 ? "USD" : "RMB"),
                       receipt ? amount : Money(), receipt ? Money() : amount});
            if (!q.exec())
                home.giveUp("row");
        }
        if (!tx.commit())
            home.giveUp("commit");
    }
};

void CashierPeriodClose(benchmark::State& state) {
    CloseSet::instance();
    Db& db = *db::CurrentDb();
    const double before = peakMegabytes();
    for (auto _ : state) {
        state.PauseTiming();
        auto back = ReverseCashierClose(db, QDate(2026, 1, 1), {});
        if (!back || !*back) {
            state.SkipWithError("reverse close");
            break;
        }
        state.ResumeTiming();
        auto closed = ClosePeriodEnd(db, QDate(2026, 1, 31), {});
        if (!closed || !*closed) {
            state.SkipWithError(closed ? "interrupted" : qPrintable(closed.error().text));
            break;
        }
    }
    state.counters["journal_rows"] = kJournalRows;
    state.counters["balance_rows_feb"] =
        double(db.scalar("SELECT COUNT(*) FROM TRBankJnlBal WHERE FPeriod = 2")->toInt());
    state.counters["peak_mb_growth"] = peakMegabytes() - before;
}
BENCHMARK(CashierPeriodClose)->Unit(benchmark::kMillisecond)->Iterations(3);

struct ImportSet {
    static ImportSet& instance() {
        static ImportSet set;
        return set;
    }

private:
    ImportSet() {
        BenchHome& home = BenchHome::instance();
        const QString file = home.filePath(QStringLiteral("voucher_import.AIS"));
        home.createAndOpen(file);
        Db& db = *db::CurrentDb();
        WriteTransaction tx(db);
        if (!db.exec("UPDATE GLPref SET FCashAc = '1001'") ||
            !db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES "
                     "('100101', '人民币现金', 2, 1, 'D'), ('100102', '备用金', 2, 1, 'D')"))
            home.giveUp("accounts");
        // The entries as the voucher store writes them: two per voucher.
        auto entry = db.prepare("INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FSerialNum, FDate, FExp, FAcctID, "
                                "FCyID, FExchRate, FFcyAmt, FDebit, FCredit, FPreparer, FPosted, FDeleted, FModule) VALUES "
                                "(?, '记', ?, ?, ?, ?, '摘要', ?, 'RMB', 1, ?, ?, ?, 'Manager', 1, 0, '')");
        if (!entry)
            home.giveUp("entries");
        for (int v = 0; v < kVoucherEntries / 2; ++v) {
            const int period = 1 + v % 2;
            const QDate date(2026, period, 1 + (v / 2) % 28);
            const Money amount = Money::fromRaw(std::int64_t(1000 + (v * 7919) % 500000) * 100);
            for (int e = 0; e < 2; ++e) {
                entry->reset();
                entry->bindAll({period, v + 1, e, v + 1, date, e == 0 ? QStringLiteral("100101") : QStringLiteral("100102"),
                                amount, e == 0 ? amount : Money(), e == 0 ? Money() : amount});
                if (!entry->exec())
                    home.giveUp("entry");
            }
        }
        if (!tx.commit())
            home.giveUp("commit");
    }
};

void VoucherImport(benchmark::State& state) {
    ImportSet::instance();
    Db& db = *db::CurrentDb();
    VoucherImportFilter f;
    f.post = voucher::PostFilter::All;
    f.check = voucher::CheckFilter::All;
    const basedata::BoundSql filter = JournalImportCondition(f, {});
    const double before = peakMegabytes();
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!db.exec("DELETE FROM TRCashJnl")) {
            state.SkipWithError("empty journal");
            break;
        }
        state.ResumeTiming();
        auto plan = PlanVoucherImport(db, JournalKind::Cash, QStringLiteral("RMB"), QDate(2026, 1, 1), filter);
        if (!plan) {
            state.SkipWithError(qPrintable(plan.error().text));
            break;
        }
        auto done = WriteVoucherImport(db, JournalKind::Cash, plan->entries);
        if (!done) {
            state.SkipWithError(qPrintable(done.error().text));
            break;
        }
        written = *done;
    }
    state.counters["rows_written"] = written;
    state.counters["peak_mb_growth"] = peakMegabytes() - before;
}
BENCHMARK(VoucherImport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
