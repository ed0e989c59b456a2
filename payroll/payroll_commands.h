#pragma once
// The payroll commands of the navigator's "工资核算" page (group "Pay").

namespace qb::payroll {

// mnuWPayItems "核算方法" (the pay items and method) and mnuWPayEntry
// "数据输入" (the entry window).
void RegisterPayrollCommands();

}  // namespace qb::payroll
