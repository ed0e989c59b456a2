/*
 * Shows the daily report in a ledger grid and drives its filter, refresh, layout and export. An
 * accepted filter is copied to m_taken, m_report is prepared from it to give the grid its shape,
 * and the build then fills the rows. The grids store no report rows of their own: the screen grid,
 * the print grid and the export all fetch their text from ProvideDailyReportRow(). The shape must
 * therefore be set before the build, and the row count of the grid after it.
 */
#include "books/daily/frmDayRpt.h"

#include "books/balances/balance_window_helpers.h"
#include "books/shell/content_commands.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCloseEvent>
#include <QLabel>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The window setup and the launcher both use this name, so it has to stay the same for the two.
const QString kWindowName = QStringLiteral("frmLine");

BookWindowSetup DailyReportSetup() {
    BookWindowSetup s = ReportBookSetup(kWindowName, 8, 4041);
    s.exportErrorDetail = false;
    s.exportCaption = u("引出(&E)...");
    return s;
}

}  // namespace

void OpenDailyAccountReport() {
    DailyReportLauncher::openOwningFilter({8, QStringLiteral("F004040"), kWindowName},
                                          [](frmLine& w) { w.firstBuild(); });
}

void RegisterDailyReportCommand() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWDayRpt"), u("日报表"),
                                      [] { OpenDailyAccountReport(); }});
}

// Created without a parent; the frmLine constructor takes ownership of it.
dlgLine* frmLine::makeFilterDialog() {
    return new dlgLine(*db::CurrentDb());
}

frmLine::frmLine(Db& db, dlgLine* filter, QWidget* parent)
    : BookWindow(db, DailyReportSetup(), parent), m_filter(filter) {
    setWindowTitle(u(kDailyReportCaption));
    // The window flags are passed along because setParent() without them would turn the dialog
    // into a widget embedded in this window. As a child it is deleted together with the window.
    m_filter->setParent(this, m_filter->windowFlags());
    addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), u("引出(&E)..."));
    addSeparator(QLatin1String(kViewBand));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = ProvideDailyReportRow(row, &back); });
    ldgPrint->setRowRequest(
        [this](int row, QString& text, QColor& back) { text = ProvideDailyReportRow(row, &back); });
    ldg->setTextLineText(1, u(kDailyReportCaption));
}

frmLine::~frmLine() = default;

// The columns are set between reading the filter and building, since isTextColumn() and
// isCountColumn() answer for the mode that prepare() has just taken.
void frmLine::firstBuild() {
    takeFilter();
    ReadDailyReportFilter();
    common::SetLedgerFooter(*ldg, 0);
    SetDailyReportColumns();
    BuildDailyReportRows();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    updateTools();
}

// A copy is kept so that Refresh repeats the confirmed conditions even though the controls of the
// hidden dialog may have changed since.
void frmLine::takeFilter() {
    m_taken = m_filter->filter();
}

// prepare() empties the rows, so a build has to follow before the grid shows data again.
void frmLine::ReadDailyReportFilter() {
    m_report.prepare(db(), m_taken);
    const int cols = m_report.columnCount();
    const int mode = int(m_report.filter().mode);
    // Reshapes only for another mode or column count. BuildDailyReportRows() calls this method a
    // second time, and that call must not discard the columns set in between.
    if (mode != m_previousMode || ldg->cols() != cols)
        ShapeDayReportGrid(*ldg, cols);
    m_previousMode = mode;
    m_layoutId = m_report.layoutId();
}

void frmLine::SetDailyReportColumns() {
    SetDayReportColumns(*ldg, [this](int c) { return m_report.isTextColumn(c); },
                        [this](int c) { return m_report.isCountColumn(c); });
}

void frmLine::ResetDailyReportColumnWidths() {
    SetDayReportColumnWidths(*ldg, [this](int c) { return m_report.isTextColumn(c); },
                             [this](int c) { return m_report.isCountColumn(c); });
}

bool frmLine::askStop(int done, int count) {
    return DayReportStopped(done, count, u(kDailyReportProgress), u(kDailyReportStopQuestion));
}

void frmLine::BuildDailyReportRows() {
    common::BeginWait();
    ReadDailyReportFilter();
    // Preset widths are used only when no layout could be loaded for this mode's layout id.
    if (!common::LoadLedgerLayout(db(), m_layoutId, m_page, *ldg))
        ResetDailyReportColumnWidths();
    // During the walk the grid has heading rows only, so a repaint does not ask for rows of a
    // report that is still being built.
    ldg->setRows(ldg->fixedRows());
    m_header1 = common::FillTwoRowHeader(*ldg, 1, m_report.headerRow1());
    lblCy->setText(m_report.currencyLabel());
    lblPeriod->setText(m_report.dateLabel());
    ldg->reloadRows();
    // A copy, because filter() returns a reference to the report's own member and build() would
    // otherwise read its argument from the object it is rebuilding.
    const DailyReportFilter f = m_report.filter();
    // An error is reported but does not end the method: whatever rows the report holds are still
    // shown, as they are after a stop.
    if (auto r = m_report.build(db(), f, [this](int done, int count) { return askStop(done, count); }); !r)
        common::ReportError(r.error().text);
    common::EndProgress();
    ldg->setLedgerName(u(kDailyReportCaption));
    ldg->setTextLineText(3, u("|") + m_report.dateLabel() + u("|"));
    ldg->setTextLineText(4, u("单位名称：") + ReadBookPrefs(db()).company + u("||") +
                                m_report.currencyLabel());
    // With 12 stored rows and a totals row this is 13, and two heading rows make it 15 grid rows.
    const int rows = int(m_report.rows().size()) + (m_report.hasTotalRow() ? 1 : 0);
    if (rows > 0) {
        ldg->setRows(rows + ldg->fixedRows());
        ldg->setFrozenCols(ldg->fixedCols() + 1);
    }
    ldg->reloadRows();
    common::EndWait();
}

