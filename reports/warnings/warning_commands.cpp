/*
 * Connects budgets and account warnings with the rest of the program by handing over functions:
 * one routine installs the voucher checks, the budget window and the log names, the other
 * registers three navigator commands.
 */
#include "reports/warnings/warning_commands.h"

#include "basedata/dlgListAcct.h"
#include "common/commands/command_table.h"
#include "db/schema/rights_catalogue.h"
#include "reports/budget/dlgBudget.h"
#include "db/current_db.h"
#include "reports/warnings/dlgListAcctWarning.h"
#include "reports/warnings/entry_warning.h"
#include "reports/warnings/limit_checks.h"
#include "reports/warnings/warning_query.h"
#include "reports/warnings/warning_support.h"
#include "voucher/account_alert.h"

namespace qb::reports {

void InstallAccountWarningChecks() {
    InstallEntryWarningCheck();
    InstallSaveWarningCheck();
    basedata::SetAccountBudgetWindow(ShowBudgetWindow);
    // The ids must be those the commands write to the log, as OpenWarningQueryFilter does with
    // kLogWarningQuery; this table gives them their readable names.
    db::RegisterLogFunctionNames({{"D003006", "科目预算"},
                                  {kLogAddWarning, "增加科目预警"},
                                  {kLogModifyWarning, "修改科目预警"},
                                  {kLogDeleteWarning, "删除科目预警"},
                                  {kLogCopyWarning, "科目预警复制至全年"},
                                  {kLogWarningQuery, "预警查询"}});
}

void RegisterWarningCommands() {
    using common::RegisterNavigatorCommand;
    RegisterNavigatorCommand(
        {"Account", "MAcctWarning", QStringLiteral("科目预警设置(&W)..."), [] { OpenAccountWarningList(); }});
    RegisterNavigatorCommand({"Account", "mnuAcctWarnQuery", QStringLiteral("预警查询"), [] { OpenWarningQueryFilter(); }});
    RegisterNavigatorCommand({"Account", "mnuAcctWarnCheck", QStringLiteral("预警(&W)..."), [] { CheckAcctCls(); }});
    // The database is looked up anew at each call, and the null test stands first because
    // DsPrefPresent needs an open one.
    common::SetNavigatorCommandShown(QStringLiteral("mnuAcctWarnCheck"), [] {
        Db* db = db::CurrentDb();
        return db && voucher::DsPrefPresent(*db);
    });
}

}  // namespace qb::reports
