/*
 * Reads and rewrites the settlement methods and the one used for cheques. Both tables are saved by
 * emptying them and inserting the new content inside a transaction. SaveSettlements has to run
 * first, because its result tells SaveChequeMethod whether the methods were rewritten.
 */
#include "app/options/options_lists.h"

#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

namespace qb::app {

namespace {
const QString kCheque = QStringLiteral("支票");
}

QStringList ReadSettlements(Db& db) {
    QStringList methods;
    // SaveSettlements inserts in list order into an emptied table, so rowid gives that order back.
    auto q = db.prepare(QStringLiteral("SELECT FSettCode FROM GLSettle ORDER BY rowid"));
    if (q.ok())
        for (auto row = q->next(); row.ok() && *row; row = q->next()) methods << q->getText(0);
    return methods;
}

std::optional<QString> FindChequeSettleCode(Db& db) {
    auto v = db.scalar(QStringLiteral("SELECT FSettCode FROM GLSettle WHERE FSettCode = ?"), {kCheque});
    if (v.ok() && !v->isMissing())
        return v->toText();
    return std::nullopt;
}

Result<bool> SaveSettlements(Db& db, const QStringList& methods, const QString& mark) {
    // An unmarked list is no error: false comes back before a transaction or a log entry is begun.
    if (mark != QLatin1String("M") && mark != QLatin1String("D"))
        return false;
    const QString logId = mark == QLatin1String("M") ? QStringLiteral("D011001") : QStringLiteral("D011002");
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    db::WriteLog(db, logId, db::LogState::Started);
    if (auto r = db.exec(QStringLiteral("DELETE FROM GLSettle")); !r.ok())
        return r.error();
    for (const QString& m : methods)
        if (auto r = db.exec(QStringLiteral("INSERT INTO GLSettle (FSettCode) VALUES (?)"), {m}); !r.ok())
            return r.error();
    db::WriteLog(db, logId, db::LogState::Succeeded);
    if (auto r = tx.commit(); !r.ok())
        return r.error();
    return true;
}

Result<void> SaveChequeMethod(Db& db, const std::optional<QString>& chosen, bool methodsRewritten) {
    // The look-up sees GLSettle as SaveSettlements left it. TRChequeSettle is left alone only if
    // all three conditions hold.
    if (chosen && *chosen == kCheque && FindChequeSettleCode(db) && !methodsRewritten)
        return {};
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec(QStringLiteral("DELETE FROM TRChequeSettle")); !r.ok())
        return r.error();
    // An empty text is treated like no choice, so no blank code is stored.
    if (chosen && !chosen->isEmpty())
        if (auto r = db.exec(QStringLiteral("INSERT INTO TRChequeSettle (FSettleCode) VALUES (?)"), {*chosen});
            !r.ok())
            return r.error();
    return tx.commit();
}

}  // namespace qb::app
