#pragma once
// Budgets and account warnings in the program: the checks installed into
// the voucher entry window, and the navigator's commands.

namespace qb::reports {

// Installs the entry-time check and the save-time check into the voucher
// entry window (once per process is enough; again replaces them).
void InstallAccountWarningChecks();

// The commands of the account group: 科目预警设置, 预警查询 and 预警 (the
// last while the set has DSPref).
void RegisterWarningCommands();

}  // namespace qb::reports
