#pragma once

#include "books/shell/book_window.h"
#include "platform/qt_fwd.h"

#include <QColor>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::payroll {

// The set-up every payroll report window shares: the print right of the
// payroll reports, no cover, page-of or pre-printed tools, and the log ids of
// its print, page set-up and fonts (an empty id logs nothing), and its
// export caption (empty: the shell's).  The caller adds what is its own
// (help topic).
books::BookWindowSetup PayReportWindowSetup(const QString& windowName, const QString& printLog,
                                            const QString& pageSetupLog, const QString& titleFontLog,
                                            const QString& fontLog, const QString& exportCaption = QString());

// The period box (lstPeriod) of a report window: the periods 1 to
// `periods` (at least one), `period` chosen (held to them).
QComboBox* MakePayPeriodBox(QWidget* parent, int periods, int period);

// The screen and the print grid ask `text` for a row's text and colour.
void SetPayRowRequests(LedgerGrid& screen, LedgerGrid& print, const std::function<QString(int row, QColor* back)>& text);

// The period part of a report window's top row, added to `row`: a stretch,
// the date range (lblDateRange), 会计期间： (lblPeriod) and the period box
// (MakePayPeriodBox); choosing a period calls `chosen` with it.
struct PayPeriodBar {
    QLabel* dateRange = nullptr;
    QComboBox* periods = nullptr;
};
PayPeriodBar AddPayPeriodBar(QHBoxLayout* row, QWidget* parent, int periods, int period,
                             std::function<void(int period)> chosen);

// The export of the screen grid's shown columns (shown and wider than 0):
// `caption` and `type` of a grid column, `rows` rows, `cells` a row's texts
// by grid column (from 0), `put` writes a text that is not blank into
// export column `n`.
struct PayGridExport {
    std::function<void(common::ExpData&)> describe;
    std::function<void(std::int32_t row, common::ColData& data)> load;
};
PayGridExport ExportShownPayColumns(const LedgerGrid& grid, std::function<QString(int col)> caption,
                                    std::function<std::int32_t(int col)> type, std::function<std::int32_t()> rows,
                                    std::function<QStringList(std::int32_t row)> cells,
                                    std::function<void(common::ColData& data, int n, int col, const QString& text)> put);

// The cover fonts of a report that prints no cover: 封面标题字体... (tool
// kPayCoverTitleFontTool) and 封面表格字体... (kPayCoverFontTool) set the
// fonts of the window's cover grid.  The title font logs `logId` 3 when a
// font was chosen, 2 when the dialog was cancelled; the table font logs 1
// before the dialog, then 3 or 2.
inline constexpr char kPayCoverTitleFontTool[] = "PayCoverTitleFont";
inline constexpr char kPayCoverFontTool[] = "PayCoverFont";
inline constexpr char kPayCoverTitleFontCaption[] = "封面标题字体...";
inline constexpr char kPayCoverFontCaption[] = "封面表格字体...";
void ChoosePayCoverFont(Db& db, LedgerGrid& cover, bool title, const QString& logId);

// An integer column of the set's GLPref row; 0 when it has none.
int PayPrefInt(Db& db, const char* column);

}  // namespace qb::payroll
