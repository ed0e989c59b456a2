#include "period/rate_adjustment.h"

#include "period/autotrans/transfer_template.h"
#include "period/period_end/period_end_schema.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_hooks.h"

namespace qb::period {

void RestoreAdjustedRates(Db& db, int period, const QString& group, int number) {
    const Params key = {period, group, number};
    (void)db.exec("UPDATE GLCy SET FBegRate = h.FBegRate, FEndRate = h.FEndRate "
                  "FROM (SELECT FCyID, FBegRate, FEndRate FROM GLRateAdjHist "
                  "      WHERE FPeriod = ? AND FGroup = ? AND FNum = ?) AS h "
                  "WHERE GLCy.FCyID = h.FCyID",
                  key);
    (void)db.exec("DELETE FROM GLRateAdjHist WHERE FPeriod = ? AND FGroup = ? AND FNum = ?", key);
    ClearCurrentError();
}

void RegisterPeriodModule() {
    RegisterPeriodEndTables();
    RegisterAutoTransferTables();
    voucher::VoucherStoreHooks hooks = voucher::StoreHooks();
    hooks.restoreAdjustedRates = [](Db& db, const voucher::VoucherId& v) {
        RestoreAdjustedRates(db, v.period, v.group, v.number);
    };
    voucher::SetVoucherStoreHooks(hooks);
}

}  // namespace qb::period
