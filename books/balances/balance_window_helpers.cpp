/*
 * Prepares the grids of the balance-book windows and runs the commands those windows share. The
 * helpers shape the columns, fill the headings and supply row texts, while the window class sends
 * both grids' row requests and its tool commands to the derived window's virtual methods. For a
 * day report the grid is shaped first, because setting its columns cuts the rows back to the fixed
 * heading rows. Column widths are multiples of a unit taken from the body font at the time of the
 * call, so a later font change needs them set again.
 */
#include "books/balances/balance_window_helpers.h"

#include "books/balances/balance_books.h"
#include "books/balances/balance_filters.h"
#include "books/shell/book_settings.h"
#include "books/shell/ledger_helpers.h"
#include "common/coded_list.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QLabel>

namespace qb::books {

void MirrorGrid(const LedgerGrid& from, LedgerGrid& to) {
    // Rows, heading rows and merges of the earlier copy go first, so a repeated call does not mix
    // two layouts. The counts are then set before the column settings, merges and row marks that
    // refer to them.
    to.setRows(0);
    to.setFixedRows(0);
    to.unmergeAll();
    to.setCols(from.cols());
    for (int c = 1; c <= from.cols(); ++c) {
        const LedgerColumn& k = from.column(c);
        to.setColWidth(c, k.width);
        to.setColHidden(c, k.hidden);
        to.setColAlignment(c, k.alignment);
        to.setColFormat(c, k.format);
        to.setColMaskOverflow(c, k.maskOverflow);
        to.setColNoPageSum(c, k.noPageSum);
    }
    to.setRows(from.rows());
    to.setFixedRows(from.fixedRows());
    to.setFrozenCols(from.frozenCols());
    to.setFixedCols(from.fixedCols());
    for (const LedgerMerge& m : from.merges())
        to.merge(m.row1, m.col1, m.row2, m.col2);
    for (int r = 1; r <= from.rows(); ++r) {
        to.setRowHideHorzLine(r, from.rowHideHorzLine(r));
        to.setRowPageBreak(r, from.rowPageBreak(r));
    }
    for (int line = 1; line <= LedgerGrid::kTextLines; ++line) {
        to.setTextLineText(line, from.textLineText(line));
        to.setTextLineFont(line, from.textLineFont(line));
    }
    to.setBodyFont(from.bodyFont());
    to.setDefaultRowHeight(from.defaultRowHeight());
    to.setLedgerName(from.ledgerName());
    to.setForwardLines(from.forwardLines());
    to.setRenumberPages(from.renumberPages());
    to.setPageMode(from.pageMode());
    to.setColorPrint(from.colorPrint());
    to.setLeftMargin(from.leftMargin());
    to.setRightMargin(from.rightMargin());
    to.setTopMargin(from.topMargin());
    to.setBottomMargin(from.bottomMargin());
    to.setPageWidth(from.pageWidth());
    to.setPageHeight(from.pageHeight());
    to.setPageOrientation(from.pageOrientation());
    // Row texts are not copied; the target fetches them through its own row request, so the reload
    // waits until the layout is complete.
    to.reloadRows();
}

QString MergedHeading(const LedgerGrid& grid, const QString& row1, const QString& row2) {
    QStringList upper = row1.split(QLatin1Char('|'));
    const QStringList lower = row2.split(QLatin1Char('|'));
    for (int c = 1; c <= upper.size(); ++c) {
        const LedgerMerge m = grid.spanAt(1, c);
        // Only a merge that starts here, reaches row 2 and is one column wide qualifies. Single
        // cells and captions spanning several columns keep their text.
        if (m.row1 != 1 || m.col1 != c || m.row2 < 2 || m.col2 != c)
            continue;
        // A missing lower cell reads as empty, and a lower cell of just "+" becomes empty, so
        // either leaves the upper caption as it is.
        QString below = lower.value(c - 1);
        below.remove(QLatin1Char('+'));
        // The test keeps a caption from being doubled when it already contains the lower text.
        if (!upper[c - 1].contains(below))
            upper[c - 1] += below;
    }
    return upper.join(QLatin1Char('|'));
}

int WidthUnit(const LedgerGrid& grid) {
    // Qt reports -1 points for a font sized in pixels; 9 points then stand in, which gives a unit
    // of 108.
    const double size = grid.bodyFont().pointSizeF() > 0 ? grid.bodyFont().pointSizeF() : 9.0;
    return int(12 * size + 0.5);
}

void ShapeDayReportGrid(LedgerGrid& grid, int cols) {
    // The fixed rows are released before the row count changes and set again once both heading
    // rows exist.
    grid.setFixedRows(0);
    grid.setCols(cols);
    grid.setRows(2);
    grid.setFixedRows(2);
}

void SetDayReportColumns(LedgerGrid& grid, const ColumnTest& direction, const ColumnTest& count) {
    grid.setRows(grid.fixedRows());
    for (int c = 1; c <= grid.cols(); ++c) {
        // The first two columns are settled without asking the tests. After them `direction` is
        // asked before `count`, so a column that passes both is treated as a direction.
        if (c <= 2) {
            grid.setColAlignment(c, 0);
            grid.setColFormat(c, QString());
        } else if (direction(c)) {
            grid.setColAlignment(c, 2);
            grid.setColFormat(c, QString());
        } else if (count(c)) {
            grid.setColAlignment(c, 1);
            grid.setColFormat(c, QStringLiteral("#,###;-#,### "));
        } else {
            grid.setColAlignment(c, 1);
            grid.setColFormat(c, kAmountFormat);
        }
    }
}

void SetDayReportColumnWidths(LedgerGrid& grid, const ColumnTest& direction, const ColumnTest& count) {
    const int w = WidthUnit(grid);
    grid.setFixedCols(1);
    for (int c = 1; c <= grid.cols(); ++c) {
        grid.setColHidden(c, false);
        int units = 10;
        if (c == 1)
            units = 8;
        else if (c == 2)
            units = 16;
        else if (direction(c))
            units = 3;  // two units clip "借" in the grid's cell padding
        else if (count(c))
            units = 4;
        // With a 9-point body font the unit is 108, so an amount column gets 10 * 108 = 1080
        // twips.
        grid.setColWidth(c, units * w);
    }
}

bool DayReportStopped(int done, int count, const QString& caption, const QString& question) {
    // The caller must count from 1, since no other value begins the progress. Ending it is also
    // left to the caller.
    if (done == 1)
        common::BeginProgress(caption, 0, count);
    common::SetProgress(done);
    if (!common::EscapePressed())
        return false;
    const int answer =
        common::ShowMessageBox(question, common::MsgStyle::YesNo | common::MsgStyle::Question, QString());
    if (answer == common::MsgResult::Yes)
        return true;
    // Any answer but Yes carries on; the key state is reset so that the same press does not raise
    // the question again at the next row.
    common::Ui().resetEscape();
    return false;
}

void ApplyMaskOption(Db& db, LedgerGrid& grid, int firstCol) {
    // Masking is only switched on here: with the option at 0 the columns keep the setting they
    // already have.
    if (OptionValue(db, "GL_MasOverLongNumInLdg", Value()).toInt() == 0)
        return;
    for (int c = firstCol; c <= grid.cols(); ++c)
        grid.setColMaskOverflow(c, true);
}

void ApplyBalanceSheetWidths(LedgerGrid& grid, bool currency) {
    const int w = WidthUnit(grid);
    for (int c = 1; c <= grid.cols(); ++c) {
        grid.setColHidden(c, false);
        grid.setColWidth(c, 14 * w);
    }
    // The first four widths must follow the loop, which has just given every column 14 units. The
    // currency column gets its width even when hidden, so it is right once shown.
    grid.setFixedCols(4);
    grid.setColWidth(1, 6 * w);
    grid.setColWidth(2, 10 * w);
    grid.setColWidth(3, 12 * w);
    grid.setColWidth(4, 12 * w);
    grid.setColHidden(4, !currency);
}

QString ShowBalanceSheet(LedgerGrid& grid, QLabel* period, QLabel* currency, const BalanceSheetView& view) {
    grid.setColHidden(1, !view.periodColumn);
    // Column 1 is sized again whenever it is shown; the other columns keep their widths, including
    // those the user has changed.
    if (view.periodColumn)
        grid.setColWidth(1, 6 * WidthUnit(grid));
    period->setText(view.periodLabel);
    currency->setText(view.currencyLabel);
    grid.setTextLineText(1, view.title);
    grid.setTextLineText(3, view.periodLabel);
    grid.setTextLineText(4, view.printLine4);
    // The grid shrinks to its two heading rows while they are filled, and these become fixed
    // before the body is added. A book of 30 body rows ends with 32 grid rows.
    grid.setRows(2);
    const QString heading = common::FillTwoRowHeader(grid, 1, view.heading1);
    grid.setFixedRows(2);
    grid.setRows(2 + view.bodyRows);
    grid.reloadRows();
    ShowQueryRowCount(view.bodyRows);
    return heading;
}

QString BalanceSheetRowText(Db& db, LedgerGrid& grid, int row, QColor* back, bool total, const QString& heading1,
                            const QString& heading2, const QStringList& cells) {
    // A caller that needs only the text may pass null for the colour.
    if (back)
        *back = total ? TotalRowColor() : RowColor(row);
    // With two heading rows this is row 3, so the option is read once per pass over the rows and
    // not for each row. Masking starts at column 5, after period, code, name and currency.
    if (row == grid.fixedRows() + 1)
        ApplyMaskOption(db, grid, 5);
    if (row == 1)
        return heading1;
    if (row == 2)
        return heading2;
    // Body cells are joined by a null character, so a "|" inside a name does not split the cell.
    return cells.isEmpty() ? QString() : JoinCells(cells, QChar(QChar::Null));
}

}  // namespace qb::books

