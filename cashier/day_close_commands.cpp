/*
 * Ties four menu command names, each with its caption and the function that opens its window, into
 * the cashier command table when RegisterDayCloseCommands() is called.
 */
#include "cashier/day_close_commands.h"

#include "cashier/dlgListAcctCopy.h"
#include "cashier/dlgTRBegBal.h"
#include "cashier/dlgTRClose.h"
#include "cashier/window_launch.h"

namespace qb::cashier {

void RegisterDayCloseCommands() {
    RegisterCashierCommandTable({
        {"mnuTRInitCashBal", "现金余额初始录入", OpenCashOpeningBalances},
        {"mnuTRInitBankBal", "银行存款初始录入", OpenBankOpeningBalances},
        {"mnuWTRClosing", "出纳扎账", OpenCashierClose},
        {"mnuTRUnClose", "出纳反轧账", OpenCashierReverseClose},
    });
}

}  // namespace qb::cashier
