#include "reports/warnings/warning_commands.h"

#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "reports/warnings/entry_warning.h"
#include "reports/warnings/limit_checks.h"
#include "voucher/account_alert.h"

namespace qb::reports {

void InstallAccountWarningChecks() {
    InstallEntryWarningCheck();
    InstallSaveWarningCheck();
}

void RegisterWarningCommands() {
    using common::RegisterNavigatorCommand;
    RegisterNavigatorCommand({"Account", "mnuAcctWarnCheck", QStringLiteral("预警(&W)..."), [] { CheckAcctCls(); }});
    common::SetNavigatorCommandShown(QStringLiteral("mnuAcctWarnCheck"), [] {
        Db* db = db::CurrentDb();
        return db && voucher::DsPrefPresent(*db);
    });
}

}  // namespace qb::reports
