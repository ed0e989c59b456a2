#pragma once
// How a module opens its document windows: it describes the window in a
// LaunchPlan and hands it to LaunchWindow.  The runner behind LaunchWindow
// belongs to the shell, which installs it at start-up: it checks the user's
// right, brings an open window of the same name to the front, otherwise logs
// the start (state 1), runs the window's filter dialog modally and shows the
// window (state 3) or gives it up (state 2); a window that cannot be made is
// logged 4.  Modules sit below the shell, so they reach it only through this
// interface.

#include "platform/qt_fwd.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace qb::common {

struct LaunchPlan {
    // The right the command needs; a mask of 0 asks no right (object type 0
    // is the vouchers', a real right).
    std::int32_t objectType = 0;
    std::int32_t object = 0;
    std::int32_t accessMask = 0;
    QString functionId;   // the operation-log id; empty: nothing logged
    QString windowName;   // object name of the window, to find one open
    // Makes the window (not shown yet).  nullptr: nothing opens, logged 4.
    std::function<QWidget*()> create;
    // The filter dialog, modal; true when it was left with "OK".  Empty: the
    // window has no filter and opens at once.
    std::function<bool(QWidget* window)> filter;
};

enum class LaunchOutcome { Refused, BroughtToFront, Opened, Cancelled, Failed };

using WindowLauncher = std::function<LaunchOutcome(const LaunchPlan& plan)>;
// Installs the runner (an empty function uninstalls); returns the previous one.
WindowLauncher InstallWindowLauncher(WindowLauncher launcher);
// Runs the plan through the installed runner; Failed when none is installed.
LaunchOutcome LaunchWindow(const LaunchPlan& plan);

}  // namespace qb::common
