#include "cashier/cashier_close.h"

#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <algorithm>

namespace qb::cashier {

int LastClosedCashierPeriod(Db& db, int year, int kind) {
    int period = 0;
    if (auto closed = db.scalar("SELECT FTRClosedDate FROM GLPref"); closed && !closed->isMissing()) {
        const QDate date = closed->toDate();
        if (date.isValid())
            period = db::PeriodOfDate(db, date);
    }
    const QString table = kind == 1 ? QStringLiteral("TRCashJnl") : QStringLiteral("TRBankJnl");
    if (db.tableExists(table) && db.columnExists(table, QStringLiteral("FBeenClosed"))) {
        auto v = db.scalar(QStringLiteral("SELECT MAX(FPeriod) FROM %1 WHERE IFNULL(FBeenClosed, 0) <> 0 AND "
                                          "CAST(strftime('%Y', FDate) AS INTEGER) = ?")
                               .arg(table),
                           {year});
        if (v && !v->isMissing())
            period = std::max(period, int(v->toInt()));
        else if (!v)
            ClearCurrentError();
    }
    return period;
}

}  // namespace qb::cashier
