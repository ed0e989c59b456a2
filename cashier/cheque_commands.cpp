#include "cashier/cheque_commands.h"

#include "cashier/dlgCashCheck.h"
#include "cashier/frmBankAccount.h"
#include "cashier/frmTRCheque.h"
#include "cashier/frmTRDayRpt.h"
#include "common/commands/command_table.h"

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

void RegisterChequeCommands() {
    const QString tr = QStringLiteral("TR");
    common::RegisterNavigatorCommand({tr, QStringLiteral("mnuTRBankAccount"), u("支票购置登记"),
                                      [] { OpenChequePurchases(); }});
    common::RegisterNavigatorCommand({tr, QStringLiteral("mnuTRCheque"), u("支票领用登记"),
                                      [] { OpenChequeIssues(); }});
    common::RegisterNavigatorCommand({tr, QStringLiteral("mnuTRChequeRequest"), u("领用与报销"),
                                      [] { OpenChequeRequests(); }});
    common::RegisterNavigatorCommand({tr, QStringLiteral("mnuTRDayRpt"), u("资金日报表"),
                                      [] { OpenFundDailyReport(); }});
    common::RegisterNavigatorCommand({tr, QStringLiteral("mnuTRPeriodRpt"), u("资金月报表"),
                                      [] { OpenFundPeriodReport(); }});
    common::RegisterNavigatorCommand({tr, QStringLiteral("mnuTRCashCheck"), u("现金盘点与对账"),
                                      [] { OpenCashCheck(); }});
}

}  // namespace qb::cashier
