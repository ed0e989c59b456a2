/*
 * Registers the menu commands that open the fixed-asset reports: one fixed entry for report 0,
 * then one for each report the filter dialog offers.
 */
#include "assets/reports/fa_report_commands.h"

#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/frmFARpt.h"
#include "common/commands/command_table.h"

namespace qb::assets {

void RegisterFAReportCommands() {
    using common::RegisterNavigatorCommand;
    RegisterNavigatorCommand({"FA", "mnuWFARpt", QString::fromUtf8("报表输出(&R)"), [] { OpenFAReport(0); }});
    for (int r = 0; r < kFAReportCount; ++r) {
        if (!dlgFARptFilter::reportOffered(r))
            continue;
        // r is captured by value, so each command keeps its own number.
        RegisterNavigatorCommand({"FA", QStringLiteral("mnuFARpt%1").arg(r), FAReportTitle(r), [r] { OpenFAReport(r); }});
    }
}

}  // namespace qb::assets
