#include "cashier/reconciliation_commands.h"

#include "admin/rights.h"
#include "cashier/dlgBankBalFilter.h"
#include "cashier/dlgBankCheck.h"
#include "cashier/dlgBankJnlFilter.h"
#include "cashier/frmBankBalance.h"
#include "cashier/frmBankChkNote.h"
#include "cashier/journal_helpers.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/current_error.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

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

bool cashierEnabled(Db& db) {
    auto enabled = CashierEnabled(db);
    ClearCurrentError();
    if (enabled && *enabled)
        return true;
    common::ShowInfo(u(kCashierNotEnabledText));
    return false;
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
    if (statementWindow()) {
        bringForward(statementWindow());
        return;
    }
    if (!cashierEnabled(*db))
        return;
    common::LaunchPlan plan;
    plan.functionId = QStringLiteral("F006040");
    plan.windowName = QStringLiteral("frmBankChkNote");
    plan.create = [db]() -> QWidget* {
        auto* w = new frmBankChkNote(*db);
        statementWindow() = w;
        return w;
    };
    plan.filter = [](QWidget* window) {
        auto* w = static_cast<frmBankChkNote*>(window);
        if (!w->filterDialog().run())
            return false;
        w->firstActivation();
        return true;
    };
    common::LaunchWindow(plan);
}

frmBankChkNote* OpenStatementOpeningItems(const QString& account, const QString& currency) {
    Db* db = db::CurrentDb();
    if (!db)
        return nullptr;
    if (statementWindow()) {
        bringForward(statementWindow());
        return statementWindow();
    }
    common::LaunchPlan plan;
    plan.windowName = QStringLiteral("frmBankChkNote");
    plan.create = [db, account, currency]() -> QWidget* {
        auto* w = new frmBankChkNote(*db);
        w->setOpeningItems(account, currency);
        statementWindow() = w;
        return w;
    };
    plan.filter = [](QWidget* window) {
        static_cast<frmBankChkNote*>(window)->firstActivation();
        return true;
    };
    common::LaunchWindow(plan);
    return statementWindow();
}

void OpenBankReconciliation() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(4, 0, 256, true))
        return;
    if (!cashierEnabled(*db))
        return;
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
        bringForward(balanceWindow());
        return;
    }
    if (!cashierEnabled(*db))
        return;
    common::LaunchPlan plan;
    plan.functionId = QStringLiteral("F006051");
    plan.windowName = QStringLiteral("frmBankBalance");
    plan.create = [db, scratch]() -> QWidget* {
        auto* w = new frmBankBalance(*db, *scratch);
        balanceWindow() = w;
        return w;
    };
    plan.filter = [](QWidget* window) {
        auto* w = static_cast<frmBankBalance*>(window);
        if (!w->filterDialog().run())
            return false;
        w->firstActivation();
        return true;
    };
    common::LaunchWindow(plan);
}

void OpenBankNotReached() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(114, 0, 2, true))
        return;
    if (notReachWindow()) {
        bringForward(notReachWindow());
        return;
    }
    common::LaunchPlan plan;
    plan.functionId = QStringLiteral("F006079");
    plan.windowName = QStringLiteral("frmBankNotReach");
    plan.create = [db]() -> QWidget* {
        auto* w = new frmBankNotReach(*db);
        notReachWindow() = w;
        return w;
    };
    plan.filter = [](QWidget* window) {
        auto* w = static_cast<frmBankNotReach*>(window);
        if (!w->filterDialog().run())
            return false;
        w->firstActivation();
        return true;
    };
    common::LaunchWindow(plan);
}

void RegisterReconciliationCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("TR"), QStringLiteral("mnuTRBankChkNote"), u("银行对账单"),
                                      [] { OpenBankStatement(); }});
    common::RegisterNavigatorCommand({QStringLiteral("TR"), QStringLiteral("mnuTRBankCheck"), u("银行存款对账"),
                                      [] { OpenBankReconciliation(); }});
    common::RegisterNavigatorCommand({QStringLiteral("TR"), QStringLiteral("mnuTRBankBal"), u("余额调节表"),
                                      [] { OpenBankBalanceStatement(); }});
    common::RegisterNavigatorCommand({QStringLiteral("TR"), QStringLiteral("mnuTRNotReach"), u("长期未达账"),
                                      [] { OpenBankNotReached(); }});
}

}  // namespace qb::cashier
