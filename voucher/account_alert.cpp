/*
 * Loads and stores one program-wide flag; both functions look for the table and its column before
 * touching them, so a set without either still works.
 */
#include "voucher/account_alert.h"

#include "platform/sql/db.h"

namespace qb::voucher {

bool AccountAlertOn = false;

bool DsPrefPresent(Db& db) { return db.tableExists(QStringLiteral("DSPref")); }

void LoadAccountAlert(Db& db) {
    AccountAlertOn = false;
    if (!DsPrefPresent(db) || !db.columnExists(QStringLiteral("DSPref"), QStringLiteral("FAcctAlert")))
        return;
    auto v = db.scalar(QStringLiteral("SELECT FAcctAlert FROM DSPref LIMIT 1"));
    // A failed read and an empty table both leave the warning off.
    AccountAlertOn = v && !v->isMissing() && v->toBool();
}

void SetAccountAlert(Db& db, bool on) {
    AccountAlertOn = on;
    if (DsPrefPresent(db) && db.columnExists(QStringLiteral("DSPref"), QStringLiteral("FAcctAlert")))
        (void)db.exec(QStringLiteral("UPDATE DSPref SET FAcctAlert = ?"), {on});
}

}  // namespace qb::voucher
