#pragma once
// The bank reconciliation's commands in the navigator's group TR and the
// frame's work menu, and their openers.

#include <QString>

namespace qb::cashier {

class dlgBankCheck;
class frmBankBalance;
class frmBankChkNote;
class frmBankNotReach;

// 银行对账单: the right (4, 0, 128), an open statement window brought forward
// (either mode), the cashier enabled, then the statement filter and the
// window (log F006040).
void OpenBankStatement();
// The statement window's opening mode for an account and currency (the
// opening balances open it); an open statement window is only brought
// forward.
frmBankChkNote* OpenStatementOpeningItems(const QString& account, const QString& currency);
// 银行存款对账: the right (4, 0, 256), the cashier enabled, the modal
// reconciliation dialog (log F006050: 1, then 3).
void OpenBankReconciliation();
// 余额调节表: the right (114, 0, 2), the cashier enabled, the filter and the
// window (log F006051).
void OpenBankBalanceStatement();
// 长期未达账: the right (114, 0, 2), the filter in its long-outstanding mode
// and the window (log F006079).
void OpenBankNotReached();

frmBankChkNote* OpenStatementWindow();
frmBankBalance* OpenBalanceWindow();
frmBankNotReach* OpenNotReachWindow();

// Registers mnuTRBankChkNote, mnuTRBankCheck, mnuTRBankBal and mnuTRNotReach
// (group TR).
void RegisterReconciliationCommands();

}  // namespace qb::cashier
