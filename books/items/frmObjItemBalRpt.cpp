/*
 * Shows a balance sheet of items in a single grid whose rows are drawn from m_book on request. The
 * conditions live in two parts: m_settings is replaced at each OK of the filter dialog, the
 * currency line (m_mode, m_cyCode, m_cyName) only by applyFilter. QueryItemBalance joins the two,
 * loads the widths stored for the mode and fills the grid, which ProvideItemBalanceRow then serves
 * on screen and in print. Export reads the book directly, whatever the grid hides.
 */
#include "books/items/frmObjItemBalRpt.h"

#include "admin/rights.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/content_commands.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

BookWindowSetup ItemBalanceSetup() {
    BookWindowSetup s = ReportBookSetup(QStringLiteral("frmObjBal"), 11, 4017);
    s.fontCaption = QString::fromUtf8("表格字体(&A)...");
    return s;
}

constexpr int kTextWidths[] = {50, 80, 30};  // columns 2, 3 and 4 of the export

}  // namespace

void OpenItemBalanceSheet() {
    BookOpening<frmObjBal> o;
    o.create = [](Db& db) { return new frmObjBal(db, &ItemBalanceLauncher::filter()); };
    o.accepted = [](frmObjBal& w) { w.applyFilter(); };
    // Open already: the filter over the window, modeless; its OK only
    // stores the conditions, which the window takes for its next refresh.
    o.whenOpen = [](frmObjBal& open) {
        dlgObjBalFLT& filter = open.filterDialog();
        // An OK left in the tag from an earlier run would make the finished handler take the
        // edited controls even after a cancel.
        filter.setTag(QString());
        // Must come before show: Qt does not apply a modality change to a visible window until it
        // is hidden and shown again.
        filter.setModal(false);
        filter.show();
        filter.raise();
        filter.activateWindow();
        return true;
    };
    ItemBalanceLauncher::open({11, QStringLiteral("F004021"), QStringLiteral("frmObjBal")}, o);
}

void RegisterItemBalanceCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWObjItemBalRpt"),
                                      u(kItemBalanceCaption), [] { OpenItemBalanceSheet(); }});
}

frmObjBal* frmObjBal::openWindow() {
    return ItemBalanceLauncher::window();
}

dlgObjBalFLT* frmObjBal::makeFilterDialog() {
    return new dlgObjBalFLT(*db::CurrentDb());
}

frmObjBal::frmObjBal(Db& db, dlgObjBalFLT* filter, QWidget* parent)
    : BookWindow(db, ItemBalanceSetup(), parent), m_filter(filter) {
    setWindowTitle(u(kItemBalanceCaption));
    m_filter->setParent(this, m_filter->windowFlags());
    addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), u("引出..."));
    addSeparator(QLatin1String(kViewBand));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(W)"));
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = ProvideItemBalanceRow(row, &back); });
    ldgPrint->setRowRequest(
        [this](int row, QString& text, QColor& back) { text = ProvideItemBalanceRow(row, &back); });
    common::SetLedgerFooter(*ldg, 0);
    ldg->setTextLineText(1, u(kItemBalanceCaption));
    ldg->setTextLineText(4, u("编制单位|会计期间"));
    m_settings = m_filter->settings();
    // The conditions are the window's from the dialog's OK on, also when it
    // was shown modeless over the window: a cancelled run leaves the dialog
    // edited, and the refresh reads the window's copy.
    connect(m_filter, &QDialog::finished, this, [this] {
        // The tag decides, not the result code, so the dialog must have set it by the time
        // finished is emitted.
        if (m_filter->tag() == QLatin1String("OK"))
            m_settings = m_filter->settings();
    });
}

frmObjBal::~frmObjBal() = default;

// The currency line changes here and nowhere else. If the window shows Base and a modeless OK
// picks Foreign, Refresh takes the other new conditions but stays in Base until the filter is run
// from the window.
void frmObjBal::applyFilter() {
    m_settings = m_filter->settings();
    const ItemBalanceSettings& s = m_settings;
    m_mode = s.mode;
    m_cyCode = s.cyCode;
    m_cyName = s.cyName;
    SetItemBalanceFormats();
    QueryItemBalance();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    updateTools();
}

void frmObjBal::SetItemBalanceFormats() {
    ldg->setRows(0);
    ldg->setCols(ItemBalanceBook::kCols);
    for (int c = 1; c <= ItemBalanceBook::kCols; ++c) {
        const bool amount = c >= 5;
        ldg->setColAlignment(c, amount ? 1 : 0);
        ldg->setColFormat(c, amount ? QStringLiteral("#,##0.00;-#,##0.00; ") : QString());
    }
}

void frmObjBal::ResetItemBalanceColumnWidths() {
    ApplyBalanceSheetWidths(*ldg, m_mode == BookCyMode::Foreign || m_mode == BookCyMode::All);
}

