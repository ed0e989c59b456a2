/*
 * Blanks a voucher's key on every statement line matching all three parts, in a single update.
 */
#include "cashier/bank_statements.h"

#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::cashier {

void UnlinkBankStatementLines(Db& db, int period, const QString& group, int number) {
    // Trimming only tests for blankness; any other group is compared with its spaces kept.
    const QString stored = group.trimmed().isEmpty() ? QStringLiteral(" ") : group;
    (void)db.exec("UPDATE TRBankChkNote SET FVPeriod = NULL, FVGroup = NULL, FVNum = NULL "
                  "WHERE FVPeriod = ? AND FVGroup = ? AND FVNum = ?",
                  {period, stored, number});
    ClearCurrentError();
}

}  // namespace qb::cashier
