/*
 * Shows the quantity-amount general ledger in a grid that fetches its row texts on demand. The
 * dialog's choices go to m_taken; RequeryQtyGeneralLedger() copies them to m_run, adjusts the
 * periods and lets m_book run the query, after which the grid asks rowText() for its rows.
 * Drill-down and export read the same m_book and m_run, so they match the last query. Columns
 * count from 1 in the grid and from 0 in a book row.
 */
#include "books/quantity/frmQtyGenLdg.h"

#include "admin/rights.h"
#include "books/balances/balance_books.h"
#include "books/balances/balance_window_helpers.h"
#include "books/quantity/dlgQGLFilter.h"
#include "books/quantity/dlgQSLFilter.h"
#include "books/quantity/frmQtySubLdg.h"
#include "books/shell/content_commands.h"
#include "books/shell/ledger_helpers.h"
#include "common/commands/command_table.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QCloseEvent>
#include <QLabel>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The two heading rows. Grid rows count from 1, so grid row 3 is row 0 of m_book.
constexpr int kFixedRows = 2;

BookWindowSetup QtyGeneralLedgerSetup() {
    BookWindowSetup s = LedgerBookSetup(QStringLiteral("frmQtyGenLdg"), 2, 3022, 3046, u("数量金额总账 "));
    s.tools.notePrint = false;
    s.log.cancelFontsAsCancelled();
    return s;
}

}  // namespace

void OpenQtyGeneralLedger() {
    QtyGeneralLedgerLauncher::openOwningFilter({2, QStringLiteral("F003021"), QStringLiteral("frmQtyGenLdg")},
                                               [](frmQtyGenLdg& w) {
                                                   SettleAfterDialog();
                                                   w.QueryQtyGeneralLedger();
                                               });
}

void RegisterQtyGeneralLedgerCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWQtyGenLdg"),
                                      u(kQtyGeneralLedgerCaption), [] { OpenQtyGeneralLedger(); }});
}

frmQtyGenLdg::frmQtyGenLdg(Db& db, dlgQGLFilter* filter, QWidget* parent)
    : BookWindow(db, QtyGeneralLedgerSetup(), parent), m_filter(filter) {
    setWindowTitle(u(kQtyGeneralLedgerCaption));
    // setParent() without flags would reset the window flags and embed the dialog in the window.
    // As a child object it is deleted with the window.
    m_filter->setParent(this, m_filter->windowFlags());
    addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), u("引出..."));
    addSeparator(QLatin1String(kViewBand));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("SubLedger"), u("明细账(&S)"));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    lblCy->hide();

    // Both grids take their text from rowText(), so screen and print show the same rows.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { updateTools(); });
    onRowDrill([this] { Bar_Click(QStringLiteral("SubLedger")); }, [this] { Bar_Click(QStringLiteral("SubLedger")); });
    common::SetLedgerFooter(*ldg, 0);
    ldg->setTextLineText(1, u(kQtyGeneralLedgerCaption));
    ldg->setTextLineText(3, QStringLiteral("A"));
    ldg->setLedgerName(u(kQtyGeneralLedgerCaption));
    // SetQtyGeneralLedgerFormats() reads the decimals from m_run, so the settings have to be
    // filled before its first call.
    m_taken = m_run = m_filter->settings();
    SetQtyGeneralLedgerFormats();
    // The default widths apply only if no stored layout loads. The formats come first because they
    // set the column count.
    if (!common::LoadLedgerLayout(db, layoutId(), pageSettings(), *ldg))
        SetQtyGeneralLedgerDefaultWidths();
}

frmQtyGenLdg::~frmQtyGenLdg() {
    QtyGeneralLedgerLauncher::forget(this);
}

dlgQGLFilter* frmQtyGenLdg::makeFilterDialog() {
    return new dlgQGLFilter();
}

void frmQtyGenLdg::closeEvent(QCloseEvent* event) {
    common::SaveLedgerLayout(db(), layoutId(), pageSettings(), *ldg);
    common::SetStatusText(QString());
    BookWindow::closeEvent(event);
}

