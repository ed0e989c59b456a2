/*
 * Keeps the inventory locations in the ICStock table and returns lists, indexes or errors to its
 * callers. Reading fills a list that adding then searches and extends, while renaming and deleting
 * work on the table by id and leave a list already read as it was. Adding and renaming look for
 * duplicate names in different places: the first in the caller's list, the second in the table.
 * Deleting checks for use, removes the row and marks the opening data changed in one transaction.
 */
#include "basedata/stock_locations.h"

#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

namespace qb::basedata {

// A failed prepare or row read ends the reading without an error, so the caller gets the rows read
// so far, possibly none.
std::vector<StockLocation> ReadStockLocations(Db& db) {
    std::vector<StockLocation> list;
    auto q = db.prepare(QStringLiteral("SELECT FStockID, FStockName FROM ICStock WHERE FStockID <> 0 ORDER BY FStockID"));
    if (q.ok())
        for (auto row = q->next(); row.ok() && *row; row = q->next()) list.push_back({q->getInt(0), q->getText(1)});
    return list;
}

int AddStockLocation(Db& db, std::vector<StockLocation>& list, const QString& name) {
    const QString logId = QStringLiteral("I002001");
    db::WriteLog(db, logId, db::LogState::Started);
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            db::WriteLog(db, logId, db::LogState::Failed);
            return int(i);
        }
    }
    auto r = db.exec(QStringLiteral("INSERT INTO ICStock (FStockName) VALUES (?)"), {name});
    if (!r.ok()) {
        db::WriteLog(db, logId, db::LogState::Failed);
        return -1;
    }
    // The new id is read before the next log write, because another insert on the connection would
    // replace it.
    list.push_back({db.lastInsertId(), name});
    db::WriteLog(db, logId, db::LogState::Succeeded);
    return int(list.size()) - 1;
}

Result<bool> RenameStockLocation(Db& db, std::int64_t id, const QString& name) {
    // The row's own id is left out, so saving a location under its unchanged name is not a
    // duplicate.
    auto other = db.scalar(QStringLiteral("SELECT FStockID FROM ICStock WHERE FStockName = ? AND FStockID <> ?"),
                           {name, id});
    if (!other.ok())
        return other.error();
    if (!other->isMissing())
        return Error::data(QString::fromUtf8(kStockDuplicateText));
    auto r = db.exec(QStringLiteral("UPDATE ICStock SET FStockName = ? WHERE FStockID = ?"), {name, id});
    if (!r.ok())
        return r.error();
    return *r > 0;
}

bool StockHasInitData(Db& db, std::int64_t id) {
    if (db::GetPref(37).toBool())
        return false;
    // Rows whose six amounts are all zero do not count as opening stock. A failed query also gives
    // false.
    auto v = db.scalar(QStringLiteral(
                           "SELECT 1 FROM ICInitData WHERE FStockID = ? AND (FReceive <> 0 OR FDebit <> 0 "
                           "OR FSend <> 0 OR FCredit <> 0 OR FBegQty <> 0 OR FBegBal <> 0) LIMIT 1"),
                       {id});
    return v.ok() && !v->isMissing();
}

Result<void> DeleteStockLocation(Db& db, std::int64_t id) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Once the set is enabled nothing drops the rows of a location that is
    // gone: a location with stock balances or opening rows stays.
    auto enabled = db.scalar(QStringLiteral("SELECT FClosed FROM GLPref"));
    if (!enabled.ok())
        return enabled.error();
    if (!enabled->isMissing() && enabled->toBool()) {
        for (const char* table : {"ICBal", "ICIdentBal", "ICInitData", "ICQueueInit"}) {
            const QString name = QString::fromLatin1(table);
            // A table the file lacks is skipped, since querying it would fail and block the
            // delete.
            if (!db.tableExists(name))
                continue;
            auto used = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE FStockID = ? LIMIT 1").arg(name), {id});
            if (!used.ok())
                return used.error();
            if (!used->isMissing())
                return Error::data(QStringLiteral("location in use"));
        }
    }
    if (auto r = db.exec(QStringLiteral("DELETE FROM ICStock WHERE FStockID = ?"), {id}); !r.ok())
        return r.error();
    // Set before the commit, so a failure here returns with the delete uncommitted.
    if (!db::SetPref(39, true))
        return Error::data(QString::fromUtf8(db::kSetPrefErrorText));
    return tx.commit();
}

QString StockDeleteQuestion(const QString& name) {
    return QStringLiteral("存货地点“") + name + QStringLiteral("”已有对应的存货初始数据，是否确认删除？");
}

QString StockInUseText(const QString& name) {
    return QStringLiteral("存放地点“") + name + QStringLiteral("”已经使用过，不能删除。");
}

}  // namespace qb::basedata
