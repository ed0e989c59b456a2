/*
 * Puts the account-set administration entries into the navigator's command table and opens the
 * operation-log viewer through the common window launcher. Each entry pairs a command name and a
 * menu caption with a callback, so whether an account set is open is looked up when the command
 * runs and not when it is registered. The log viewer is described in a LaunchPlan, whose callbacks
 * create the window and, if a dialog is installed, apply its filter.
 */
#include "admin/admin_commands.h"

#include "admin/account_set.h"
#include "admin/account_set_commands.h"
#include "admin/backup_restore.h"
#include "admin/dlgAccessManager.h"
#include "admin/dlgChangePwd.h"
#include "admin/dlgLogon.h"
#include "admin/frmOperationLog.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "db/current_db.h"

#include <QApplication>

namespace qb::admin {

void ShowOperationLog() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    common::LaunchPlan plan;
    plan.objectType = kShowLogObjectType;
    plan.object = kShowLogObject;
    plan.accessMask = kShowLogMask;
    plan.functionId = QString::fromLatin1(kShowLogFunctionId);
    plan.windowName = QStringLiteral("frmShowLog");
    // The pointer is captured by value, so the callback does not depend on this function's local
    // variable.
    plan.create = [db] { return new frmShowLog(*db); };
    // The viewer opens on the whole log; a filter dialog installed in its
    // place (tests) is shown before it opens.
    if (frmShowLog::FilterDialog dialog = frmShowLog::InstalledFilterDialog())
        plan.filter = [dialog](QWidget* window) {
            LogFilter filter;
            if (!dialog(filter))
                return false;
            // The cast relies on the create callback above, which makes no other kind of window.
            static_cast<frmShowLog*>(window)->applyFilter(filter);
            return true;
        };
    common::LaunchWindow(plan);
}

void RegisterAdminCommands() {
    using common::RegisterNavigatorCommand;
    RegisterNavigatorCommand({"MAIN", "mnuWAdminLog", QStringLiteral("上机日志(&L)..."), [] { ShowOperationLog(); }});
    RegisterNavigatorCommand({"MAIN", "mnuChangeOperator", QStringLiteral("更换操作员(&U)..."),
                              [] { ChangeOperator(); }});
    RegisterNavigatorCommand({"MAIN", "mnuWAdminUser", QStringLiteral("用户及权限管理(&U)..."), [] {
                                  // Without an open set the command does nothing.
                                  if (IsAccountSetOpen()) ShowUsersAndRights(QApplication::activeWindow());
                              }});
    RegisterNavigatorCommand({"MAIN", "mnuChangePwd", QStringLiteral("更改登录密码(&C)..."), [] {
                                  if (IsAccountSetOpen()) dlgChangePwd(QApplication::activeWindow()).exec();
                              }});
    RegisterNavigatorCommand({"MAIN", "mnuBackup", QStringLiteral("备份(&B)..."),
                              [] { RunBackupDialog(true, false); }});
    RegisterNavigatorCommand({"MAIN", "mnuUpgradeProgram", QStringLiteral("账套升级程序(&G)..."),
                              [] { RunUpgradeProgram(); }});
}

}  // namespace qb::admin
