#include "cashier/bank_statements.h"

#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_hooks.h"

namespace qb::cashier {

void UnlinkBankStatementLines(Db& db, int period, const QString& group, int number) {
    const QString stored = group.trimmed().isEmpty() ? QStringLiteral(" ") : group;
    (void)db.exec("UPDATE TRBankChkNote SET FChecked = 0, FAutoChecked = 0, FVPeriod = NULL, FVGroup = NULL, "
                  "FVNum = NULL WHERE FVPeriod = ? AND FVGroup = ? AND FVNum = ?",
                  {period, stored, number});
    ClearCurrentError();
}

void RegisterCashierModule() {
    voucher::VoucherStoreHooks hooks = voucher::StoreHooks();
    hooks.unlinkBankStatementLines = [](Db& db, const voucher::VoucherId& v) {
        UnlinkBankStatementLines(db, v.period, v.group, v.number);
    };
    voucher::SetVoucherStoreHooks(hooks);
}

}  // namespace qb::cashier
