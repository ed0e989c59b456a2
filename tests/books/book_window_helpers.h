#pragma once
// What the book windows' tests share: answering the next modal dialog, and
// a print host that records what the shell prints instead of showing Qt's
// dialogs.

#include "platform/ledger_grid/ledger_grid.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace qb::test {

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

}  // namespace qb::test