// Resets the grid to its headings and rebuilds the formats from m_run. Each query calls it because
// the decimals may have changed, and has to set the row count again afterwards.
void frmQtyGenLdg::SetQtyGeneralLedgerFormats() {
    ldg->setCols(QtyGeneralLedger::kColumns);
    ldg->setRows(kFixedRows);
    ldg->setFixedRows(kFixedRows);
    ldg->unmergeAll();
    const int current = int(db().scalar(QStringLiteral("SELECT FCurrPeriod FROM GLPref")).valueOr(Value(1)).toInt());
    // rowText() returns these texts for rows 1 and 2. MergedHeading() needs both, so m_header1 is
    // finished only after m_header2 is known.
    m_header1 = common::FillTwoRowHeader(*ldg, 1, QtyGeneralLedger::headerText(1, current == 1));
    m_header2 = QtyGeneralLedger::headerText(2, false);
    m_header1 = MergedHeading(*ldg, m_header1, m_header2);
    const int q = m_run.qtyDecimals, p = m_run.priceDecimals;
    // arg() replaces both %1: two decimals give 0.00;-0.00; and none gives 0;-0; with a blank
    // section for zero at the end. Decimals outside 0 to 8 leave the format empty.
    const QString qty = q < 0 || q > 8 ? QString()
                                       : QStringLiteral("0%1;-0%1; ").arg(q > 0 ? QStringLiteral(".") + QString(q, QLatin1Char('0'))
                                                                                : QString());
    const QString price = p < 0 || p > 10 ? QString()
                                          : QStringLiteral("#,##0%1;-#,##0%1; ")
                                                .arg(p > 0 ? QStringLiteral(".") + QString(p, QLatin1Char('0')) : QString());
    for (int c = 1; c <= QtyGeneralLedger::kColumns; ++c)
        ldg->setColAlignment(c, c >= 6 ? 1 : 0);
    // Columns 6 and 18 appear in none of the three format lists; the export treats them as text
    // too.
    for (int c : {7, 10, 12, 14, 16, 19})
        ldg->setColFormat(c, qty);
    for (int c : {8, 20})
        ldg->setColFormat(c, price);
    for (int c : {9, 11, 13, 15, 17, 21})
        ldg->setColFormat(c, kAmountFormat);
}

void frmQtyGenLdg::SetQtyGeneralLedgerDefaultWidths() {
    const int w = WidthUnit(*ldg);
    // The first three widths are 0 because those columns stay hidden; they carry the account,
    // class and item that drillDown() reads.
    static const int widths[QtyGeneralLedger::kColumns] = {0,  0,  0,  10, 30, 3,  12, 10, 14, 12, 14,
                                                          12, 14, 12, 14, 12, 14, 3,  12, 10, 14};
    for (int c = 1; c <= QtyGeneralLedger::kColumns; ++c) {
        ldg->setColHidden(c, c <= 3);
        if (c > 3)
            ldg->setColWidth(c, widths[c - 1] * w);
    }
    ldg->setFrozenCols(5);
}

// Takes over the dialog's present choices. Refresh skips this step and repeats the ones last
// taken.
void frmQtyGenLdg::QueryQtyGeneralLedger() {
    m_taken = m_filter->settings();
    RequeryQtyGeneralLedger();
}

void frmQtyGenLdg::RequeryQtyGeneralLedger() {
    // The period corrections below touch only m_run. If an end of 8 is cut to 7 while 7 is
    // current, a refresh after the current period has moved to 8 queries up to 8.
    m_run = m_taken;
    SetQtyGeneralLedgerFormats();
    common::BeginWait();
    const int current = int(db().scalar(QStringLiteral("SELECT FCurrPeriod FROM GLPref")).valueOr(Value(1)).toInt());
    if (m_run.endPeriod > current) {
        common::ShowMessageBox(u("查询的最大期间超过了当前期间。"), common::MsgStyle::Information, u("范围越界"));
        m_run.endPeriod = current;
    }
    // Keeps the range from running backwards: 5 to 3 is queried as 5 to 5.
    if (m_run.endPeriod < m_run.startPeriod)
        m_run.endPeriod = m_run.startPeriod;
    (void)m_book.query(db(), m_run);
    db::AccountSetCalendar calendar(db());
    const bool enabled = db().scalar(QStringLiteral("SELECT FClosed FROM GLPref")).valueOr(Value(false)).toBool();
    lblPeriod->setText(u("会计期间：") + (enabled ? common::PeriodRangeCaption(calendar, 0, m_run.startPeriod,
                                                                               m_run.endPeriod, true)
                                                 : u("初始数据")));
    ldg->setTextLineText(1, u(kQtyGeneralLedgerCaption) + common::UnclosedSuffix(calendar, m_run.endPeriod));
    const QString company = db().scalar(QStringLiteral("SELECT FCompany FROM GLPref")).valueOr(Value()).toText();
    ldg->setTextLineText(3, u("单位名称：") + company + QStringLiteral("|") + lblPeriod->text() + QStringLiteral("|"));
    ldg->setRows(kFixedRows);
    ldg->setRows(kFixedRows + m_book.rowCount());
    // With no rows the range would run from 3 to 2.
    if (m_book.rowCount() > 0)
        common::GroupRowLines(*ldg, kFixedRows + 1, ldg->rows(), 3);
    ldg->reloadRows();
    ldg->setCurrentRow(kFixedRows + 1);
    // Comes after the current row is set, since the SubLedger tool is enabled by that row.
    updateTools();
    ShowQueryRowCount(m_book.rowCount());
    common::EndWait();
}

