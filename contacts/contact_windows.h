#pragma once
// What the contact windows (the statement, the aging, the contract journal
// and the contract reports) share on top of the book-window shell: their
// set-up, and the value of an exported cell.

#include "books/shell/book_window.h"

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

}  // namespace qb::contacts
