/*
 * Shows the payroll summary of one period in a ledger grid and hands the same figures to printing
 * and export. Asking for the report again reuses the window still open; a new period, another
 * definition or a refresh ends in a rebuild, which recomputes the summary, reshapes the grid and
 * lets it fetch its rows through rowText. Grid rows, page titles and page breaks are offset by the
 * one or two heading rows, so that offset has to agree wherever it is worked out. A rebuild
 * reloads the stored column widths, so changed widths are saved before it starts.
 */
#include "payroll/reports/frmPaySummary.h"

#include "payroll/pay_report_window.h"

#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "common/commands/launch_plan.h"
#include "common/page_setup.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/product.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "payroll/pay_worktables.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

books::BookWindowSetup SummarySetup() {
    return PayReportWindowSetup(QStringLiteral("frmPaySummary"), QStringLiteral("G004018"), QStringLiteral("G004015"),
                                                    QStringLiteral("G004016"), QStringLiteral("G004017"), u("引出..."));
}

}  // namespace

namespace {

// The QPointer turns null when the window is destroyed, which WA_DeleteOnClose brings about on
// closing, so a later OpenPaySummary launches a new window instead of touching a dead one.
QPointer<frmPaySummary>& openSummary() {
    static QPointer<frmPaySummary> window;
    return window;
}

}  // namespace

void OpenPaySummary(Db& db, int definition, bool twoDecimals) {
    if (frmPaySummary* open = openSummary()) {
        // The open window takes what was chosen now and comes forward built
        // anew, so it never shows an earlier definition's figures.
        open->chooseDefinition(definition, twoDecimals);
        books::BringBookWindowForward(open);
        return;
    }
    common::LaunchPlan plan;
    plan.functionId = QStringLiteral("G004014");
    plan.windowName = QStringLiteral("frmPaySummary");
    // db is captured by reference and must still exist when the launcher calls this; the
    // definition and the setting are copied.
    plan.create = [&db, definition, twoDecimals]() -> QWidget* {
        auto* w = new frmPaySummary(db, definition, twoDecimals);
        w->BuildSummary();
        return w;
    };
    common::LaunchWindow(plan);
}

