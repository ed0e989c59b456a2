/*
 * Reads one period's balance rows from GLBal and passes them to the callback one at a time in
 * account order.
 */
#include "period/balance_listing.h"

#include "platform/sql/db.h"

namespace qb::period {

Result<void> ListPeriodBalances(Db& db, int period, const std::function<void(const BalanceLine&)>& line) {
    auto q = db.prepare(QStringLiteral(
        "SELECT FAcctID, FBegBal, FDebit, FCredit, FEndBal FROM GLBal WHERE FPeriod = ? AND FClsID = 0 AND "
        "FObjID = '*' AND FCyID = '*' AND FBase = 0 ORDER BY FAcctID"));
    if (!q)
        return q.error();
    q->bind(1, period);
    for (;;) {
        // A read error can come after some lines have already reached the callback.
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            return {};
        line({q->getText(0), q->getMoney(1), q->getMoney(2), q->getMoney(3), q->getMoney(4)});
    }
}

}  // namespace qb::period
