#include "cashier/day_close_commands.h"

#include "cashier/dlgListAcctCopy.h"
#include "cashier/dlgTRClose.h"
#include "common/commands/command_table.h"

namespace qb::cashier {

void RegisterDayCloseCommands() {
    const QString tr = QStringLiteral("TR");
    common::RegisterNavigatorCommand(
        {tr, QStringLiteral("mnuWTRClosing"), QString::fromUtf8("出纳扎账"), [] { OpenCashierClose(); }});
    common::RegisterNavigatorCommand(
        {tr, QStringLiteral("mnuTRUnClose"), QString::fromUtf8("出纳反轧账"), [] { OpenCashierReverseClose(); }});
}

}  // namespace qb::cashier
