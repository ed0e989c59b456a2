// The account warnings on generated books (gen_books.py, all in period 1,
// imported unposted):
//
//   AccountWarningEntryCheck: the check of one entry while it is typed, a
//   period of about 50,000 entries on 2,000 accounts, warning rows on the
//   entry's account, its parent and its first-level account, none crossed
//   (the walk reads all three levels).  Target: under 20 ms.
//   AccountWarningUnpostedCheck: the check of the period's unposted
//   vouchers, about 20,000 entries, against 500 account limit rows.
//   Target: under 2 s.
//
//   build/bench/qb_bench --benchmark_filter=AccountWarning

#include "bench_set.h"

#include "db/account_codes.h"
#include "db/current_db.h"
#include "platform/sql/db.h"
#include "reports/warnings/entry_warning.h"
#include "reports/warnings/limit_checks.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;

Db* OpenGenerated(const char* name, int vouchers, int accounts) {
    static std::map<std::string, bool> made;
    if (!made.count(name)) {
        made[name] = bench::BenchHome::instance().createGeneratedSet(QString::fromLatin1(name), vouchers, accounts, 1);
        if (!made[name])
            return nullptr;
    } else {
        bench::BenchHome::instance().logOnAndOpen(
            bench::BenchHome::instance().filePath(QString::fromLatin1(name) + QStringLiteral(".AIS")));
    }
    return db::CurrentDb();
}

void AccountWarningEntryCheck(benchmark::State& state) {
    Db* db = OpenGenerated("warn_entry", 16700, 2000);
    if (!db) {
        state.SkipWithError("the set could not be made");
        return;
    }
    const QString account = db->scalar("SELECT FAcctID FROM GLVch GROUP BY FAcctID ORDER BY count(*) DESC LIMIT 1")
                                ->toText();
    // Rows at three levels with every limit set far away: nothing is crossed.
    (void)db->exec("DELETE FROM GLAcctWarning");
    for (QString code = account; !code.isEmpty(); code = db::ParentAccountCode(code)) {
        (void)db->exec("INSERT INTO GLAcctWarning (FAcctID, FClsID, FObjID, FCyID, FPeriod) VALUES (?, 0, '*', 'RMB', 1)",
                       {code});
        for (const char* c : {"FDStartBal", "FStartDebit", "FStartYtdDebit", "FCStartBal", "FStartCredit", "FStartYtdCredit"})
            (void)db->exec(QStringLiteral("UPDATE GLAcctWarning SET %1 = ?").arg(QString::fromLatin1(c)),
                           {Money::units(-999999999999LL)});
        for (const char* c : {"FDEndBal", "FEndDebit", "FEndYtdDebit", "FCEndBal", "FEndCredit", "FEndYtdCredit"})
            (void)db->exec(QStringLiteral("UPDATE GLAcctWarning SET %1 = ?").arg(QString::fromLatin1(c)),
                           {Money::units(999999999999LL)});
    }
    std::vector<voucher::VoucherEntry> entries(3);
    for (auto& e : entries) {
        e.FAcctID = account;
        e.FCyID = QStringLiteral("RMB");
        e.FExchRate = 1;
        e.FDebit = Money::units(100);
    }
    reports::EntryWarningInput input;
    input.period = 1;
    input.entries = &entries;
    input.entryIndex = 2;
    input.entry = entries[2];
    input.baseCurrency = QStringLiteral("RMB");
    int warned = 0;
    for (auto _ : state) {
        int level = 0;
        for (QString code = account; !code.isEmpty(); code = db::ParentAccountCode(code), ++level) {
            QString text;
            warned += reports::CheckEntryAccountWarning(*db, input, code, level, text) == -7;
        }
    }
    state.counters["entries"] = double(db->scalar("SELECT count(*) FROM GLVch")->toInt());
    state.counters["warned"] = warned;
}
BENCHMARK(AccountWarningEntryCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void AccountWarningUnpostedCheck(benchmark::State& state) {
    Db* db = OpenGenerated("warn_unposted", 6700, 2000);
    if (!db) {
        state.SkipWithError("the set could not be made");
        return;
    }
    (void)db->execScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS DSAcctWarning (FAcctID TEXT(15), FClsID INTEGER, FObjID TEXT(20), FCyID TEXT(6), "
        "FPeriod INTEGER, FStartBal MONEY, FEndBal MONEY, FDStartBal MONEY, FDEndBal MONEY, FCStartBal MONEY, "
        "FCEndBal MONEY, FStartDebit MONEY, FEndDebit MONEY, FStartYtdDebit MONEY, FEndYtdDebit MONEY, "
        "FStartCredit MONEY, FEndCredit MONEY, FStartYtdCredit MONEY, FEndYtdCredit MONEY, FPnlStartAmt MONEY, "
        "FPnlEndAmt MONEY, FPnlStartYtdAmt MONEY, FPnlEndYtdAmt MONEY); DELETE FROM DSAcctWarning;"));
    // 500 rows: detail accounts with a debit-amount limit that the walk
    // crosses somewhere, and a balance limit never crossed.
    (void)db->exec("INSERT INTO DSAcctWarning (FAcctID, FClsID, FObjID, FCyID, FPeriod, FEndDebit, FEndBal) "
                   "SELECT FAcctID, 0, '*', 'RMB', 1, 1000000000, 10000000000000 FROM (SELECT DISTINCT FAcctID FROM "
                   "GLVch ORDER BY FAcctID LIMIT 500)");
    qsizetype length = 0;
    for (auto _ : state) {
        auto text = reports::CheckUnpostedLimits(*db);
        if (!text) {
            state.SkipWithError(text.error().text.toStdString().c_str());
            return;
        }
        length = text->size();
    }
    state.counters["limit_rows"] = double(db->scalar("SELECT count(*) FROM DSAcctWarning")->toInt());
    state.counters["entries"] = double(db->scalar("SELECT count(*) FROM GLVch")->toInt());
    state.counters["text_chars"] = double(length);
}
BENCHMARK(AccountWarningUnpostedCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