// Maps a grid row, counted from 1, to its text. With two heading rows and 5 stored rows, row 3
// gives k = 0, the first stored row, and row 8 gives k = 5, the totals row if there is one. The
// export passes no colour, so back may be null.
QString frmLine::ProvideDailyReportRow(int r, QColor* back) {
    if (back)
        *back = RowColor(r);
    const int fixed = ldg->fixedRows();
    // The mask option is read again whenever the first data row is requested. The exceptions
    // follow ApplyMaskOption() so that they have the last word on their columns.
    if (r == fixed + 1) {
        ApplyMaskOption(db(), *ldg, 4);
        for (int c : {ldg->cols() - 1, ldg->cols(), m_report.todayDirectionColumn()})
            ldg->setColMaskOverflow(c, false);
    }
    if (r == 1)
        return m_header1;
    if (r == 2)
        return m_report.headerRow2();
    const int k = r - fixed - 1;
    const int stored = int(m_report.rows().size());
    if (k < 0)
        return QString();
    // Cells are joined by a null character, unlike the headings with their "|", so a "|" inside a
    // name cannot split a cell. ExpData_LoadData() splits by the same character.
    if (k < stored)
        return JoinCells(m_report.rowCells(k), QChar(QChar::Null));
    if (k == stored && m_report.hasTotalRow()) {
        if (back)
            *back = TotalRowColor();
        return JoinCells(m_report.totalCells(), QChar(QChar::Null));
    }
    return QString();
}

bool frmLine::runContentCommand(const QString& tool) {
    return RunCommandTable(tool, {
        {"Filter", [this] { filterCommand(); }},
        {"Refresh",
         [this] {
             // The conditions last confirmed, whatever a cancelled filter run
             // left in the dialog.
             saveLayout();
             ReadDailyReportFilter();
             SetDailyReportColumns();
             BuildDailyReportRows();
             updateTools();
         }},
        {"ColWidth",
         [this] {
             // Saved at once, because the next build loads the stored layout and would otherwise
             // bring the former widths back.
             ResetDailyReportColumnWidths();
             saveLayout();
         }},
        {"Export", [this] { exportCommand(); }},
    });
}

bool frmLine::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Export"))
        return printRight();
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

// The tag is cleared first so that an OK from an earlier run cannot count for this one. A
// cancelled run returns before m_taken and the grid are touched.
void frmLine::filterCommand() {
    m_filter->setTag(QString());
    if (!m_filter->run())
        return;
    // Has to come before the new filter is read: ReadDailyReportFilter() replaces m_layoutId and
    // may reshape the grid, and the user's widths belong to the old layout.
    saveLayout();
    takeFilter();
    ReadDailyReportFilter();
    SetDailyReportColumns();
    BuildDailyReportRows();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    updateTools();
}

// Folds the two heading rows into one caption per column. A blank upper cell takes over the last
// upper caption to its left: an upper row "A||B" over "x|y|z" gives "Ax", "Ay" and "Bz".
void frmLine::describeExport(common::ExpData& exp) {
    const int cols = ldg->cols();
    const QStringList top = m_header1.split(QLatin1Char('|'));
    const QStringList bottom = m_report.headerRow2().split(QLatin1Char('|'));
    exp.SetColumnCount(cols);
    QString last;
    for (int c = 1; c <= cols; ++c) {
        QString caption = top.value(c - 1).trimmed();
        if (caption.isEmpty())
            caption = last;
        else
            last = caption;
        if (ldg->fixedRows() != 1)
            caption += bottom.value(c - 1).trimmed();
        if (c == 3)
            caption = u("方 向");
        exp.SetColumnCaption(c, caption);
        // Beyond column 3 a column is text only if its finished caption is exactly this word. The
        // spaced form set above does not match it, but column 3 is already covered by its number.
        const bool text = c <= 3 || caption == u("方向");
        exp.SetColumnType(c, text ? common::ExportType::Text : common::ExportType::Double);
        if (text)
            exp.SetColumnWidth(c, 40);
    }
    // Counts the grid's rows below the headings, so the totals row is exported too.
    exp.SetRowCount(ldg->rows() - ldg->fixedRows());
}

// nRow counts from 1 below the headings. A blank amount is passed as zero Money to keep its column
// numeric, and text that does not parse as an amount is passed unchanged.
void frmLine::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    const QStringList cells = ProvideDailyReportRow(nRow + ldg->fixedRows(), nullptr).split(QChar(QChar::Null));
    for (int c = 1; c <= ldg->cols(); ++c) {
        const QString text = cells.value(c - 1);
        if (m_report.isTextColumn(c))
            colData.setValue(c, text);
        else if (text.isEmpty())
            colData.setValue(c, Money());
        else if (auto m = Money::parse(text))
            colData.setValue(c, *m);
        else
            colData.setValue(c, text);
    }
}

void frmLine::exportCommand() {
    exportBook(u(kDailyReportCaption), QStringLiteral("F004045"), [this](common::ExpData& exp) { describeExport(exp); },
               [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
}

// Row requests from ldgPrint are resolved with the heading count of ldg, so both grids need the
// same number of fixed rows.
void frmLine::buildAllPages() {
    MirrorGrid(*ldg, *ldgPrint);
}

// The layout is saved before the base class handles the close, while the grid is still intact.
void frmLine::closeEvent(QCloseEvent* event) {
    saveLayout();
    BookWindow::closeEvent(event);
}

}  // namespace qb::books
