/*
 * Helpers shared by the payroll report windows: a common window set-up, one row source for both
 * screen and print grid, an export of the visible columns, and the period picker. They keep no
 * state between calls; what must last is captured in the functions handed to the grids, the export
 * or the combo box. The export holds its grid by reference, so the grid has to outlive the
 * returned pair. Grid columns, export columns and periods count from 1, but combo box indexes and
 * cell lists count from 0.
 */
#include "payroll/pay_report_window.h"

#include "platform/sql/db.h"

#include "common/export/export_protocol.h"
#include "common/ledger_layouts.h"
#include "db/oplog.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

namespace qb::payroll {

books::BookWindowSetup PayReportWindowSetup(const QString& windowName, const QString& printLog,
                                            const QString& pageSetupLog, const QString& titleFontLog,
                                            const QString& fontLog, const QString& exportCaption) {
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
    if (!exportCaption.isEmpty())
        s.exportCaption = exportCaption;
    return s;
}

void SetPayRowRequests(LedgerGrid& screen, LedgerGrid& print, const std::function<QString(int row, QColor* back)>& text) {
    // The lambda keeps its own copy of `text`, so the caller's function object may go away after
    // the call. Both grids ask the same source and therefore get the same text for the same row.
    const auto request = [text](int row, QString& line, QColor& back) { line = text(row, &back); };
    screen.setRowRequest(request);
    print.setRowRequest(request);
}

PayGridExport ExportShownPayColumns(const LedgerGrid& grid, std::function<QString(int col)> caption,
                                    std::function<std::int32_t(int col)> type, std::function<std::int32_t()> rows,
                                    std::function<QStringList(std::int32_t row)> cells,
                                    std::function<void(common::ColData& data, int n, int col, const QString& text)> put) {
    // Both callbacks use this one test, and must: if they skipped different columns, values would
    // land under the wrong captions. It reads the grid when the export runs, so columns hidden
    // after the set-up are left out too.
    const auto shown = [&grid](int c) { return !grid.colHidden(c) && grid.colWidth(c) != 0; };
    PayGridExport e;
    e.describe = [&grid, shown, caption = std::move(caption), type = std::move(type),
                  rows = std::move(rows)](common::ExpData& exp) {
        std::vector<int> columns;
        for (int c = 1; c <= grid.cols(); ++c)
            if (shown(c))
                columns.push_back(c);
        exp.SetColumnCount(std::int32_t(columns.size()));
        for (int i = 0; i < int(columns.size()); ++i) {
            const int c = columns[std::size_t(i)];
            exp.SetColumnCaption(i + 1, caption(c));
            exp.SetColumnWidth(i + 1, 80);
            exp.SetColumnType(i + 1, type(c));
        }
        exp.SetRowCount(rows());
    };
    e.load = [&grid, shown, cells = std::move(cells), put = std::move(put)](std::int32_t row, common::ColData& data) {
        const QStringList texts = cells(row);
        int n = 0;
        for (int c = 1; c <= grid.cols(); ++c) {
            if (!shown(c))
                continue;
            // Counted before the blank test, so an empty cell still takes its place. With grid
            // column 2 hidden, grid columns 1, 3 and 4 are export columns 1, 2 and 3, whatever
            // they hold.
            ++n;
            // A row list shorter than the grid is fine: value() gives an empty string past its
            // end, and the cell is skipped.
            const QString t = texts.value(c - 1);
            if (!t.isEmpty())
                put(data, n, c, t);
        }
    };
    return e;
}

PayPeriodBar AddPayPeriodBar(QHBoxLayout* row, QWidget* parent, int periods, int period,
                             std::function<void(int period)> chosen) {
    PayPeriodBar bar;
    bar.dateRange = new QLabel(parent);
    bar.dateRange->setObjectName(QStringLiteral("lblDateRange"));
    bar.periods = MakePayPeriodBox(parent, periods, period);
    auto* label = new QLabel(QString::fromUtf8("会计期间："), parent);
    label->setObjectName(QStringLiteral("lblPeriod"));
    row->addStretch();
    row->addWidget(bar.dateRange);
    row->addWidget(label);
    row->addWidget(bar.periods);
    // The activated signal comes from the user's choice only, so preselecting a period in code
    // does not call `chosen`.
    QObject::connect(bar.periods, &QComboBox::activated, parent,
                     [chosen = std::move(chosen)](int index) { chosen(index + 1); });
    return bar;
}

QComboBox* MakePayPeriodBox(QWidget* parent, int periods, int period) {
    // Raised to 1 first because std::clamp needs its lower bound not above its upper one. With 12
    // periods, period 13 selects index 11 and period 0 selects index 0.
    periods = std::max(1, periods);
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("lstPeriod"));
    for (int p = 1; p <= periods; ++p)
        box->addItem(QString::number(p), p);
    box->setCurrentIndex(std::clamp(period, 1, periods) - 1);
    return box;
}

void ChoosePayCoverFont(Db& db, LedgerGrid& cover, bool title, const QString& logId) {
    if (!title)
        db::WriteLog(db, logId, db::LogState::Started);
    const bool chosen = title ? common::ChooseTitleFont(cover) : common::ChooseLedgerFont(cover, false);
    db::WriteLog(db, logId, chosen ? db::LogState::Succeeded : db::LogState::Cancelled);
}

int PayPrefInt(Db& db, const char* column) {
    // A column name cannot be a bound parameter, so it is quoted into the text. A failed query
    // gives 0 as well, which a caller cannot tell from a stored 0.
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref LIMIT 1").arg(Db::quoteName(QString::fromLatin1(column))));
    return v && !v->isMissing() ? int(v->toInt()) : 0;
}

}  // namespace qb::payroll
