#pragma once
// What the balance-book windows share: copying the
// screen grid into the print grid (these books print every row the screen
// holds), number formats and the heading rows.

#include "books/shell/ledger_helpers.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

namespace qb {
class Db;
class LedgerGrid;
}

namespace qb::books {

inline const QString kAmountFormat = QStringLiteral("#,###,###,##0.00;-#,###,###,##0.00; ");
inline const QString kWholeAmountFormat = QStringLiteral("###,###,###,###,###");

// Columns, merges, rows and their marks, text lines, fonts and page of `from`
// into `to`; the row request is the caller's.
void MirrorGrid(const LedgerGrid& from, LedgerGrid& to);
// Heading row 1 as shown: a cell merged down over row 2 shows its own
// caption followed by row 2's ("凭证" over "字号" reads "凭证字号"; an empty
// one shows row 2's), since the merged cell hides row 2.
QString MergedHeading(const LedgerGrid& grid, const QString& row1, const QString& row2);
// 12 times the body font's size in points, in twips.
int WidthUnit(const LedgerGrid& grid);
// Masks amounts too wide for their column from `firstCol` on when the
// option GL_MasOverLongNumInLdg is set.
void ApplyMaskOption(Db& db, LedgerGrid& grid, int firstCol);

// The grid of a day report (the daily account report, the cashier's fund
// reports): `cols` columns under two heading rows.
void ShapeDayReportGrid(LedgerGrid& grid, int cols);
// Its columns, the body emptied: the first two text at the left, a
// balance direction (`direction`) centred, a voucher count (`count`) a whole
// number, any other an amount.
using ColumnTest = std::function<bool(int col)>;
void SetDayReportColumns(LedgerGrid& grid, const ColumnTest& direction, const ColumnTest& count);
// Their default widths, every column shown and the first fixed: 8 and 16
// units for the first two, 3 for a direction, 4 for a count, 10 for an amount.
void SetDayReportColumnWidths(LedgerGrid& grid, const ColumnTest& direction, const ColumnTest& count);
// ESC during the build of a day report: row 1 of `count` begins the
// progress under `caption`; ESC asks `question`; true when the user stops.
bool DayReportStopped(int done, int count, const QString& caption, const QString& question);

}  // namespace qb::books

namespace qb::books {

// The back colour of a total row.
inline QColor TotalRowColor() {
    return QColor(255, 255, 192);
}

// The default columns of the account and item balance sheets: 14 units
// wide, the first four frozen (period 6, code 10, name 12, currency 12),
// the currency column shown only when `currency`.
void ApplyBalanceSheetWidths(LedgerGrid& grid, bool currency);

// What a balance sheet shows of its book after a query.
struct BalanceSheetView {
    bool periodColumn = false;
    QString periodLabel, currencyLabel, title, printLine4, heading1;
    int bodyRows = 0;
};
// Period column, labels, title lines, the two heading rows and the body
// row count; the shown heading row 1 (merged) is returned for the rows.
QString ShowBalanceSheet(LedgerGrid& grid, QLabel* period, QLabel* currency, const BalanceSheetView& view);
template <class Book>
BalanceSheetView BalanceSheetOf(const Book& book, const QString& caption) {
    return {book.showPeriodColumn(), book.periodLabel(), book.currencyLabel(), caption + book.titleSuffix(),
            book.printLine4(), Book::headerText(1), book.bodyRows()};
}
// The text of a balance sheet's row: the heading rows, then the book's
// cells; `total` colours the row as a total.  The first body row applies
// the masking option to the amounts.
QString BalanceSheetRowText(Db& db, LedgerGrid& grid, int row, QColor* back, bool total, const QString& heading1,
                            const QString& heading2, const QStringList& cells);

}  // namespace qb::books

#include "books/shell/book_window.h"
#include "platform/qt_fwd.h"

#include <cstdint>
#include <functional>

namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::books {

class BookFilterDialog;

// What the balance-book windows (general ledger, account balance sheet,
// trial balance) do alike on top of the shell: the caption and the title
// line, the filter dialog kept hidden with the window, the row text of
// both grids from rowText(), the Export tool (the print right, logged
// export), the column-width tool, the optional drill-down tool (a double
// click, or Enter, which the grid reports as one, runs it), Filter (the dialog shown again with its tag
// cleared; OK runs filterAccepted()) and the print grid as a copy of the
// screen.
struct BalanceBookTools {
    QString exportLogId;                  // states 1, 3, 2 cancelled, 4 failed
    QString drillTool, drillCaption;      // empty: no drill-down
    QString colWidthCaption = QString::fromUtf8("恢复预设列宽(&W)");
    bool pageBase = false;                // 打印页号基准 before Export (run by the window)
};

class BalanceBookWindow : public BookWindow {
public:
    virtual void describeExport(common::ExpData& exp) = 0;
    virtual void ExpData_LoadData(std::int32_t nRow, common::ColData& colData) = 0;

protected:
    BalanceBookWindow(Db& db, BookWindowSetup setup, const QString& caption, BookFilterDialog* filter,
                      BalanceBookTools tools, QWidget* parent);

    virtual QString rowText(int row, QColor* back) = 0;
    // After the filter's OK.
    virtual void filterAccepted() = 0;
    // Refresh (F9), after the layout is stored; the tools are read again after.
    virtual void refresh() = 0;
    // 恢复预设列宽: the default columns, stored.
    virtual void resetColumns() = 0;
    virtual void drillDown() {}
    virtual bool drillDownEnabled() const { return false; }

    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    void buildAllPages() override;

private:
    void filterCommand();

    QString m_caption;
    BookFilterDialog* m_filterDialog;
    BalanceBookTools m_tools;
};

}  // namespace qb::books
