/*
 * Opens the two journal windows and registers the cashier's menu commands. Each kind of window has
 * one shared slot that the openers fill and the query functions read, so a second request finds
 * the first window and brings it forward. The slots are QPointers, which turn null when the window
 * is destroyed; the next request then builds a new one.
 */
#include "cashier/cashier_commands.h"

#include "admin/rights.h"
#include "cashier/cheque_commands.h"
#include "cashier/day_close_commands.h"
#include "cashier/frmBankJournal.h"
#include "cashier/frmCashJournal.h"
#include "cashier/journal_filter_dialog.h"
#include "cashier/reconciliation_commands.h"
#include "cashier/window_launch.h"
#include "db/current_db.h"
#include "db/scratch_db.h"

#include <QPointer>

namespace qb::cashier {

namespace {

QPointer<frmCashJournal>& cashWindow() {
    static QPointer<frmCashJournal> w;
    return w;
}

QPointer<frmBankJournal>& bankWindow() {
    static QPointer<frmBankJournal> w;
    return w;
}

template <class Window>
void openJournal(QPointer<Window>& open, std::int32_t mask, const char* functionId, const char* windowName) {
    // Both databases must be open; otherwise the command ends silently. The right is asked before
    // the window is looked up, so it also applies to bringing an open one forward.
    Db* db = db::CurrentDb();
    Db* scratch = db::TempDb();
    if (!db || !scratch)
        return;
    if (!admin::HasAccess(4, 0, mask, true))
        return;
    if (open) {
        BringCashierWindowForward(open);
        return;
    }
    if (!CashierEnabledOrSay(*db))
        return;
    // The right was asked above.
    LaunchCashierWindow(open, functionId, windowName, [db, scratch] { return new Window(*db, *scratch); });
}

}  // namespace

frmCashJournal* OpenCashJournalWindow() {
    return cashWindow().data();
}

frmBankJournal* OpenBankJournalWindow() {
    return bankWindow().data();
}

void OpenCashJournal() {
    openJournal(cashWindow(), 4, "F006017", "frmCashJournal");
}

void OpenBankJournal() {
    openJournal(bankWindow(), 32, "F006029", "frmBankJournal");
}

frmBankJournal* OpenBankOpeningItems(const QString& account, const QString& currency) {
    Db* db = db::CurrentDb();
    Db* scratch = db::TempDb();
    if (!db || !scratch)
        return nullptr;
    // An open window keeps what it shows; account and currency go unused in that case.
    if (bankWindow()) {
        BringCashierWindowForward(bankWindow());
        return bankWindow();
    }
    LaunchCashierWindow(
        bankWindow(), nullptr, "frmBankJournal",
        [db, scratch, account, currency] {
            auto* w = new frmBankJournal(*db, *scratch);
            // Set inside the factory, so the launcher receives a window that already has its
            // account and currency.
            w->setOpeningItems(account, currency);
            return w;
        },
        false);
    // Read from the slot again, so the caller gets nullptr when no window was left there.
    return bankWindow();
}

void RegisterCashierCommands() {
    RegisterCashierCommandTable({
        {"mnuTRCashJnl", "现金日记账", OpenCashJournal},
        {"mnuTRBankJnl", "银行日记账", OpenBankJournal},
    });
    RegisterReconciliationCommands();
    RegisterDayCloseCommands();
    RegisterChequeCommands();
}

}  // namespace qb::cashier
