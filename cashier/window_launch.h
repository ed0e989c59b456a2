#pragma once
// What the cashier's commands and openers share: the command table, an open window brought to the front, the
// "cashier enabled" gate, and the launch plan of a window that keeps itself
// in a slot (a static QPointer), runs its filter dialog and then its first
// activation.

#include "common/commands/launch_plan.h"

#include <QPointer>
#include <QString>

#include <initializer_list>

namespace qb {
class Db;
}

namespace qb::cashier {

// One command of the navigator's group TR: its menu name, caption and opener.
struct CashierCommand {
    const char* name;
    const char* caption;  // UTF-8
    void (*open)();
};
// Registers each command of the table in group TR.
void RegisterCashierCommandTable(std::initializer_list<CashierCommand> commands);

// A minimised window comes back maximised; the window takes the focus.
void BringCashierWindowForward(QWidget* window);

// True when the cashier is enabled; otherwise (a failed read counts as not
// enabled) says so and returns false.
bool CashierEnabledOrSay(Db& db);

// Launches Window through the shell's runner.  `make` builds the window (not
// shown yet); the slot then holds it.  With a filter, the window's
// filterDialog().run() decides whether it opens; without, it opens at once.
// Either way firstActivation() runs before it is shown.
template <class Window, class Make>
void LaunchCashierWindow(QPointer<Window>& slot, const char* functionId, const char* windowName, Make make,
                         bool withFilter = true) {
    common::LaunchPlan plan;
    if (functionId)
        plan.functionId = QString::fromLatin1(functionId);
    plan.windowName = QString::fromLatin1(windowName);
    plan.create = [&slot, make]() -> QWidget* {
        Window* w = make();
        slot = w;
        return w;
    };
    plan.filter = [withFilter](QWidget* window) {
        auto* w = static_cast<Window*>(window);
        if (withFilter && !w->filterDialog().run())
            return false;
        w->firstActivation();
        return true;
    };
    common::LaunchWindow(plan);
}

}  // namespace qb::cashier
