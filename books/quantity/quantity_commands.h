#pragma once
// The navigator commands of the quantity-amount ledgers and the
// multi-column ledger (group "Account").

namespace qb::books {

void RegisterQuantityLedgerCommands();

}  // namespace qb::books
