/*
 * Ties menu names and captions to the functions that open the cheque and fund windows, by passing
 * one table to the shared registration; a new command needs one more row.
 */
#include "cashier/cheque_commands.h"

#include "cashier/dlgCashCheck.h"
#include "cashier/frmBankAccount.h"
#include "cashier/frmTRCheque.h"
#include "cashier/frmTRDayRpt.h"
#include "cashier/window_launch.h"

namespace qb::cashier {

void RegisterChequeCommands() {
    RegisterCashierCommandTable({
        {"mnuTRBankAccount", "支票购置登记", OpenChequePurchases},
        {"mnuTRCheque", "支票领用登记", OpenChequeIssues},
        {"mnuTRChequeRequest", "领用与报销", OpenChequeRequests},
        {"mnuTRDayRpt", "资金日报表", OpenFundDailyReport},
        {"mnuTRPeriodRpt", "资金月报表", OpenFundPeriodReport},
        {"mnuTRCashCheck", "现金盘点与对账", OpenCashCheck},
    });
}

}  // namespace qb::cashier
