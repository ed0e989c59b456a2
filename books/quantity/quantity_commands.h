#pragma once
// The navigator commands of the quantity-amount ledgers (group "Account").

namespace qb::books {

void RegisterQuantityLedgerCommands();

}  // namespace qb::books
