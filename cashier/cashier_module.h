#pragma once
// The cashier's registration in the one list of modules: its scratch tables
// and the voucher store's hook to the bank statements.

#include "db/schema/schema.h"

#include <vector>

namespace qb::cashier {

// TRCashBankJnlShow (the journal windows' display rows, by window key FUID
// and display position FID) and TRCashBankJnlTemp (same layout; the key
// kind "BankJnl" probes it): the bank journal's columns plus FUID and FID;
// TRBankBalReport: the balance-adjustment statement's rows by window key
// FUID and position FID.
std::vector<db::TableDdl> CashierScratchTables();

// Registers the scratch tables and installs the voucher store's hook to
// UnlinkBankStatementLines.  Calling it again changes nothing.
void RegisterCashierModule();

}  // namespace qb::cashier
