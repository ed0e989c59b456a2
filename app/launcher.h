#pragma once
// The one launcher of document windows.  Every command that opens a window
// goes through LaunchWindow: the user's right is checked, an open window of
// the same name is brought to the front, otherwise the start is logged
// (state 1), the window's filter dialog runs modally and the window is
// shown (state 3) or given up (state 2).

#include <QString>
#include <cstdint>
#include <functional>

class QMdiArea;
class QWidget;

namespace qb::app {

struct LaunchPlan {
    // The right the command needs; a mask of 0 asks no right (object type 0
    // is the vouchers', a real right).
    std::int32_t objectType = 0;
    std::int32_t object = 0;
    std::int32_t accessMask = 0;
    QString functionId;   // the operation-log id
    QString windowName;   // object name of the window, to find one open
    // Makes the window (not shown yet).  nullptr: nothing opens, logged 4.
    std::function<QWidget*()> create;
    // The filter dialog, modal; true when it was left with "OK".  Empty: the
    // window has no filter and opens at once.
    std::function<bool(QWidget* window)> filter;
};

enum class LaunchOutcome { Refused, BroughtToFront, Opened, Cancelled, Failed };

// mdi: where the window lives (nullptr: a top-level window).
LaunchOutcome LaunchWindow(QMdiArea* mdi, const LaunchPlan& desc);

}  // namespace qb::app
