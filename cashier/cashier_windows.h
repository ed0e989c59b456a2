#pragma once
// What the cashier's book windows share.

#include "books/shell/book_window.h"

#include <QString>

#include <functional>

namespace qb {
class LedgerGrid;
}

namespace qb::cashier {

// The edit menu's band of a cashier window that puts a command of its own
// there; it joins the frame's edit menu while the window is active.
inline constexpr char kEditBand[] = "mnuEdit";

// The book-window setup every cashier window starts from: its object name,
// print right and four log ids (print, page setup, title font, font); no
// cover, no current-page print, no note print.
books::BookWindowSetup CashierBookSetup(const char* windowName, books::BookPrintRight printRight, const char* print,
                                        const char* pageSetup, const char* titleFont, const char* font);


// The grid's body set to `bodyRows` rows and every row asked for again (also
// when the count stays the same); the current row stays where it was when
// that row is still there, else the first body row is current.
void ReloadKeepingRow(LedgerGrid& grid, int bodyRows);

// Runs the dialog modally, or hands it to the runner a test installed; true
// when the dialog's tag reads "OK" afterwards.
template <class Dialog>
bool RunTaggedDialog(const std::function<void(Dialog&)>& runner, Dialog& dialog) {
    if (runner)
        runner(dialog);
    else
        dialog.exec();
    return dialog.tag() == QLatin1String("OK");
}

}  // namespace qb::cashier
