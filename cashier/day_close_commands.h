#pragma once
// The navigator's commands of the cashier's opening balances, close and
// reverse close (group TR).

namespace qb::cashier {

// mnuTRInitCashBal 现金余额初始录入, mnuTRInitBankBal 银行存款初始录入,
// mnuWTRClosing 出纳扎账, mnuTRUnClose 出纳反轧账.
void RegisterDayCloseCommands();

}  // namespace qb::cashier