frmPaySummary::frmPaySummary(Db& db, int definition, bool twoDecimals, QWidget* parent)
    : BookWindow(db, SummarySetup(), parent), m_definition(definition), m_twoDecimals(twoDecimals) {
    setWindowTitle(u(kPaySummaryCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    openSummary() = this;
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), u("引出..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("UserRptExport"), u("引出为自定义报表"));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    m_company = db::GetPref(2).toText();
    auto cur = CurrentPayPeriod(db);
    // Without a current pay period the window starts at period 1, and the period list is asked for
    // year 0.
    m_period = cur ? cur->period : 1;
    int year = cur ? cur->year : 0;
    const PayPeriodBar bar = AddPayPeriodBar(topRow(), this, db::PeriodsInYear(db, year), m_period,
                                             [this](int period) { choosePeriod(period); });
    m_dateRange = bar.dateRange;
    m_periods = bar.periods;
    SetPayRowRequests(*ldg, *ldgPrint, [this](int row, QColor* back) { return rowText(row, back); });
    ldg->setPageStart([this](int, int firstRow) { ldg->setTextLineText(3, pageTitle(firstRow)); });
    ldgPrint->setPageStart([this](int, int firstRow) { ldgPrint->setTextLineText(3, pageTitle(firstRow)); });
    common::SetLedgerFooter(*ldg, 1);
    ldg->setTextLineText(1, u(kPaySummaryCaption));
}

void frmPaySummary::choosePeriod(int period) {
    ldg->setFocus();
    // Choosing the period already shown moves the focus to the grid but rebuilds nothing. The test
    // also ends the call should setting the list index below lead back here, since m_period is
    // changed first.
    if (period == m_period)
        return;
    saveLayout();
    m_period = period;
    // The list is indexed from 0, so period 3 is index 2.
    m_periods->setCurrentIndex(period - 1);
    BuildSummary();
}

void frmPaySummary::chooseDefinition(int definition, bool twoDecimals) {
    // The widths stay with the definition they were set for.
    saveLayout();
    // layoutId() is made from this field, 7 giving "7PaySum", so a layout saved after this line
    // would go under the new definition.
    m_definition = definition;
    m_twoDecimals = twoDecimals;
    BuildSummary();
}

void frmPaySummary::resetWidths() {
    const int w = books::WidthUnit(*ldg);
    for (int c = 1; c <= ldg->cols(); ++c)
        ldg->setColWidth(c, c == 1 ? 12 * w : 10 * w);
}

void frmPaySummary::BuildSummary() {
    common::BeginWait();
    common::SetStatusText(u("正在汇总..."));
    PaySummary::Options o;
    o.definition = m_definition;
    o.period = m_period;
    o.twoDecimals = m_twoDecimals;
    auto r = m_summary.build(db(), o);
    // The status text and the wait state are put back before the result is tested, so a failed
    // build does not leave them on.
    common::SetStatusText(u("就绪"));
    common::EndWait();
    if (!r) {
        common::ReportError(QString::fromUtf8("由于机器资源原因，无法计算生成工资数据，请检查机器的空间和内存资源，或与" QB_PRODUCT_NAME
                                            "的技术支持机构联系。"));
        return;
    }
    db::AccountSetCalendar calendar(db());
    ldg->setTextLineText(3, u("单位名称：") + m_company + u("|会计期间：") +
                                common::PeriodRangeCaption(calendar, 0, m_period, m_period, true) + u("|"));
    if (m_period > 0 && !db::IsNaturalYearMonthly(db())) {
        m_dateRange->setText(u("(") + common::PeriodRangeCaption(calendar, 0, m_period, m_period, false) + u(")"));
        m_dateRange->show();
    } else {
        m_dateRange->hide();
    }
    const int headerRows = m_summary.headings().twoRows() ? 2 : 1;
    // Old merges and rows go before the column count changes, as another definition may have fewer
    // columns or a single heading row.
    ldg->unmergeAll();
    ldg->setRows(0);
    // Two leading columns hold the key and the head count, so five pay items make seven columns.
    ldg->setCols(2 + int(m_summary.columns().size()));
    ldg->setFixedRows(headerRows);
    ldg->setColAlignment(1, 0);
    for (int c = 2; c <= ldg->cols(); ++c) {
        ldg->setColAlignment(c, 1);
        ldg->setColFormat(c, c > 2 && m_twoDecimals ? books::kAmountFormat : QString());
    }
    ldg->setRows(headerRows + int(m_summary.rows().size()));
    // A copy is walked, because clearing a break can change the grid's own set during the loop.
    const std::set<int> old = ldg->pageBreakRows();
    for (int row : old)
        ldg->setRowPageBreak(row, false);
    // Page ends are indices from 0 into the summary rows: with two heading rows, end 4 is grid row
    // 7.
    for (int end : m_summary.pageEnds())
        ldg->setRowPageBreak(headerRows + end + 1, true);
    if (headerRows == 2) {
        common::FillTwoRowHeader(*ldg, 1, m_summary.headings().row1);
        // Groups count pay items from 0, while grid columns count from 1 and start with the two
        // leading ones, so a group 0 to 2 is merged over columns 3 to 5.
        for (const auto& [first, last] : m_summary.headings().groups())
            ldg->merge(1, first + 3, 1, last + 3);
    }
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg))
        resetWidths();
    ldg->reloadRows();
    ldg->setCurrentRow(headerRows + 1);
    updateTools();
}