// layoutId() is built from m_mode, so applyFilter sets the mode before calling this. The widths
// can be loaded ahead of the query because the column count is the same in every mode.
void frmObjBal::QueryItemBalance() {
    common::BeginWait();
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg))
        ResetItemBalanceColumnWidths();
    // The conditions last confirmed, in the currency line the window took at
    // its last filter run.
    ItemBalanceSettings s = m_settings;
    s.mode = m_mode;
    s.cyCode = m_cyCode;
    s.cyName = m_cyName;
    db::AccountSetCalendar calendar(db());
    if (m_book.query(db(), calendar, s) != ItemBalanceOutcome::Done) {
        common::EndWait();
        common::ShowInfo(kBadQueryText);
        return;
    }
    m_header1 = ShowBalanceSheet(*ldg, lblPeriod, lblCy, BalanceSheetOf(m_book, u(kItemBalanceCaption)));
    common::EndWait();
}

// With 2 heading rows and 10 records, rows 3 to 12 are records and the flag passed on is true from
// row 13. bodyCells is asked only below the headings, where row minus fixed is at least 1.
QString frmObjBal::ProvideItemBalanceRow(int row, QColor* back) {
    const int fixed = ldg->fixedRows();
    return BalanceSheetRowText(db(), *ldg, row, back, row > fixed + m_book.recordCount(), m_header1,
                               ItemBalanceBook::headerText(2),
                               row > fixed ? m_book.bodyCells(row - fixed) : QStringList());
}

bool frmObjBal::runContentCommand(const QString& tool) {
    return RunCommandTable(tool, {
        {"Filter", [this] { filterCommand(); }},
        {"Refresh",
         [this] {
             saveLayout();
             QueryItemBalance();
             updateTools();
         }},
        {"ColWidth",
         [this] {
             // The reset widths are stored before the query, which loads them straight back; in
             // the other order the old layout would return.
             ResetItemBalanceColumnWidths();
             saveLayout();
             QueryItemBalance();
         }},
        {"Export", [this] { exportCommand(); }},
    });
}

bool frmObjBal::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Export"))
        return printRight();
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmObjBal::filterCommand() {
    m_filter->setTag(QString());
    m_filter->hide();  // shown modeless by the launcher: modal from here
    m_filter->setModal(true);
    if (!m_filter->run())
        return;
    // Must run before applyFilter: afterwards layoutId() may name another mode, and the present
    // widths would be stored under it.
    saveLayout();
    applyFilter();
}

void frmObjBal::describeExport(common::ExpData& exp) {
    exp.SetColumnCount(ItemBalanceBook::kCols);
    for (int c = 1; c <= ItemBalanceBook::kCols; ++c) {
        exp.SetColumnCaption(c, ItemBalanceColumnCaption(c));
        exp.SetColumnType(c, c == 1 ? common::ExportType::Integer
                                    : c <= 4 ? common::ExportType::Text : common::ExportType::Double);
    }
    // The width table starts at column 2, hence the offset: column 4 reads kTextWidths[2], which
    // is 30. ExpData_LoadData pads by the same entries, so declared width and text agree.
    for (int c = 2; c <= 4; ++c)
        exp.SetColumnWidth(c, kTextWidths[c - 2]);
    exp.SetRowCount(m_book.bodyRows());
}

void frmObjBal::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    // The row's cells as the grid shows them, hidden columns included.
    const QStringList cells = m_book.bodyCells(nRow);
    for (int c = 1; c <= ItemBalanceBook::kCols; ++c) {
        const QString text = cells.value(c - 1);
        // An empty cell in column 1 falls through to the last branch and is exported as empty text
        // instead of 0. Amount cells that do not parse as Money end there too.
        if (c == 1 && !text.isEmpty())
            colData.setValue(c, double(text.toInt()));
        else if (c >= 2 && c <= 4)
            colData.setValue(c, common::PadToWidth(text, kTextWidths[c - 2]));
        else if (c >= 5 && Money::parse(text))
            colData.setValue(c, *Money::parse(text));
        else
            colData.setValue(c, text);
    }
}

void frmObjBal::exportCommand() {
    exportBook(u(kItemBalanceCaption), QStringLiteral("F004046"), [this](common::ExpData& exp) { describeExport(exp); },
               [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
}

void frmObjBal::closeEvent(QCloseEvent* event) {
    saveLayout();
    // The dialog may still be open modeless over the window, so it is hidden along with it.
    m_filter->hide();
    BookWindow::closeEvent(event);
}

// ldgPrint also takes its texts from ProvideItemBalanceRow, which measures by the rows of ldg, so
// both grids need the same row structure.
void frmObjBal::buildAllPages() {
    MirrorGrid(*ldg, *ldgPrint);
}

}  // namespace qb::books
