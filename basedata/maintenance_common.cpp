#include "basedata/maintenance_common.h"

#include "admin/key_lock.h"
#include "db/glpref.h"
#include "platform/sql/db.h"

namespace qb::basedata {

bool HasBlankOrQuote(const QString& code) {
    for (const QChar c : code)
        if (c.isSpace() || c == QLatin1Char('\''))
            return true;
    return false;
}

Result<void> MarkInitChanged(Db& db) {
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

Error KeyLockRefusal() {
    return Refusal(QString::fromUtf8(admin::KeyLockIsSet() ? admin::kKeyLockHeldText : admin::kKeyLockFailedText));
}

}  // namespace qb::basedata
