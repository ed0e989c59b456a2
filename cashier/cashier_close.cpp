#include "cashier/cashier_close.h"

#include "cashier/journal_helpers.h"
#include "db/calendar.h"
#include "platform/sql/db.h"

#include <algorithm>

namespace qb::cashier {

Result<int> LastClosedCashierPeriod(Db& db, int year, int kind) {
    int period = 0;
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    auto closedPeriod = PeriodOfDateOrNone(db, *closed);
    if (!closedPeriod)
        return closedPeriod.error();
    period = *closedPeriod;
    // A close inside a period (a plain close on a day before its last) has
    // not closed that period: its end close is still to come, and the
    // period takes rows on its open days.
    if (closed->isValid() && period != 0) {
        auto next = PeriodOfDateOrNone(db, closed->addDays(1));
        if (!next)
            return next.error();
        if (*next == period)
            --period;
    }
    const bool midPeriod = closed->isValid() && period != *closedPeriod;
    const QString table = JournalTable(kind == 1 ? JournalKind::Cash : JournalKind::Bank);
    auto v = db.scalar(QStringLiteral("SELECT MAX(FPeriod) FROM %1 WHERE IFNULL(FBeenClosed, 0) <> 0 AND "
                                      "CAST(strftime('%Y', FDate) AS INTEGER) = ?")
                           .arg(table),
                       {year});
    if (!v)
        return v.error();
    // The closed rows of the open period are the days closed inside it.
    if (!v->isMissing() && !(midPeriod && int(v->toInt()) == *closedPeriod))
        period = std::max(period, int(v->toInt()));
    return period;
}

}  // namespace qb::cashier
