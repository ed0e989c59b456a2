#pragma once

#include "books/shell/book_window.h"

class QComboBox;
class QWidget;

namespace qb::payroll {

// The set-up every payroll report window shares: the print right of the
// payroll reports, no cover, page-of or pre-printed tools, and the log ids of
// its print, page set-up and fonts (an empty id logs nothing).  The caller
// adds what is its own (export caption, help topic).
books::BookWindowSetup PayReportWindowSetup(const QString& windowName, const QString& printLog,
                                            const QString& pageSetupLog, const QString& titleFontLog,
                                            const QString& fontLog);

// The period box (lstPeriod) of a report window: the periods 1 to
// `periods` (at least one), `period` chosen (held to them).
QComboBox* MakePayPeriodBox(QWidget* parent, int periods, int period);

// An integer column of the set's GLPref row; 0 when it has none.
int PayPrefInt(Db& db, const char* column);

}  // namespace qb::payroll
