#pragma once
// The contacts module's start-up registrations.

namespace qb::contacts {

// The scratch tables of the open-item windows, the open-item list as the
// business-number picker of the voucher windows and the ledger filter, and
// BuildContactBalances behind the account editor's hook.
void RegisterContactsModule();

// The navigator's contact commands, group "STM": 核销往来业务
// (mnuWTSListTrans).
void RegisterContactsCommands();

}  // namespace qb::contacts
