/*
 * Ties the voucher entries of the navigator to the windows they open, and opens or reuses the
 * voucher journal. The journal routes build a LaunchPlan on the current database, add a filter
 * callback and pass it to common::LaunchWindow; without a database they do nothing. A replaceable
 * import hook is kept here too, so the import can be supplied from elsewhere at run time.
 */
#include "voucher/voucher_commands.h"

#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "voucher/descriptions/dlgFindExp.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/journal/frmVchSum.h"
#include "voucher/journal/frmVchcheck.h"
#include "voucher/rules/voucher_group_commands.h"
#include "voucher/templates/dlgVchTemp.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace qb::voucher {

// Fixes the object pair 0, 1 that voucher windows are checked under, so callers vary the mask. The
// create and filter callbacks are left for the caller to set.
common::LaunchPlan VoucherLaunchPlan(std::int32_t accessMask, const QString& functionId, const QString& windowName) {
    common::LaunchPlan plan;
    plan.objectType = 0;
    plan.object = 1;
    plan.accessMask = accessMask;
    plan.functionId = functionId;
    plan.windowName = windowName;
    return plan;
}

namespace {

// The journal under the voucher query right.
common::LaunchPlan JournalPlan(Db& db, const QString& functionId) {
    common::LaunchPlan plan = VoucherLaunchPlan(2, functionId, QStringLiteral("frmJournal"));
    // Captures the database by reference, so it must outlive the plan.
    plan.create = [&db] { return new frmJournal(db); };
    return plan;
}

}  // namespace

void OpenVoucherFilter(int mode) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    common::LaunchPlan plan = JournalPlan(*db, QStringLiteral("F001001"));
    // The static cast relies on JournalPlan's create callback making a frmJournal; a plan with
    // another window must not reuse this filter.
    plan.filter = [mode](QWidget* window) { return static_cast<frmJournal*>(window)->runOpeningFilter(mode); };
    common::LaunchWindow(plan);
}

namespace {

// The function-local static is built on first use, so a hook can be set even during static
// initialization.
std::function<bool()>& importHook() {
    static std::function<bool()> hook;
    return hook;
}

// Searches inside each top-level window first, as a journal in an MDI area is a child there, and
// then tests the window itself. A journal without the property matches an empty tag.
frmJournal* LoadedJournal(const QString& tag) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (frmJournal* j : top->findChildren<frmJournal*>())
            if (j->property("Tag").toString() == tag)
                return j;
        if (auto* j = qobject_cast<frmJournal*>(top); j && j->property("Tag").toString() == tag)
            return j;
    }
    return nullptr;
}

}  // namespace

// Replaces the previous hook; an empty function removes it.
void SetVoucherImportHook(std::function<bool()> hook) { importHook() = std::move(hook); }

bool HasVoucherImportHook() { return bool(importHook()); }

// False means either no hook or a hook that returned false; HasVoucherImportHook tells them apart.
bool RunVoucherImportHook() { return importHook() && importHook()(); }

void ShowVoucherJournal(const QString& tag) {
    if (frmJournal* j = LoadedJournal(tag)) {
        j->BuildVoucherJournal();
        // Inside an MDI area the parent is the subwindow, which has to be activated through its
        // area. A journal with no such parent is activated as a window.
        QWidget* frame = j->parentWidget();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        else
            j->activateWindow();
        return;
    }
    Db* db = db::CurrentDb();
    if (!db)
        return;
    common::LaunchPlan plan = JournalPlan(*db, QString());
    // Builds the journal directly instead of running the opening filter that OpenVoucherFilter
    // uses.
    plan.filter = [](QWidget* window) {
        static_cast<frmJournal*>(window)->BuildVoucherJournal();
        return true;
    };
    common::LaunchWindow(plan);
}

void RegisterVoucherCommands() {
    using common::RegisterNavigatorCommand;
    // The journal opens its vouchers in the entry window.
    InstallJournalVoucherOpener([](QPushButton* navButton) { ShowVoucher(navButton); });
    RegisterNavigatorCommand({"Account", "mnuWVchEntry", QStringLiteral("凭证录入(&E)"), [] { EnterNewVoucher(); }});
    RegisterNavigatorCommand({"Account", "mnuWVchView", QStringLiteral("凭证查询(&V)"), [] { OpenVoucherFilter(0); }});
    RegisterNavigatorCommand({"Account", "mnuWVchAuditing", QStringLiteral("凭证审核(&A)"), [] { OpenVoucherFilter(1); }});
    RegisterNavigatorCommand(
        {"Account", "mnuWVchAuditingBatch", QStringLiteral("成批审核(&B)"), [] { OpenVoucherFilter(1); }});
    RegisterNavigatorCommand(
        {"Account", "mnuWVchAuditingSingle", QStringLiteral("单张审核(&S)"), [] { OpenVoucherAudit(); }});
    RegisterNavigatorCommand({"Account", "mnuWVchCheck", QStringLiteral("凭证检查(&C)"), [] { OpenVoucherCheck(); }});
    RegisterNavigatorCommand({"Account", "mnuWVchSum", QStringLiteral("凭证汇总(&S)"), [] { OpenVoucherSummary(); }});
    RegisterNavigatorCommand({"Account", "mnuWVchModal", QStringLiteral("模式凭证(&M)"), [] { OpenVoucherTemplates(); }});
    RegisterVoucherGroupCommand();
    RegisterNavigatorCommand({"Account", "mnuWAdminExp", QStringLiteral("摘要库(&E)..."), [] { ShowExplanations(); }});
    RegisterDescriptionPicker();
}

}  // namespace qb::voucher
