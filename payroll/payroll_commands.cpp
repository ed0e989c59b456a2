/*
 * Adds three window-opening commands to the navigator's "Pay" group, each with a lambda that opens
 * its window when the command is run and not at registration, then lets the report launcher
 * register its own.
 */
#include "payroll/payroll_commands.h"

#include "common/commands/command_table.h"
#include "payroll/distribution/wizPayDistrb.h"
#include "payroll/dlgPayItem.h"
#include "payroll/frmPayEntry.h"
#include "payroll/reports/pay_report_launcher.h"

namespace qb::payroll {

void RegisterPayrollCommands() {
    using common::RegisterNavigatorCommand;
    RegisterNavigatorCommand({"Pay", "mnuWPayItems", QStringLiteral("核算方法(&M)..."), [] { OpenPayItems(0); }});
    RegisterNavigatorCommand({"Pay", "mnuWPayEntry", QStringLiteral("数据输入(&E)"), [] { OpenPayEntry(); }});
    RegisterNavigatorCommand(
        {"Pay", "mnuWPayDistribution", QStringLiteral("费用分配(&D)..."), [] { OpenPayDistribution(); }});
    RegisterPayReportCommands();
}

}  // namespace qb::payroll
