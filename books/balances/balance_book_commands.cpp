/*
 * Adds three entries to the navigator's command table, pairing a menu key and a Chinese caption
 * with a callback that opens one balance book. Registration only stores the callbacks; a book
 * opens when its entry's callback is later run.
 */
#include "books/balances/frmAcctBal.h"
#include "books/balances/frmGenLdg.h"
#include "books/balances/frmTrialBal.h"
#include "common/commands/command_table.h"

namespace qb::books {

void RegisterBalanceBookCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWGenLdg"),
                                      QString::fromUtf8("总分类账"), [] { OpenGeneralLedger(); }});
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWAcctBal"),
                                      QString::fromUtf8("科目余额表"), [] { OpenAccountBalanceSheet(); }});
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWTrailBal"),
                                      QString::fromUtf8("试算平衡表"), [] { OpenTrialBalance(); }});
}

}  // namespace qb::books
