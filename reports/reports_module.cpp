/*
 * Connects the reports code to the upgrade run, the grid's save-as-report hook, the warning
 * checks, the transfer formula answers and the sheet dialogs.
 */
#include "reports/reports_module.h"

#include "common/form_helpers.h"
#include "common/report_hooks.h"
#include "db/upgrade/upgrade_run.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/spreadsheet/sheet_dialogs.h"
#include "reports/analysis/analysis_store.h"
#include "reports/grid_report.h"
#include "reports/report_check.h"
#include "reports/report_upgrade.h"
#include "reports/transfer_formula_answers.h"
#include "reports/warnings/warning_commands.h"

namespace qb::reports {

void RegisterReportsModule() {
    // Guards the registrations, which would otherwise be added again on a second call. The hook,
    // the installs and the dialog setup below run on each call.
    static bool registered = false;
    if (!registered) {
        registered = true;
        db::AddUpgradeStepAction(38, UpgradeReportsStep);
        RegisterRelationTable();
        analysis::RegisterAnalysisTables();
    }
    common::SetSaveGridAsCustomReportHook([](LedgerGrid& grid) {
        // A scratch sheet for one save, gone when the hook returns.
        spreadsheet::Sheet sheet;
        return SaveGridAsCustomReport(grid, sheet);
    });
    InstallAccountWarningChecks();
    InstallTransferFormulaAnswers();
    // The sheet's own dialogs take the program's standard keys.
    spreadsheet::SheetDialogs().prepare = [](QDialog& dialog) {
        common::PrepareForm(&dialog, common::FormFlags::Dialog);
    };
}

}  // namespace qb::reports
