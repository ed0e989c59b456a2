/*
 * Reads account-set parameters from GLPref, either one column or a whole CashierPrefs, and returns
 * read errors to the caller.
 */
#include "cashier/cashier_prefs.h"

#include "db/calendar.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

namespace qb::cashier {

Result<Value> PrefValue(Db& db, const char* column) {
    // The column name goes into the SQL text because a name cannot be bound; pass a fixed column
    // name.
    return db.scalar(QStringLiteral("SELECT %1 FROM GLPref").arg(QString::fromLatin1(column)));
}

Result<CashierPrefs> ReadCashierPrefs(Db& db) {
    auto q = db.prepare(QStringLiteral(
        "SELECT FStartYear, FCurrYear, FCurrPeriod, FBaseCy, FCashAc, FGroupVch, FCompany FROM GLPref"));
    if (!q)
        return q.error();
    auto row = q->next();
    if (!row)
        return row.error();
    CashierPrefs p;
    // Without a GLPref row the defaults stay and the result still counts as success.
    if (*row) {
        ReadColumns(*q, 0, p.startYear, p.currentYear, p.currentPeriod);
        p.baseCurrency = q->getText(3).trimmed();
        p.cashAccount = q->getText(4).trimmed();
        p.voucherGroups = q->getBool(5);
        p.company = q->getText(6);
    }
    // Ends the read before PeriodsInYear is called on the same database.
    q->reset();
    int year = p.currentYear;
    p.periodsPerYear = db::PeriodsInYear(db, year);
    return p;
}

}  // namespace qb::cashier