// Answers row requests of both the screen and the print grid. Heading text separates its cells
// with '|', while each cell of a data row ends in a NUL character.
QString frmPaySummary::rowText(int row, QColor* back) {
    const int fixed = m_summary.headings().twoRows() ? 2 : 1;
    if (back)
        *back = books::RowColor(row);
    if (row == fixed + 1)
        books::ApplyMaskOption(db(), *ldg, 3);
    if (row <= fixed) {
        if (row == 1) {
            // The group marks are dropped for display: "A$|B+|" becomes "A|B|".
            QString text = m_summary.headings().row1;
            text.replace(u("$|"), u("|"));
            text.replace(u("+|"), u("|"));
            return text;
        }
        return m_summary.headings().row2;
    }
    // With two heading rows, grid row 3 is summary row 0; a row outside the summary gives empty
    // text.
    const int i = row - fixed - 1;
    if (i < 0 || i >= int(m_summary.rows().size()))
        return {};
    if (m_summary.rows()[size_t(i)].kind != PaySummary::RowKind::Detail && back)
        *back = books::TotalRowColor();
    return m_summary.cells(i).join(QChar(QChar::Null)) + QChar(QChar::Null);
}

// The first-level group is named only when the summary has two levels and breaks pages by them;
// its caption comes from the page's first row. Otherwise the title is just company and period.
QString frmPaySummary::pageTitle(int firstRow) const {
    db::AccountSetCalendar calendar(const_cast<frmPaySummary*>(this)->db());
    QString s;
    const int fixed = m_summary.headings().twoRows() ? 2 : 1;
    const int i = firstRow - fixed - 1;
    if (m_summary.twoLevels() && m_summary.pageBreaks() && i >= 0 && i < int(m_summary.rows().size()))
        s = u("|") + m_summary.firstCaption() + u("：") + m_summary.rows()[size_t(i)].caption.trimmed();
    return u("单位名称：") + m_company + s + u("|会计期间：") +
           common::PeriodRangeCaption(calendar, 0, m_period, m_period, true);
}

bool frmPaySummary::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        saveLayout();
        BuildSummary();
    } else if (tool == QLatin1String("ColWidth")) {
        // The default widths are saved at once, or the next rebuild would load the earlier ones
        // again.
        resetWidths();
        saveLayout();
    } else if (tool == QLatin1String("Export")) {
        exportBook(u(kPaySummaryCaption), QStringLiteral("G004032"),
                   [this](common::ExpData& exp) { describeExport(exp); },
                   [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
    } else if (tool == QLatin1String("UserRptExport")) {
        db::WriteLog(db(), QStringLiteral("G004032"), 1);
        saveAsCustomReport();
        db::WriteLog(db(), QStringLiteral("G004032"), 3);
    } else {
        return false;
    }
    return true;
}

bool frmPaySummary::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Export") || tool == QLatin1String("UserRptExport"))
        return printRight();
    return tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmPaySummary::describeExport(common::ExpData& exp) {
    const int cols = 2 + int(m_summary.columns().size());
    exp.SetColumnCount(cols);
    for (int c = 1; c <= cols; ++c) {
        // Pay items start at column 3, so column 3 reads item 0.
        exp.SetColumnCaption(c, c == 1   ? m_summary.keyCaption()
                                : c == 2 ? u("人数")
                                         : m_summary.columns()[size_t(c - 3)].name);
        exp.SetColumnWidth(c, 80);
        exp.SetColumnType(c, c > 2 ? common::ExportType::Double : common::ExportType::Text);
    }
    exp.SetRowCount(int(m_summary.rows().size()));
}

void frmPaySummary::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    // Export rows count from 1 and leave out the headings, so row 1 is summary row 0.
    const QStringList cells = m_summary.cells(nRow - 1);
    for (int c = 1; c <= cells.size(); ++c) {
        const QString text = cells.value(c - 1);
        // These columns were declared Double in describeExport, so an empty or unreadable amount
        // is passed as a default Money rather than as text.
        if (c > 2)
            colData.setValue(c, text.isEmpty() ? Money() : Money::parse(text).value_or(Money()));
        else
            colData.setValue(c, text);
    }
}

void frmPaySummary::buildAllPages() {
    books::MirrorGrid(*ldg, *ldgPrint);
}

void frmPaySummary::closeEvent(QCloseEvent* event) {
    saveLayout();
    BookWindow::closeEvent(event);
}

void frmPaySummary::preparePageSetup(common::dlgPageSetup& dialog) {
    // No groups here: no page per group.
    dialog.chkForcePage->setVisible(false);
    dialog.chkRerangePageNo->setVisible(false);
}

}  // namespace qb::payroll
