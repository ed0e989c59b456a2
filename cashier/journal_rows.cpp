/*
 * Looks up a stored journal row by account, currency, date and order number, and deletes it under
 * conditions. DeleteJournalRow() calls ReadJournalRow() inside its own write transaction, so the
 * state it judges is the state it deletes.
 */
#include "cashier/journal_rows.h"

#include "platform/sql/db.h"

namespace qb::cashier {

Result<StoredJournalRow> ReadJournalRow(Db& db, JournalKind kind, const JournalRowKey& key) {
    // The cash journal has no reconciliation columns; the constant 0 keeps the column positions
    // and makes `reconciled` false.
    const QString marks = kind == JournalKind::Bank
                              ? QStringLiteral("IFNULL(FChecked, 0) <> 0 OR IFNULL(FAutoChecked, 0) <> 0")
                              : QStringLiteral("0");
    auto q = db.prepare(QStringLiteral("SELECT IFNULL(FBeenClosed, 0), %1 FROM %2 WHERE FAcctID = ? AND FCyID = ? AND "
                                       "FDate = ? AND FOrderID = ?")
                            .arg(marks, JournalTable(kind)));
    if (!q)
        return q.error();
    q->bindAll({key.account, key.currency, key.date, key.order});
    auto row = q->next();
    if (!row)
        return row.error();
    // A missing row is no error: `found` stays false, and so do both flags.
    StoredJournalRow out;
    if (*row) {
        out.found = true;
        out.closed = q->getBool(0);
        out.reconciled = q->getBool(1);
    }
    return out;
}

// Reconciled is tested before closed, so a row that is both reports Reconciled, and closedAllowed
// does not help it. The returns ahead of commit() leave the journal unchanged.
Result<RowDeletion> DeleteJournalRow(Db& db, JournalKind kind, const JournalRowKey& key, bool closedAllowed) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto now = ReadJournalRow(db, kind, key);
    if (!now)
        return now.error();
    if (!now->found)
        return RowDeletion::Gone;
    if (now->reconciled)
        return RowDeletion::Reconciled;
    if (now->closed && !closedAllowed)
        return RowDeletion::Closed;
    auto deleted = db.exec(QStringLiteral("DELETE FROM %1 WHERE FAcctID = ? AND FCyID = ? AND FDate = ? AND FOrderID = ?")
                               .arg(JournalTable(kind)),
                           {key.account, key.currency, key.date, key.order});
    if (!deleted)
        return deleted.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return RowDeletion::Deleted;
}

}  // namespace qb::cashier
