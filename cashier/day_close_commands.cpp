#include "cashier/day_close_commands.h"

#include "cashier/dlgListAcctCopy.h"
#include "cashier/dlgTRBegBal.h"
#include "cashier/dlgTRClose.h"
#include "common/commands/command_table.h"

namespace qb::cashier {

void RegisterDayCloseCommands() {
    const QString tr = QStringLiteral("TR");
    common::RegisterNavigatorCommand({tr, QStringLiteral("mnuTRInitCashBal"), QString::fromUtf8("现金余额初始录入"),
                                      [] { OpenCashOpeningBalances(); }});
    common::RegisterNavigatorCommand({tr, QStringLiteral("mnuTRInitBankBal"), QString::fromUtf8("银行存款初始录入"),
                                      [] { OpenBankOpeningBalances(); }});
    common::RegisterNavigatorCommand(
        {tr, QStringLiteral("mnuWTRClosing"), QString::fromUtf8("出纳扎账"), [] { OpenCashierClose(); }});
    common::RegisterNavigatorCommand(
        {tr, QStringLiteral("mnuTRUnClose"), QString::fromUtf8("出纳反轧账"), [] { OpenCashierReverseClose(); }});
}

}  // namespace qb::cashier
