/*
 * Prepares the common settings of the cashier's book windows and reloads a grid without losing the
 * user's place.
 */
#include "cashier/cashier_windows.h"

#include "platform/ledger_grid/ledger_grid.h"

namespace qb::cashier {

books::BookWindowSetup CashierBookSetup(const char* windowName, books::BookPrintRight printRight, const char* print,
                                        const char* pageSetup, const char* titleFont, const char* font) {
    books::BookWindowSetup s;
    s.windowName = QString::fromLatin1(windowName);
    s.printRight = std::move(printRight);
    books::BookLogIds log;
    log.print = QString::fromLatin1(print);
    log.coverPrint.clear();
    log.coverPreview.clear();
    log.pageSetup = QString::fromLatin1(pageSetup);
    log.titleFont = QString::fromLatin1(titleFont);
    log.font = QString::fromLatin1(font);
    log.coverTitleFont.clear();
    log.coverFont.clear();
    s.log = log;
    s.tools.cover = false;
    s.tools.currentPage = false;
    s.tools.notePrint = false;
    return s;
}

void ReloadKeepingRow(LedgerGrid& grid, int bodyRows) {
    // Taken before setRows, since a resize may move the current row.
    const int current = grid.currentRow();
    grid.setRows(grid.fixedRows() + bodyRows);
    grid.reloadRows();
    // Body rows start at fixedRows() + 1. With 1 fixed and 3 body rows, row 3 stays current while
    // a former row 6 falls back to row 2; an empty body gets no current row set.
    if (bodyRows > 0)
        grid.setCurrentRow(current > grid.fixedRows() && current <= grid.rows() ? current : grid.fixedRows() + 1);
}

}  // namespace qb::cashier
