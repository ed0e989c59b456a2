/*
 * Builds one set of books and a scratch database for sub-ledgers, and keeps both for the whole
 * process. The constructor generates the books, moves entries onto two special accounts, posts
 * period by period and then prepares the scratch tables. That order matters, since the entries
 * must sit on their final accounts before posting. Users check ok() before calling scratch(). The
 * books are reached through the current database.
 */
#pragma once
// The large set the detail-ledger benchmarks share: 1,000,000 entries from
// the posting benchmark's generator (../shared/bench/gen_books.py) over
// twelve periods, periods 1 to 11 posted, 12 left unposted.  One bank
// account carries a tenth of the entries (about 100,000), another account
// 100.  Made once per benchmark run, on first use.

#include "bench_set.h"

#include "books/shell/ledger_helpers.h"
#include "books/subledger/subledger_generator.h"
#include "books/subledger/subledger_tables.h"
#include "db/current_db.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace qb::bench {

inline constexpr int kVouchers = 333334;  // 2 to 4 entries each: about 1,000,000 entries
inline constexpr int kAccounts = 1000;
inline const QString kBank = QStringLiteral("10029901");
// Takes the first hundred entries with FID % 10 = 5, while kBank takes those with FID % 10 = 0, so
// the two never claim the same entry.
inline const QString kSmall = QStringLiteral("10029902");

class MillionSet {
public:
    static MillionSet& instance() {
        static MillionSet set;
        return set;
    }
    bool ok() const { return m_ok; }
    Db* scratch() const { return m_scratch.get(); }
    // Peak memory in megabytes once set-up is complete. It stays 0 if set-up stops early.
    double setUpPeakMb = 0;
    long long entries = 0;

private:
    MillionSet() {
        BenchHome& home = BenchHome::instance();
        if (!home.createGeneratedSet(QStringLiteral("million"), kVouchers, kAccounts, 12)) return;
        Db& db = *db::CurrentDb();
        // A bank account with a tenth of the entries and a small account.
        for (const QString& code : {kBank, kSmall})
            (void)db.exec(QStringLiteral("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, "
                                         "FGroup, FJrnl, FBank) VALUES (?, ?, 3, 1, 'D', 101, 1, 1)"),
                          {code, code});
        (void)db.exec(QStringLiteral("INSERT OR IGNORE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup) "
                                     "VALUES ('100299', '100299', 2, 0, 'D', 101)"));
        (void)db.exec(QStringLiteral("UPDATE GLVch SET FAcctID = ? WHERE FID % 10 = 0"), {kBank});
        (void)db.exec(QStringLiteral("UPDATE GLVch SET FAcctID = ? WHERE FID IN (SELECT FID FROM GLVch WHERE "
                                     "FID % 10 = 5 ORDER BY FID LIMIT 100)"),
                      {kSmall});
        (void)db.exec(QStringLiteral("UPDATE GLPref SET fCheckVch = 0"));
        entries = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLVch"))->toInt();
        // Posting works on the current period, so FCurrPeriod is moved on before each run. A
        // period that does not post is reported on stderr and the loop carries on.
        for (int p = 1; p <= 11; ++p) {
            (void)db.exec(QStringLiteral("UPDATE GLPref SET FCurrPeriod = ?"), {p});
            period::PostingRequest request;
            request.gapRule = period::GapRule::Allow;
            if (period::RunPosting(db, request).outcome != period::PostingOutcome::Posted)
                std::fprintf(stderr, "posting period %d failed\n", p);
        }
        (void)db.exec(QStringLiteral("UPDATE GLPref SET FCurrPeriod = 12"));
        auto scratch = Db::open(home.filePath(QStringLiteral("PlumeTempDB.dat")),
                                Db::Options{Db::Mode::Create, true, 5000});
        // The failed open is tested first, so the double dereference is reached only with an open
        // database.
        if (!scratch || !books::EnsureSubLedgerTables(**scratch)) {
            std::fprintf(stderr, "cannot make the scratch database\n");
            return;
        }
        // Ownership passes to the set only once the tables exist. Until then scratch() returns
        // null.
        m_scratch = std::move(*scratch);
        (void)books::RebuildAcctIDList(db);
        setUpPeakMb = peakMegabytes();
        // Set last, so an early return above leaves ok() false.
        m_ok = true;
    }

    std::unique_ptr<Db> m_scratch;
    bool m_ok = false;
};

}  // namespace qb::bench
