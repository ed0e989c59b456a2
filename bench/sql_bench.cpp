// The database layer on a voucher-entry-sized table: a million lines written
// in one transaction through one prepared statement, then summed per account.
// Run: build/bench/qb_bench (a RelWithDebInfo or Release build).

#include "platform/sql/db.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <random>

namespace qb {
namespace {

constexpr int kRows = 1'000'000;
constexpr int kAccounts = 200;
// A fixed seed gives each run the same accounts and amounts, so timings compare like with like.
constexpr std::uint32_t kSeed = 20240101;

// Sums kept while the lines are written; the sum benchmark checks the database's answer against
// them.
struct Generated {
    Money debit;
    Money credit;
};

// One shared file for both benchmarks: the sum reads what the insert wrote.
struct Fixture {
    // Declared before db, so destroyed after it: the database is closed before its directory is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    Generated totals;
    // Set only after a committed fill, so the sum never runs on a missing or half-written table.
    bool filled = false;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Ten codes share each four-digit prefix: 37 gives "1004.08".
QString accountCode(int i) {  // "1001.01" .. "1020.10"
    return QStringLiteral("%1.%2").arg(1001 + i / 10).arg(i % 10 + 1, 2, 10, QLatin1Char('0'));
}

// Dropping the old table lets the insert run again: FID restarts at 1 each time and would
// otherwise collide with the primary key.
bool createTable(Db& db) {
    return bool(db.execScript(QStringLiteral(
        "DROP TABLE IF EXISTS GLVchTest;"
        "CREATE TABLE GLVchTest (FID INTEGER PRIMARY KEY, FPeriod INTEGER, FGroup TEXT, FNum INTEGER,"
        " FEntryID INTEGER, FAcctID TEXT COLLATE NOCASE, FDebit MONEY, FCredit MONEY, FSummary TEXT)")));
}

// Writes kRows lines; returns the totals it wrote, or an error text.
std::optional<Generated> fill(Db& db, std::string* error) {
    std::mt19937 rng(kSeed);
    std::uniform_int_distribution<int> account(0, kAccounts - 1);
    std::uniform_int_distribution<std::int64_t> cents(1, 5'000'000);  // 0.01 .. 50,000.00
    QStringList codes;
    for (int i = 0; i < kAccounts; ++i) codes << accountCode(i);
    const QString groups[] = {QStringLiteral("记"), QStringLiteral("收"), QStringLiteral("付")};

    Generated totals;
    // One transaction spans all the lines, sparing a commit per line. Each error return below
    // leaves before commit.
    WriteTransaction tx(db);
    if (!tx.active()) return (*error = tx.beginError().text.toStdString(), std::nullopt);
    auto insert = db.prepare(QStringLiteral(
        "INSERT INTO GLVchTest (FID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit, FSummary)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!insert) return (*error = insert.error().text.toStdString(), std::nullopt);
    for (int id = 1; id <= kRows; ++id) {
        const int voucher = (id - 1) / 4;  // four lines a voucher
        // Raw units are hundredths of a cent: 5,000,000 cents become 500,000,000 raw, which is
        // 50,000.00.
        const Money amount = Money::fromRaw(cents(rng) * 100);
        // Odd lines are debits, even ones credits. Amounts are drawn separately, so a voucher's
        // two sides need not balance.
        const bool debitSide = id % 2 == 1;
        (debitSide ? totals.debit : totals.credit) += amount;
        // Parameters count from 1, in the order of the column list. All nine are bound anew for
        // each line, with a zero amount on the unused side.
        insert->bind(1, id)
            .bind(2, 1 + voucher % 12)
            .bind(3, groups[voucher % 3])
            .bind(4, voucher + 1)
            .bind(5, (id - 1) % 4)
            .bind(6, codes[account(rng)])
            .bind(7, debitSide ? amount : Money())
            .bind(8, debitSide ? Money() : amount)
            .bind(9, QStringLiteral("结转第%1号凭证").arg(voucher + 1));
        if (auto r = insert->exec(); !r) return (*error = r.error().text.toStdString(), std::nullopt);
    }
    // The totals go back only once the commit has succeeded, so they describe stored lines.
    if (auto r = tx.commit(); !r) return (*error = r.error().text.toStdString(), std::nullopt);
    return totals;
}

void BM_InsertVoucherEntries(benchmark::State& state) {
    Fixture& f = fixture();
    // Opened on the first call only; later calls reuse the same file and connection.
    if (!f.db) {
        Db::Options o;
        o.mode = Db::Mode::Create;
        auto db = Db::open(f.dir.filePath(QStringLiteral("bench.AIS")), o);
        if (!db) return state.SkipWithError(db.error().text.toStdString().c_str());
        f.db = std::move(*db);
    }
    for (auto _ : state) {
        // Dropping and creating the table stays outside the measured time.
        state.PauseTiming();
        if (!createTable(*f.db)) return state.SkipWithError("cannot create GLVchTest");
        state.ResumeTiming();
        std::string error;
        const auto totals = fill(*f.db, &error);
        if (!totals) return state.SkipWithError(error.c_str());
        f.totals = *totals;
        f.filled = true;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SumByAccount(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.filled) return state.SkipWithError("the insert benchmark did not fill the table");
    for (auto _ : state) {
        // Prepared inside the loop, so the timing covers preparing the statement as well as
        // reading the groups.
        auto q = f.db->prepare(QStringLiteral(
            "SELECT FAcctID, SUM(FDebit), SUM(FCredit) FROM GLVchTest GROUP BY FAcctID"));
        if (!q) return state.SkipWithError(q.error().text.toStdString().c_str());
        Money debit, credit;
        int groups = 0;
        for (;;) {
            const auto row = q->next();
            // Two different ends: a failed step gives an error, while a false value means there
            // are no more rows.
            if (!row) return state.SkipWithError(row.error().text.toStdString().c_str());
            if (!*row) break;
            // Result columns count from 0, unlike parameters: 0 is the account, 1 the debit sum, 2
            // the credit sum.
            debit += q->getMoney(1);
            credit += q->getMoney(2);
            ++groups;
        }
        // Compared exactly, without tolerance: adding up the groups must give back each amount
        // written.
        if (debit != f.totals.debit || credit != f.totals.credit)
            return state.SkipWithError("grand totals differ from the generated ones");
        // With about 5,000 lines drawn per account, each of the 200 codes is expected to appear.
        if (groups != kAccounts) return state.SkipWithError("unexpected number of accounts");
        benchmark::DoNotOptimize(debit);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Registration order matters: the insert must run first to fill the table. A filter that picks
// only the sum ends in its error.
BENCHMARK(BM_InsertVoucherEntries)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumByAccount)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qb