#include "platform/command_bar/command_bar.h"

namespace qb::books {


BalanceBookWindow::BalanceBookWindow(Db& db, BookWindowSetup setup, const QString& caption, BookFilterDialog* filter,
                                     BalanceBookTools tools, QWidget* parent)
    : BookWindow(db, std::move(setup), parent), m_caption(caption), m_filterDialog(filter), m_tools(std::move(tools)) {
    setWindowTitle(caption);
    // The dialog's own flags are passed along because setParent() with a parent alone would clear
    // the window flag and embed it as a child widget. From here on the window owns the dialog.
    m_filterDialog->setParent(this, m_filterDialog->windowFlags());
    const QString file = QLatin1String(kFileBand), view = QLatin1String(kViewBand);
    if (m_tools.pageBase)
        addContentTool(file, QStringLiteral("PageBeginNo"), QString::fromUtf8("打印页号基准"));
    addContentTool(file, QStringLiteral("Export"), QString::fromUtf8("引出..."));
    addSeparator(view);
    if (!m_tools.drillTool.isEmpty()) {
        addContentTool(view, m_tools.drillTool, m_tools.drillCaption);
        // The grid reports Enter on a body row as a double click too.
        connect(ldg, &LedgerGrid::rowDoubleClicked, this, [this](int) { Bar_Click(m_tools.drillTool); });
        // Whether drill-down is enabled may depend on the current row, so the tools are checked
        // again at each row change.
        connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { updateTools(); });
    }
    addContentTool(view, QStringLiteral("ColWidth"), m_tools.colWidthCaption);
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    common::SetLedgerFooter(*ldg, 0);
    ldg->setTextLineText(1, caption);
}

