#pragma once
// The big set (big_set.h) with its 1,000 accounts made three-level: 10
// first-level, 100 second-level and 1,000 detail accounts carrying the
// entries (6001 + i becomes 60aa bb cc); periods 1 to 11 posted, period 12
// current and unposted.  Made once per run and left open: the balance-book
// benchmarks read it, and others build on it.

#include "big_set.h"

#include "period/posting_run.h"

#include <QFile>
#include <functional>

namespace qb::bench {

// Makes the balance set in `file` and leaves it open; `beforePosting` adds
// what another benchmark needs to the vouchers before they are posted.
inline bool MakeBalanceSet(const QString& file, const std::function<bool(Db&)>& beforePosting = {}) {
    BigSet& big = BigSet::instance();
    QFile::remove(file);
    QFile::copy(big.masterFile(), file);
    big.logOnAndOpen(file);
    Db& db = *db::CurrentDb();
    // 6001 + i becomes 60aa bb cc: i / 100, i / 10 % 10 and i % 10.
    const QString code = QStringLiteral(
        "printf('%04d%02d%02d', 6000 + (CAST(FAcctID AS INTEGER) - 6001) / 100, "
        "((CAST(FAcctID AS INTEGER) - 6001) / 10) % 10, (CAST(FAcctID AS INTEGER) - 6001) % 10)");
    bool ok = db.exec(QStringLiteral("UPDATE GLVch SET FAcctID = %1 WHERE FAcctID BETWEEN '6001' AND '7000'").arg(code)).ok() &&
              db.exec(QStringLiteral("UPDATE GLAcct SET FAcctID = %1, FLevel = 3 WHERE FAcctID BETWEEN '6001' AND '7000'")
                          .arg(code))
                  .ok() &&
              db.exec(QStringLiteral("INSERT OR IGNORE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, "
                                     "FMutiCls) SELECT DISTINCT substr(FAcctID, 1, 6), '二级' || substr(FAcctID, 1, 6), 2, "
                                     "0, 1, 0, 0 FROM GLAcct WHERE FLevel = 3 AND FAcctID LIKE '60%'"))
                  .ok() &&
              db.exec(QStringLiteral("INSERT OR IGNORE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FDeleted, "
                                     "FMutiCls) SELECT DISTINCT substr(FAcctID, 1, 4), '一级' || substr(FAcctID, 1, 4), 1, "
                                     "0, 1, 0, 0 FROM GLAcct WHERE FLevel = 3 AND FAcctID LIKE '60%'"))
                  .ok();
    ok = ok && (!beforePosting || beforePosting(db));
    for (int period = 1; ok && period <= 11; ++period) {
        ok = db.exec(QStringLiteral("UPDATE GLPref SET FCurrPeriod = ?"), {period}).ok();
        period::PostingRequest request;
        request.gapRule = period::GapRule::Allow;
        request.ignoreCheckRule = true;
        ok = ok && period::RunPosting(db, request).outcome == period::PostingOutcome::Posted;
    }
    ok = ok && db.exec(QStringLiteral("UPDATE GLPref SET FCurrPeriod = 12, FClosed = 1")).ok();
    if (!ok)
        std::fprintf(stderr, "balance set %s: %s\n", qPrintable(file), qPrintable(CurrentError().text));
    return ok;
}

// The big set with a three-level chart and eleven posted periods, made once.
class BalanceSet {
public:
    static BalanceSet& instance() {
        static BalanceSet set;
        return set;
    }
    bool ok() const { return m_ok; }
    // Its own file, apart from the big set's work copy that other
    // benchmarks overwrite; open it again with BigSet::logOnAndOpen.
    static QString file() { return BenchHome::instance().filePath(QStringLiteral("balance.AIS")); }

private:
    BalanceSet() : m_ok(MakeBalanceSet(file())) {}
    bool m_ok = false;
};

}  // namespace qb::bench
