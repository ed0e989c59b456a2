/*
 * Puts cashier entries into the navigator's command table, raises a cashier window that is already
 * open, and stops an opener while the cashier is not enabled.
 */
#include "cashier/window_launch.h"

#include "cashier/journal_helpers.h"
#include "common/commands/command_table.h"
#include "common/messages.h"
#include "platform/current_error.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace qb::cashier {

void RegisterCashierCommandTable(std::initializer_list<CashierCommand> commands) {
    for (const CashierCommand& c : commands)
        common::RegisterNavigatorCommand(
            {QStringLiteral("TR"), QString::fromLatin1(c.name), QString::fromUtf8(c.caption), c.open});
}

void BringCashierWindowForward(QWidget* window) {
    // Inside an MDI area the sub-window is the frame to restore and activate; a window without one
    // is raised as a top-level window.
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

bool CashierEnabledOrSay(Db& db) {
    auto enabled = CashierEnabled(db);
    // Cleared whatever the read gave, so a failed read leaves no error behind and is told as "not
    // enabled".
    ClearCurrentError();
    if (enabled && *enabled)
        return true;
    common::ShowInfo(QString::fromUtf8(kCashierNotEnabledText));
    return false;
}

}  // namespace qb::cashier
