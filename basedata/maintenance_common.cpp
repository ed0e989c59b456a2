/*
 * Small rules shared by the base-data editors: code checks, preference reads with fallbacks, and a
 * wrapper that brackets a write with log entries. Refusals travel as ordinary errors, and
 * LoggedWrite tells them apart to choose the message.
 */
#include "basedata/maintenance_common.h"

#include "admin/key_lock.h"
#include "common/messages.h"
#include "db/oplog.h"
#include "db/glpref.h"
#include "platform/sql/db.h"

namespace qb::basedata {

// An empty code passes, so callers test for that themselves. isSpace also covers tabs and the
// full-width space.
bool HasBlankOrQuote(const QString& code) {
    for (const QChar c : code)
        if (c.isSpace() || c == QLatin1Char('\''))
            return true;
    return false;
}

Result<void> MarkInitChanged(Db& db) {
    // A set without the column has nothing to mark, which counts as success.
    if (!db.columnExists(QStringLiteral("GLPref"), QStringLiteral("FInitChanged")))
        return {};
    if (auto r = db.exec(QStringLiteral("UPDATE GLPref SET FInitChanged = 1")); !r)
        return r.error();
    return {};
}

bool SetIsBeingUpgraded(Db& db) {
    return db::GetPrefOfDatabase(db, 44).toBool();
}

int CurrentPeriodOf(Db& db) {
    const int p = int(db::GetPrefOfDatabase(db, 6).toInt());
    return p > 0 ? p : 1;
}

// The lock is looked at now, so call this right after the failed attempt.
Error KeyLockRefusal() {
    return Refusal(QString::fromUtf8(admin::KeyLockIsSet() ? admin::kKeyLockHeldText : admin::kKeyLockFailedText));
}

bool LoggedWrite(Db& db, const QString& logId, const std::function<Result<void>()>& write,
                 const QString& failureText) {
    db::WriteLog(db, logId, db::LogState::Started);
    const Result<void> done = write();
    if (!done) {
        db::WriteLog(db, logId, db::LogState::Failed);
        if (IsRefusal(done.error()))
            common::ShowInfo(done.error().text);
        else
            common::ReportError(failureText);
        return false;
    }
    db::WriteLog(db, logId, db::LogState::Succeeded);
    return true;
}

}  // namespace qb::basedata
