#pragma once

#include "books/shell/book_window.h"

namespace qb::payroll {

// The set-up every payroll report window shares: the print right of the
// payroll reports, no cover, page-of or pre-printed tools, and the log ids of
// its print, page set-up and fonts (an empty id logs nothing).  The caller
// adds what is its own (export caption, help topic).
books::BookWindowSetup PayReportWindowSetup(const QString& windowName, const QString& printLog,
                                            const QString& pageSetupLog, const QString& titleFontLog,
                                            const QString& fontLog);

}  // namespace qb::payroll
