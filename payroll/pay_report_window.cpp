#include "payroll/pay_report_window.h"

namespace qb::payroll {

books::BookWindowSetup PayReportWindowSetup(const QString& windowName, const QString& printLog,
                                            const QString& pageSetupLog, const QString& titleFontLog,
                                            const QString& fontLog) {
    books::BookWindowSetup s;
    s.windowName = windowName;
    s.printRight = books::BookPrintRight::access(111, 0, 256);
    s.log.print = printLog;
    s.log.pageSetup = pageSetupLog;
    s.log.titleFont = titleFontLog;
    s.log.font = fontLog;
    s.log.coverPrint = s.log.coverPreview = s.log.coverTitleFont = s.log.coverFont = QString();
    s.tools.cover = false;
    s.tools.currentPage = false;
    s.tools.notePrint = false;
    return s;
}

}  // namespace qb::payroll
