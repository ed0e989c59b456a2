#pragma once
// The contacts module's start-up registrations.

namespace qb::contacts {

// The scratch tables of the open-item windows, the open-item list as the
// business-number picker of the voucher windows and the ledger filter, and
// BuildContactBalances behind the account editor's hook, the names of the
// contact windows' log ids.
void RegisterContactsModule();

// The navigator's 核销往来业务 (mnuWTSListTrans), 往来对账单 (mnuWTSStmt) and
// 账龄分析表 (mnuWTSAging), group "STM".
void RegisterContactsCommands();

}  // namespace qb::contacts
