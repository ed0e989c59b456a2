// Opening data of a large chart: the rebuild of the opening balances and
// enabling the set, on 1,000 accounts of which 50 are receivable accounts
// keeping 500 customers each in three currencies (RMB, USD, EUR): about
// 100,000 dense rows after the rebuild.
//
// Each iteration works on a copy of the big set (bench/big_set.h) with the
// typed opening figures written in bulk; enabling includes its own rebuild.
//
// Run: build/bench/qb_bench --benchmark_filter=Init

#include "bench/big_set.h"

#include "opening/init_enable.h"
#include "opening/init_rebuild.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;

constexpr int kReceivables = 50;
constexpr int kCustomers = 500;

// Drops status and progress but keeps the latest message, which InitEnable adds to its error text
// when enabling fails.
class SilentReporter : public opening::EnableReporter {
public:
    void setStatus(const QString&) override {}
    void setRange(int) override {}
    void setValue(int) override {}
    void setMessage(const QString& text, const QColor&) override { message = text; }
    QString message;
};

// Customers, currencies and typed figures; the balances sum to zero so that
// enabling passes its trial balance.
Result<void> typeOpeningData(Db& db) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Clears earlier opening figures and sets FClosed to 0 before new ones are typed. EUR gets a
    // rate but no typed figure below. The USD rate of 7 must agree with the usd * 7 used for the
    // base amounts.
    for (const char* sql : {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')",
                            "INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FBegRate) VALUES ('USD', 'USD', 7)",
                            "INSERT OR IGNORE INTO GLCy (FCyID, FCyName, FBegRate) VALUES ('EUR', 'EUR', 8)",
                            "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, '*', '*', 1)",
                            "DELETE FROM GLInitBal", "UPDATE GLPref SET FClosed = 0"}) {
        if (auto r = db.exec(QString::fromUtf8(sql)); !r)
            return r.error();
    }
    for (int c = 0; c < kCustomers; ++c) {
        if (auto r = db.exec("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, ?, ?, 1)",
                             {QStringLiteral("C%1").arg(c, 4, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(c)});
            !r)
            return r.error();
    }
    // BETWEEN includes both ends, hence kReceivables - 1. The range relies on account codes
    // sorting in the order of their index.
    if (auto r = db.exec("UPDATE GLAcct SET FClsID = 1, FCustomer = 1, FForCy = '*' WHERE FAcctID BETWEEN ? AND ?",
                         {accountCode(0), accountCode(kReceivables - 1)});
        !r)
        return r.error();
    auto ins = db.prepare("INSERT INTO GLInitBal (FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, FDebitFor, FCredit, "
                          "FCreditFor, FBal, FBalFor, FFcyYTD, FYTD) VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0, ?, ?, 0, 0)");
    if (!ins)
        return ins.error();
    // Seeded anew on each call, so every iteration's copy receives the same figures.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> cents(1, 1000000);
    // Kept in whole base-currency cents, so no rounding builds up. It needs 64 bits: 25,000
    // customer pairs averaging about 4,000,000 cents come to roughly 100,000,000,000.
    std::int64_t total = 0;
    // Inserts one opening row and adds its base amount to total. Here base is in RMB cents and own
    // in cents of the row's currency. Every row must go through here, or the closing row below
    // will not balance the set.
    auto put = [&](const QString& acct, int cls, const QString& obj, const QString& cy, std::int64_t base,
                   std::int64_t own) -> Result<void> {
        ins->reset();
        ins->bindAll({acct, cls, obj, cy, double(base) / 100.0, double(own) / 100.0});
        total += base;
        if (auto r = ins->exec(); !r)
            return r.error();
        return {};
    };
    for (int a = 0; a < kReceivables; ++a) {
        for (int c = 0; c < kCustomers; ++c) {
            const QString obj = QStringLiteral("C%1").arg(c, 4, 10, QLatin1Char('0'));
            const std::int64_t rmb = cents(random), usd = cents(random);
            if (auto r = put(accountCode(a), 1, obj, "RMB", rmb, rmb); !r)
                return r;
            // A draw of 250 is stored as 2.50 USD with a base balance of 1,750 cents, or 17.50
            // RMB.
            if (auto r = put(accountCode(a), 1, obj, "USD", usd * 7, usd); !r)
                return r;
        }
    }
    // Stops one short of the last account, which is kept for the balancing row.
    for (int a = kReceivables; a < kAccounts - 1; ++a) {
        const std::int64_t rmb = cents(random);
        if (auto r = put(accountCode(a), 0, "*", "RMB", rmb, rmb); !r)
            return r;
    }
    // Takes the opposite of everything typed so far. If the other rows came to 1,000 cents, this
    // one is -10.00, and total ends at zero.
    if (auto r = put(accountCode(kAccounts - 1), 0, "*", "RMB", -total, -total); !r)
        return r;
    return tx.commit();
}

// Gives each iteration an untouched set, since rebuilding and enabling change the one they run on.
// On failure it has already marked the benchmark as skipped, so callers simply return.
bool prepareCopy(benchmark::State& state) {
    BigSet& big = BigSet::instance();
    // QFile::copy does not overwrite an existing file, so the previous work file must go first.
    QFile::remove(big.workFile());
    if (!QFile::copy(big.masterFile(), big.workFile())) {
        state.SkipWithError("cannot copy the set");
        return false;
    }
    big.logOnAndOpen(big.workFile());
    if (!typeOpeningData(*db::CurrentDb())) {
        state.SkipWithError("cannot type the opening data");
        return false;
    }
    return true;
}

void InitRebuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        if (!prepareCopy(state))
            return;
        // Only the rebuild is timed. Copying, typing, counting and detaching all happen with the
        // clock stopped.
        state.ResumeTiming();
        if (!opening::RebuildInitBalances(*db::CurrentDb())) {
            state.SkipWithError("rebuild failed");
            return;
        }
        state.PauseTiming();
        // Each iteration overwrites the counter, so the value reported is that of the last one.
        state.counters["rows"] = double(db::CurrentDb()->scalar("SELECT COUNT(*) FROM GLInitBal")->toInt());
        admin::DetachAccountSet();
        // The clock must run again before the round ends, because the next PauseTiming, or the end
        // of the loop, expects it running.
        state.ResumeTiming();
    }
}
BENCHMARK(InitRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void InitEnable(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        if (!prepareCopy(state))
            return;
        // A new reporter each round, so a message from an earlier iteration cannot appear in this
        // one's error.
        SilentReporter reporter;
        state.ResumeTiming();
        if (!opening::EnableAccountSet(*db::CurrentDb(), reporter)) {
            state.SkipWithError(qPrintable(QStringLiteral("enabling failed: ") + reporter.message));
            return;
        }
        state.PauseTiming();
        // Counts GLBal, the period balances, where InitRebuild counts the opening rows.
        state.counters["balanceRows"] = double(db::CurrentDb()->scalar("SELECT COUNT(*) FROM GLBal")->toInt());
        admin::DetachAccountSet();
        state.ResumeTiming();
    }
}
BENCHMARK(InitEnable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