QString frmQtyGenLdg::rowText(int row, QColor* back) {
    if (back)
        *back = RowColor(row);
    if (row == 1)
        return m_header1;
    if (row == 2)
        return m_header2;
    // Tied to the first data row, so the option is read again whenever the grid fetches that row.
    if (row == kFixedRows + 1)
        ApplyMaskOption(db(), *ldg, 6);
    for (int c : {6, 18})
        ldg->setColMaskOverflow(c, false);
    // Row 3 gives index 0; a row outside the result gets an empty text.
    const int index = row - kFixedRows - 1;
    if (index < 0 || index >= m_book.rowCount())
        return QString();
    // A NUL parts the cells, so no printable character in a name can split one.
    return JoinCells(m_book.cells(index), QChar(QChar::Null));
}

bool frmQtyGenLdg::runContentCommand(const QString& tool) {
    return RunCommandTable(tool, {
        {"Filter",
         [this] {
             // A cancelled dialog leaves both the ledger and m_taken as they were.
             if (RunBookFilter(*m_filter))
                 QueryQtyGeneralLedger();
         }},
        {"Refresh",
         [this] {
             saveLayout();
             RequeryQtyGeneralLedger();
         }},
        {"SubLedger", [this] { drillDown(); }},
        {"ColWidth",
         [this] {
             SetQtyGeneralLedgerDefaultWidths();
             saveLayout();
         }},
        {"Export", [this] { exportCommand(); }},
    });
}

bool frmQtyGenLdg::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("SubLedger"))
        return ldg->currentRow() > kFixedRows && ldg->currentRow() <= ldg->rows();
    if (tool == QLatin1String("Export"))
        return printRight();
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

// Opens the detail ledger for the current row, with the periods of m_run so that it matches what
// is on screen. Grid row 5 reads book row 2. QStringList::value() yields an empty string for an
// absent cell, which makes the class 0.
void frmQtyGenLdg::drillDown() {
    if (!admin::HasAccess(110, 5, 2, true))
        return;
    const int row = ldg->currentRow();
    if (row <= kFixedRows || row > ldg->rows())
        return;
    const QStringList cells = m_book.cells(row - kFixedRows - 1);
    QtySubLedgerPreset p;
    p.startPeriod = m_run.startPeriod;
    p.endPeriod = m_run.endPeriod;
    p.account = cells.value(0);
    p.includeItems = m_run.showItems;
    p.clsId = cells.value(1).toInt();
    p.obj = cells.value(2).trimmed();
    OpenQtySubLedgerWithPreset(p);
}

void frmQtyGenLdg::exportCommand() {
    exportBook(u(kQtyGeneralLedgerCaption), QStringLiteral("F003049"),
               [this](common::ExpData& exp) {
                   // Two period columns are followed by grid columns 4 to 21: export column i is
                   // grid column i + 1, so column 3 takes caption 4. The hidden key columns are
                   // left out.
                   exp.SetColumnCount(20);
                   exp.SetColumnCaption(1, u("起始期间"));
                   exp.SetColumnCaption(2, u("截止期间"));
                   exp.SetColumnType(1, common::ExportType::Integer);
                   exp.SetColumnType(2, common::ExportType::Integer);
                   for (int i = 3; i <= 20; ++i) {
                       exp.SetColumnCaption(i, QtyGeneralLedger::columnCaption(i + 1));
                       exp.SetColumnWidth(i, 80);
                       const bool text = i == 3 || i == 4 || i == 5 || i == 17;
                       exp.SetColumnType(i, text ? common::ExportType::Text : common::ExportType::Double);
                   }
                   exp.SetRowCount(m_book.rowCount());
               },
               [this](std::int32_t nRow, common::ColData& data) { ExpData_LoadData(nRow, data); });
}

// nRow counts from 1 and book rows from 0. Export column i reads cell i, so column 3 gets cell 3,
// the grid's column 4. Empty cells set no value.
void frmQtyGenLdg::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    const QStringList cells = m_book.cells(nRow - 1);
    if (cells.isEmpty())
        return;
    colData.setValue(1, double(m_run.startPeriod));
    colData.setValue(2, double(m_run.endPeriod));
    for (int i = 3; i <= 20; ++i) {
        const QString text = cells.value(i);
        if (text.isEmpty())
            continue;
        const bool textColumn = i == 3 || i == 4 || i == 5 || i == 17 || text == QLatin1String("*****");
        const bool amount = i == 8 || i == 10 || i == 12 || i == 14 || i == 16 || i == 20;
        if (textColumn)
            colData.setValue(i, text);
        else if (amount && Money::parse(text))
            colData.setValue(i, *Money::parse(text));
        else
            colData.setValue(i, text.toDouble());
    }
}

// The print grid is matched to the screen grid here; its row texts come through the callback set
// in the constructor.
void frmQtyGenLdg::buildAllPages() {
    MirrorGrid(*ldg, *ldgPrint);
}

}  // namespace qb::books
