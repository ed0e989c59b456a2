#pragma once
// What the book windows' tests share: answering the next modal dialog, a
// print host that records what the shell prints instead of showing Qt's
// dialogs, and stand-ins of the frame's window runner.

#include "common/commands/launch_plan.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/qt_fwd.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qb {
class Db;
}

namespace qb::test {

// The states the operation log holds for a function id, in order.
std::vector<int> LogStates(Db& db, const char* id);

// Runs `prepare` on the next modal dialog, then presses its button.
void PressInNextModal(const char* button, std::function<void(QWidget*)> prepare = {});

// Records every print and preview of a grid (the grid, its action and its
// title line) and the sheets of the last preview of pre-printed pages.
struct RecordingPrintHost : LedgerPrintHost {
    bool pageSetup(LedgerGrid&) override { return true; }
    bool print(LedgerGrid& grid, int action) override;
    void preview(LedgerGrid& grid) override;
    void previewPages(LedgerPageSource& source, QWidget*) override;

    std::vector<std::pair<const LedgerGrid*, int>> actions;
    std::vector<QString> titles;
    std::vector<QStringList> sheets;
};

// While it lives, the frame's window runner is a stand-in that keeps each
// window it opens (the plan's window, its filter expected to pass); the
// runner before comes back at its end.
struct KeepingLauncher {
    KeepingLauncher();
    ~KeepingLauncher();
    std::vector<std::unique_ptr<QWidget>> opened;

private:
    common::WindowLauncher m_previous;
};

// While it lives, the frame's window runner is a stand-in that runs as the
// frame does: the plan's right (when it names one), log 1, the window (log
// 4 when none is made), its filter (cancelled: log 2 and the window
// deleted), log 3.  The windows it opened are listed, not owned.
struct LoggingLauncher {
    LoggingLauncher();
    ~LoggingLauncher();
    std::vector<QWidget*> opened;

private:
    common::WindowLauncher m_previous;
};

// A stand-in of the frame's window runner that runs as the frame does: the
// plan's right (when it names one), log 1, the window (log 4 when none is
// made), its filter (cancelled: log 2 and the window deleted), log 3; the
// windows it opens are kept in `opened`, which owns them.  With
// `bringToFront`, a plan whose window is open already raises that one.
common::WindowLauncher OwningLauncher(std::vector<std::unique_ptr<QWidget>>& opened, bool bringToFront = false);

}  // namespace qb::test
