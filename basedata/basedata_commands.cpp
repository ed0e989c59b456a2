/*
 * Ties navigator entries to the dialogs they open. Registration only stores callbacks; the current
 * set is looked up when a list command runs, so the commands can be registered before a set is
 * open.
 */
#include "basedata/basedata_commands.h"

#include "basedata/code_list_dialogs.h"
#include "basedata/dlgAcctCheck.h"
#include "basedata/dlgListAcct.h"
#include "basedata/dlgListCy.h"
#include "basedata/dlgListObj.h"
#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "db/schema/rights_catalogue.h"

#include <QApplication>

namespace qb::basedata {

namespace {

// The list dialogs need an open set; they are modal over the frame.
template <typename Dialog>
void runList() {
    // With no set open the command does nothing. The dialog lives on the stack and borrows the Db,
    // which must stay open until exec() returns.
    if (Db* db = db::CurrentDb()) {
        Dialog dialog(*db, QApplication::activeWindow());
        dialog.exec();
    }
}

}  // namespace

void RegisterBaseDataCommands() {
    // Supplies the display name for the log id of the validity check.
    db::RegisterLogFunctionNames({{kAcctCheckLogId, "科目合法性检查"}});
    using common::RegisterNavigatorCommand;
    RegisterNavigatorCommand({"Account", "mnuWAdminAcct", QStringLiteral("会计科目(&A)..."), &runList<dlgListAcct>});
    RegisterNavigatorCommand({"Account", "mnuWAdminObj", QStringLiteral("核算项目(&O)..."), &runList<dlgListObj>});
    RegisterNavigatorCommand({"Account", "mnuWAdminCy", QStringLiteral("币别(&C)..."), &runList<dlgListCy>});
    // This entry goes through OpenAcctCheck instead of runList, so the test for an open set above
    // does not cover it.
    RegisterNavigatorCommand({"Account", "mnuWAdminAcctCheck", QStringLiteral("科目合法性检查(&K)..."),
                              [] { OpenAcctCheck(QApplication::activeWindow()); }});
    // The employees' code lists belong with the payroll's tools.
    RegisterNavigatorCommand({"Pay", "MEmpGroup", QStringLiteral("职员类别(&G)..."), &runList<dlgListEmpGroup>});
    RegisterNavigatorCommand({"Pay", "MEmpDegree", QStringLiteral("文化程度(&D)..."), &runList<dlgListDegree>});
    RegisterNavigatorCommand({"Pay", "MEmpDuty", QStringLiteral("职务(&U)..."), &runList<dlgListDuty>});
}

}  // namespace qb::basedata
