#pragma once
// Budgets and account warnings in the program: the checks installed into
// the voucher entry window, and the navigator's commands.

namespace qb::reports {

// Installs the entry-time check and the save-time check into the voucher
// entry window (once per process is enough; again replaces them).
void InstallAccountWarningChecks();

// The commands of the account group: 预警 (while the set has DSPref).
void RegisterWarningCommands();

}  // namespace qb::reports
