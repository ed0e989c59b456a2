/*
 * Loads the counter-account rows and the two switches into one AcctCheckSettings and writes such a
 * set back whole. The save does not look for incomplete rows, so a caller that wants to refuse
 * them runs FindIncompleteAcctCheckRow first.
 */
#include "basedata/acct_check.h"

#include "platform/sql/db.h"

namespace qb::basedata {

Result<AcctCheckSettings> ReadAcctCheck(Db& db) {
    AcctCheckSettings s;
    auto q = db.prepare("SELECT FAcct, FValid, FInValid FROM GLAcctCheck ORDER BY FID");
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] { s.rows.push_back({q->getText(0), q->getText(1), q->getText(2)}); }); !r)
        return r.error();
    auto p = db.prepare("SELECT FCheckAcctInVoucher, FCheckAcctInPosting FROM GLPref");
    if (!p)
        return p.error();
    auto more = p->next();
    if (!more)
        return more.error();
    // Without a GLPref row both switches keep their default, false.
    if (*more) {
        s.inVoucher = p->getBool(0);
        s.inPosting = p->getBool(1);
    }
    return s;
}

std::optional<int> FindIncompleteAcctCheckRow(const std::vector<AcctCheckEntry>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AcctCheckEntry& r = rows[i];
        // The index counts rows without accounts too: with a blank row 0 and a row 1 holding only
        // "1001", the result is 1, so it still points into the caller's list.
        if (!r.acct.trimmed().isEmpty() && r.valid.trimmed().isEmpty() && r.invalid.trimmed().isEmpty())
            return int(i);
    }
    return std::nullopt;
}

Result<void> SaveAcctCheck(Db& db, const AcctCheckSettings& settings) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Old rows go first because the inserts below carry no key to match them by; commit is reached
    // only when every statement has succeeded.
    if (auto r = db.exec("DELETE FROM GLAcctCheck"); !r)
        return r.error();
    auto insert = db.prepare("INSERT INTO GLAcctCheck (FAcct, FValid, FInValid) VALUES (?, ?, ?)");
    if (!insert)
        return insert.error();
    for (const AcctCheckEntry& row : settings.rows) {
        if (row.acct.trimmed().isEmpty())
            continue;
        // One prepared statement serves all rows, so it is reset before new values are bound.
        insert->reset();
        insert->bind(1, row.acct.trimmed()).bind(2, row.valid.trimmed()).bind(3, row.invalid.trimmed());
        if (auto r = insert->exec(); !r)
            return r.error();
    }
    if (auto r = db.exec("UPDATE GLPref SET FCheckAcctInVoucher = ?, FCheckAcctInPosting = ?",
                         {settings.inVoucher, settings.inPosting});
        !r)
        return r.error();
    return tx.commit();
}

}  // namespace qb::basedata
