#include "cashier/cashier_commands.h"

#include "admin/rights.h"
#include "cashier/cheque_commands.h"
#include "cashier/day_close_commands.h"
#include "cashier/frmBankJournal.h"
#include "cashier/frmCashJournal.h"
#include "cashier/journal_filter_dialog.h"
#include "cashier/reconciliation_commands.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/scratch_db.h"
#include "platform/current_error.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QPointer<frmCashJournal>& cashWindow() {
    static QPointer<frmCashJournal> w;
    return w;
}

QPointer<frmBankJournal>& bankWindow() {
    static QPointer<frmBankJournal> w;
    return w;
}

void bringForward(QWidget* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (sub->isMinimized())
            sub->showMaximized();
        sub->show();
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    } else {
        window->show();
        window->raise();
        window->activateWindow();
    }
    window->setFocus();
}

// The cashier counts as enabled; a failed read counts as not enabled.
bool cashierEnabled(Db& db) {
    auto enabled = CashierEnabled(db);
    ClearCurrentError();
    if (enabled && *enabled)
        return true;
    common::ShowInfo(u(kCashierNotEnabledText));
    return false;
}

template <class Window>
void openJournal(QPointer<Window>& open, std::int32_t mask, const char* functionId, const char* windowName) {
    Db* db = db::CurrentDb();
    Db* scratch = db::TempDb();
    if (!db || !scratch)
        return;
    if (!admin::HasAccess(4, 0, mask, true))
        return;
    if (open) {
        bringForward(open);
        return;
    }
    if (!cashierEnabled(*db))
        return;
    common::LaunchPlan plan;  // the right was asked above
    plan.functionId = QString::fromLatin1(functionId);
    plan.windowName = QString::fromLatin1(windowName);
    plan.create = [db, scratch, &open]() -> QWidget* {
        auto* w = new Window(*db, *scratch);
        open = w;
        return w;
    };
    plan.filter = [](QWidget* window) {
        auto* w = static_cast<Window*>(window);
        if (!w->filterDialog().run())
            return false;
        w->firstActivation();
        return true;
    };
    common::LaunchWindow(plan);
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
    if (bankWindow()) {
        bringForward(bankWindow());
        return bankWindow();
    }
    common::LaunchPlan plan;
    plan.windowName = QStringLiteral("frmBankJournal");
    plan.create = [db, scratch, account, currency]() -> QWidget* {
        auto* w = new frmBankJournal(*db, *scratch);
        w->setOpeningItems(account, currency);
        bankWindow() = w;
        return w;
    };
    plan.filter = [](QWidget* window) {
        static_cast<frmBankJournal*>(window)->firstActivation();
        return true;
    };
    common::LaunchWindow(plan);
    return bankWindow();
}

void RegisterCashierCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("TR"), QStringLiteral("mnuTRCashJnl"), u("现金日记账"),
                                      [] { OpenCashJournal(); }});
    common::RegisterNavigatorCommand({QStringLiteral("TR"), QStringLiteral("mnuTRBankJnl"), u("银行日记账"),
                                      [] { OpenBankJournal(); }});
    RegisterReconciliationCommands();
    RegisterDayCloseCommands();
    RegisterChequeCommands();
}

}  // namespace qb::cashier
