#pragma once
// The cashier's commands in the navigator's group TR and the frame's work
// menu, and the openers of the journal windows.

#include <QString>

namespace qb::cashier {

class frmBankJournal;
class frmCashJournal;

// 现金日记账 / 银行日记账: the right to open the journal ((4, 0, 4), (4, 0,
// 32)), an open window of the kind brought forward, the cashier enabled
// (else "请在当前期间启用出纳系统后再执行本操作。"), then the filter dialog
// and the window (log F006017 / F006029: 1, then 3 or 2).
void OpenCashJournal();
void OpenBankJournal();
// The bank journal's opening items of an account and currency (the opening
// balances open it); an open bank journal window is only brought forward.
frmBankJournal* OpenBankOpeningItems(const QString& account, const QString& currency);
// The windows open now; nullptr when none.
frmCashJournal* OpenCashJournalWindow();
frmBankJournal* OpenBankJournalWindow();

// Registers mnuTRCashJnl and mnuTRBankJnl (group TR), then the bank
// reconciliation's commands (reconciliation_commands.h) and the cheque and
// fund commands (cheque_commands.h).
void RegisterCashierCommands();

}  // namespace qb::cashier
