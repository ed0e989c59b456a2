#include "payroll/pay_report_window.h"

#include "platform/sql/db.h"

#include <QComboBox>
#include <algorithm>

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

QComboBox* MakePayPeriodBox(QWidget* parent, int periods, int period) {
    periods = std::max(1, periods);
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("lstPeriod"));
    for (int p = 1; p <= periods; ++p)
        box->addItem(QString::number(p), p);
    box->setCurrentIndex(std::clamp(period, 1, periods) - 1);
    return box;
}

int PayPrefInt(Db& db, const char* column) {
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref LIMIT 1").arg(Db::quoteName(QString::fromLatin1(column))));
    return v && !v->isMissing() ? int(v->toInt()) : 0;
}

}  // namespace qb::payroll
