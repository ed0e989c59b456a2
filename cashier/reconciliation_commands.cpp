/*
 * Opens the bank reconciliation's windows and its modal dialog for the menu commands, and tells
 * callers which windows are open now. Each kind of window has one static QPointer, shared by its
 * opener, its getter and LaunchCashierWindow(), so a second request finds the first window instead
 * of creating another. The openers run their checks in order and return at the first that fails;
 * the command table at the end ties the menu names to them.
 */
#include "cashier/reconciliation_commands.h"

#include "admin/rights.h"
#include "cashier/dlgBankBalFilter.h"
#include "cashier/dlgBankCheck.h"
#include "cashier/dlgBankJnlFilter.h"
#include "cashier/frmBankBalance.h"
#include "cashier/frmBankChkNote.h"
#include "cashier/journal_helpers.h"
#include "cashier/window_launch.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/scratch_db.h"

#include <QApplication>
#include <QPointer>

namespace qb::cashier {

namespace {

// A QPointer turns null by itself when its window is destroyed, so after a close the openers see
// no window and launch a new one. Callers get a reference and so all work on the same pointer.
QPointer<frmBankChkNote>& statementWindow() {
    static QPointer<frmBankChkNote> w;
    return w;
}
QPointer<frmBankBalance>& balanceWindow() {
    static QPointer<frmBankBalance> w;
    return w;
}
QPointer<frmBankNotReach>& notReachWindow() {
    static QPointer<frmBankNotReach> w;
    return w;
}

}  // namespace

frmBankChkNote* OpenStatementWindow() {
    return statementWindow().data();
}
frmBankBalance* OpenBalanceWindow() {
    return balanceWindow().data();
}
frmBankNotReach* OpenNotReachWindow() {
    return notReachWindow().data();
}

void OpenBankStatement() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(4, 0, 128, true))
        return;
    // An open window is brought forward after the rights test but before the cashier test, which
    // guards only a new launch.
    if (statementWindow()) {
        BringCashierWindowForward(statementWindow());
        return;
    }
    if (!CashierEnabledOrSay(*db))
        return;
    LaunchCashierWindow(statementWindow(), "F006040", "frmBankChkNote", [db] { return new frmBankChkNote(*db); });
}

frmBankChkNote* OpenStatementOpeningItems(const QString& account, const QString& currency) {
    Db* db = db::CurrentDb();
    if (!db)
        return nullptr;
    if (statementWindow()) {
        BringCashierWindowForward(statementWindow());
        return statementWindow();
    }
    // The lambda holds account and currency by value and sets the opening items before the
    // launcher receives the window.
    LaunchCashierWindow(
        statementWindow(), nullptr, "frmBankChkNote",
        [db, account, currency] {
            auto* w = new frmBankChkNote(*db);
            w->setOpeningItems(account, currency);
            return w;
        },
        false);
    return statementWindow();
}

void OpenBankReconciliation() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(4, 0, 256, true))
        return;
    if (!CashierEnabledOrSay(*db))
        return;
    // exec() blocks until the dialog closes and its result is not read, so the second log entry is
    // written after a cancelled dialog too.
    db::WriteLog(*db, QStringLiteral("F006050"), db::LogState::Started);
    dlgBankCheck dialog(*db, QApplication::activeWindow());
    dialog.exec();
    db::WriteLog(*db, QStringLiteral("F006050"), db::LogState::Succeeded);
}

void OpenBankBalanceStatement() {
    Db* db = db::CurrentDb();
    Db* scratch = db::TempDb();
    if (!db || !scratch || !admin::HasAccess(114, 0, 2, true))
        return;
    if (balanceWindow()) {
        BringCashierWindowForward(balanceWindow());
        return;
    }
    if (!CashierEnabledOrSay(*db))
        return;
    LaunchCashierWindow(balanceWindow(), "F006051", "frmBankBalance",
                        [db, scratch] { return new frmBankBalance(*db, *scratch); });
}

void OpenBankNotReached() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(114, 0, 2, true))
        return;
    if (notReachWindow()) {
        BringCashierWindowForward(notReachWindow());
        return;
    }
    LaunchCashierWindow(notReachWindow(), "F006079", "frmBankNotReach", [db] { return new frmBankNotReach(*db); });
}

void RegisterReconciliationCommands() {
    RegisterCashierCommandTable({
        {"mnuTRBankChkNote", "银行对账单", OpenBankStatement},
        {"mnuTRBankCheck", "银行存款对账", OpenBankReconciliation},
        {"mnuTRBankBal", "余额调节表", OpenBankBalanceStatement},
        {"mnuTRNotReach", "长期未达账", OpenBankNotReached},
    });
}

}  // namespace qb::cashier
