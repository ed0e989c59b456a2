/*
 * Finds assets that have balance rows in FABal but no card in FACard, and deletes what the asset
 * tables hold under their codes. The search runs before the write transaction, so a set without
 * such assets is never written to. Log lines follow the commit, so they name only assets whose
 * rows are really gone.
 */
#include "db/upgrade/asset_orphans.h"

#include "db/upgrade/upgrade_log.h"
#include "platform/sql/db.h"

namespace qb::db {

namespace {

// The tables keyed by the asset's code besides its card: the balances and
// what hangs on them.  Change documents are not among them: deleting a
// voucher takes the documents made with it.
const char* const kAssetRowTables[] = {"FABal",  "FABalFor",  "FABalDept", "FABalExpense", "FABalDevalue",
                                       "FAJob",  "FAExtra",   "FAInitBal", "FAEndBal",     "FAEndDev"};

}  // namespace

Result<QStringList> RemoveOrphanAssetRows(Db& db) {
    if (!db.tableExists("FABal") || !db.tableExists("FACard") || !db.columnExists("FABal", "FAssetID"))
        return QStringList();
    // The periods are collected now for the log line, since the rows that hold them are deleted
    // before it is written.
    struct Orphan {
        QString id;
        QStringList periods;
    };
    std::vector<Orphan> orphans;
    {
        // The inner ORDER BY feeds group_concat the periods in rising order: rows (F01, 2) and
        // (F01, 1) without a card give one orphan F01 with "1,2". NOCASE makes codes that differ
        // only in case one asset, as in the card check and the deletes below.
        auto q = db.prepare(
            "SELECT b.FAssetID, group_concat(b.FPeriod, ',') FROM (SELECT FAssetID, FPeriod FROM FABal "
            "ORDER BY FAssetID, FPeriod) b WHERE NOT EXISTS (SELECT 1 FROM FACard c WHERE c.FAssetID = b.FAssetID "
            "COLLATE NOCASE) GROUP BY b.FAssetID COLLATE NOCASE ORDER BY b.FAssetID");
        if (!q)
            return q.error();
        auto walked = q->forEach([&] {
            orphans.push_back({q->getText(0), q->getText(1).split(QLatin1Char(','), Qt::SkipEmptyParts)});
        });
        if (!walked)
            return walked.error();
    }
    if (orphans.empty())
        return QStringList();

    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    QStringList removed;
    for (const Orphan& o : orphans) {
        // Read again inside the transaction: a card made meanwhile by
        // another workstation keeps its rows.
        auto card = db.scalar("SELECT count(*) FROM FACard WHERE FAssetID = ? COLLATE NOCASE", {o.id});
        if (!card)
            return card.error();
        if (card->toInt() > 0)
            continue;
        for (const char* t : kAssetRowTables) {
            const QString table = QString::fromLatin1(t);
            // A set may lack some of these tables or their FAssetID column; those are passed over
            // instead of failing the whole removal.
            if (!db.tableExists(table) || !db.columnExists(table, "FAssetID"))
                continue;
            if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FAssetID = ? COLLATE NOCASE").arg(table), {o.id});
                !r)
                return r.error();
        }
        removed << o.id;
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    for (const Orphan& o : orphans) {
        // An asset whose card turned up at the second check was not removed and gets no line.
        if (removed.contains(o.id))
            AppendUpgradeLog(db.path(), QString::fromUtf8("固定资产“%1”的卡片已不存在，已删除其余额记录（期间 %2）及其分配、"
                                                          "外币、工作量、附属设备和期末记录")
                                            .arg(o.id, o.periods.join(QStringLiteral("、"))));
    }
    return removed;
}

}  // namespace qb::db