// Returns false for a tool it does not handle, such as "PageBeginNo", which leaves that tool to
// the caller. The fixed names are compared first, so a drill-down tool must not share one of them.
bool BalanceBookWindow::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Filter")) {
        filterCommand();
    } else if (tool == QLatin1String("Refresh")) {
        // The layout is stored before refresh() can change the columns, and the tools are updated
        // last, against the new rows.
        saveLayout();
        refresh();
        updateTools();
    } else if (tool == QLatin1String("ColWidth")) {
        resetColumns();
    } else if (tool == QLatin1String("Export")) {
        exportBook(m_caption, m_tools.exportLogId, [this](common::ExpData& exp) { describeExport(exp); },
                   [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
    } else if (!m_tools.drillTool.isEmpty() && tool == m_tools.drillTool) {
        drillDown();
    } else {
        return false;
    }
    return true;
}

bool BalanceBookWindow::contentToolEnabled(const QString& tool) const {
    if (!m_tools.drillTool.isEmpty() && tool == m_tools.drillTool)
        return drillDownEnabled();
    if (tool == QLatin1String("Export"))
        return printRight();
    // Tools not named here come out disabled, so a derived window that adds its own must override
    // this and answer for them.
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void BalanceBookWindow::buildAllPages() {
    MirrorGrid(*ldg, *ldgPrint);
}

void BalanceBookWindow::filterCommand() {
    // Cleared before the dialog runs, so it does not see a tag from an earlier use. A cancelled
    // dialog leaves the book as it stands.
    m_filterDialog->setTag(QString());
    if (!m_filterDialog->run())
        return;
    filterAccepted();
}

}  // namespace qb::books
