/*
 * Gives four log function ids their display names and adds the two options commands to the
 * navigator, each with the function that opens its dialog.
 */
#include "app/options/options_commands.h"

#include "admin/account_set.h"
#include "app/options/dlgOptions.h"
#include "app/options/dlgSysOptions.h"
#include "common/commands/command_table.h"
#include "db/schema/rights_catalogue.h"

namespace qb::app {

void RegisterOptionsCommands() {
    db::RegisterLogFunctionNames({
        {"D001000", "设置账套选项"},
        {"D010003", "调整凭证字顺序"},
        {"D011001", "设置结算方式"},
        {"D011002", "删除结算方式"},
    });
    using common::RegisterNavigatorCommand;
    // The open set is tested when the command runs, not at registration; with no set open the
    // command does nothing.
    RegisterNavigatorCommand({"MAIN", "mnuAisOptions", QStringLiteral("账套选项(&O)"), [] {
                                  if (admin::IsAccountSetOpen()) OpenAccountSetOptions();
                              }});
    // The navigator's tool "SystemSetup" and its menu entry are one command.
    RegisterNavigatorCommand({"MAIN", "SystemSetup", QStringLiteral("系统设置(&S)..."), [] { ShowSystemSettings(); }});
}

}  // namespace qb::app
