#pragma once
// What the contact windows (the statement, the aging, the contract journal
// and the contract reports) share on top of the book-window shell: their
// set-up, the print grid made from the screen's, the columns and cells of
// an export, and the 确定/取消 row of their dialogs.

#include "books/shell/book_window.h"
#include "platform/qt_fwd.h"

#include <vector>

namespace qb::common {
class ColData;
}

namespace qb::contacts {

// A contact window's set-up: no cover or pre-printed form, no cover log
// ids; the window's name, print right, the log ids of its print, page
// set-up and fonts, and its export caption.  The caller adds what is its
// own (the current-page tools and captions).
books::BookWindowSetup ContactWindowSetup(const QString& windowName, books::BookPrintRight printRight,
                                          const books::BookLogIds& log, const QString& exportCaption);

// The log ids a contact window passes: print, page set-up, title font,
// font.
books::BookLogIds ContactWindowLog(const QString& print, const QString& pageSetup, const QString& titleFont,
                                   const QString& font);

// An exported cell: the text of a number column as money when it reads as
// one (a blank stays text), any other cell as text.
void SetExportCell(common::ColData& data, int column, const QString& text, bool number);

// The print grid, already shaped by the caller, takes the screen grid's
// column widths and hiding (and its frozen columns when asked), body font,
// the five text lines with the title's font, and its rows; it is named
// `name`.
void CopyScreenToPrintGrid(const LedgerGrid& screen, LedgerGrid& print, const QString& name, bool frozen);

// The columns an export writes: shown and wider than 0, in order.
std::vector<int> ExportedColumns(const LedgerGrid& grid);

// 确定 (btnOK, the default) and 取消 (btnCancel) at the right of a row added
// to `layout`; the caller wires them.
struct OkCancelRow {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
OkCancelRow AddOkCancelRow(QDialog& dialog, QBoxLayout& layout);

}  // namespace qb::contacts
