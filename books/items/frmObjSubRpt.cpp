/*
 * Shows the item detail ledger one page at a time and turns tool clicks into queries, page moves,
 * exports and a drill-down to the detail ledger. QueryItemDetailPages() copies the filter's values
 * into m_settings; queryPages() then has the report list its pages, sets up the grid and captions,
 * and hands over to BuildItemDetailReport(), which builds the current page and sizes the grid.
 * Rows are drawn on request: rowText() answers from the report's current page. The page position
 * lives in the report and the state of the four navigation tools in m_nav, so a page move has to
 * update both.
 */
#include "books/items/frmObjSubRpt.h"

#include "admin/rights.h"
#include "books/balances/balance_window_helpers.h"
#include "books/items/dlgObjFLT.h"
#include "books/shell/content_commands.h"
#include "books/shell/page_moves.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The order is shared with m_nav and with the numbers navigate() tests: 0 and 1 lead back, 2 and 3
// lead forward.
constexpr const char* kNavCommands[] = {"First", "Prev", "Next", "Last"};

BookWindowSetup ItemDetailSetup() {
    BookWindowSetup s = ReportBookSetup(QStringLiteral("frmObjSubRpt"), 12, 4022);
    s.fontCaption = u("表格字体(&A)...");
    return s;
}

// Gives -1 for a command that is no page move, which the callers use as the test for handing it on
// to the other tools.
int NavIndex(const QString& command) {
    for (int i = 0; i < 4; ++i)
        if (command == QLatin1String(kNavCommands[i]))
            return i;
    return -1;
}

// The detail ledger's currency entry for the report's currency: the same
// currency, or "(所有币别)" for the composite.
int DetailLedgerCurrencyIndex(Db& db, BookCyMode mode, const QString& code) {
    auto entries = db::CurrencyEntries(db, common::CurrentSession.baseCurrency, false, true);
    if (!entries)
        return 0;
    // An empty code has no single entry to match, so it opens the ledger over all currencies just
    // as the composite does.
    if (mode == BookCyMode::Composite || code.isEmpty())
        return kPresetAllCurrencies;
    for (std::size_t i = 0; i < entries->size(); ++i)
        if ((*entries)[i].code.compare(code, Qt::CaseInsensitive) == 0)
            return int(i);
    // A currency missing from the list falls back to entry 0, the same answer as when the list
    // cannot be read.
    return 0;
}

}  // namespace

void OpenItemDetailReport() {
    ItemDetailLauncher::openOwningFilter({12, QStringLiteral("F004021"), QStringLiteral("frmObjSubRpt")},
                                         [](frmObjSubRpt& w) { w.QueryItemDetailPages(); });
}

void RegisterItemDetailReportCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWObjSubRpt"),
                                      u(kItemDetailCaption), [] { OpenItemDetailReport(); }});
}

frmObjSubRpt::frmObjSubRpt(Db& db, dlgObjFLT* filter, QWidget* parent)
    : BookWindow(db, ItemDetailSetup(), parent), m_filter(filter), m_report(std::make_unique<ItemDetailReport>(db)) {
    setWindowTitle(u(kItemDetailCaption));
    // The window flags are passed along because setParent() without them would turn the dialog
    // into a child widget drawn inside the window. As a child object the dialog is deleted with
    // the window, so m_filter needs no delete of its own.
    m_filter->setParent(this, m_filter->windowFlags());
    addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), u("引出..."));
    addSeparator(QLatin1String(kViewBand));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("SubLdg"), u("明细账(&S)"));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(W)"));
    // The class ("客户:") and, beside it, the item of the page.
    lblObjName = new QLabel(this);
    lblObjName->setObjectName(QStringLiteral("lblObjName"));
    lblObj_disc = new QLabel(this);
    lblObj_disc->setObjectName(QStringLiteral("lblObj_disc"));
    topRow()->insertWidget(0, lblObjName);
    topRow()->insertWidget(1, lblObj_disc);
    // The screen grid and the print grid share one source of row texts, so both show the page the
    // report currently holds.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    // A double click and Enter on a body row (the grid reports both alike).
    connect(ldg, &LedgerGrid::rowDoubleClicked, this, [this](int) { Bar_Click(QStringLiteral("SubLdg")); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { updateTools(); });
    common::SetLedgerFooter(*ldg, 0);
    ldg->setTextLineText(1, u(kItemDetailCaption));
    ldg->setTextLineText(4, u("编制单位|会计期间"));
}

frmObjSubRpt::~frmObjSubRpt() = default;

dlgObjFLT* frmObjSubRpt::makeFilterDialog() {
    return new dlgObjFLT(*db::CurrentDb());
}

// Each currency mode has its own layout id. Widths must therefore be saved before this runs, or
// they would go under the id of the new mode.
void frmObjSubRpt::takeMode() {
    m_layoutId = ItemDetailLayoutId(int(m_settings.mode));
}

void frmObjSubRpt::SetItemDetailColumns() {
    ldg->setCols(ItemDetailReport::kCols);
    for (int c = 1; c <= ItemDetailReport::kCols; ++c) {
        // Columns 1 to 3 are period, account code and account name; from 4 on they hold amounts,
        // whose format has a blank third section for zero.
        const bool amount = c >= 4;
        ldg->setColAlignment(c, amount ? 1 : (c == 1 ? 2 : 0));
        ldg->setColFormat(c, amount ? QStringLiteral("#,##0.00;-#,##0.00; ") : QString());
    }
}

void frmObjSubRpt::ResetItemDetailColumnWidths() {
    const int w = WidthUnit(*ldg);
    // The three identifying columns stay in place while the amounts scroll sideways. The loop
    // gives every column 14 units first, and the lines after it narrow these three.
    ldg->setFrozenCols(3);
    for (int c = 1; c <= ldg->cols(); ++c)
        ldg->setColWidth(c, 14 * w);
    ldg->setColWidth(1, 6 * w);
    ldg->setColWidth(2, 10 * w);
    ldg->setColWidth(3, 12 * w);
}

void frmObjSubRpt::QueryItemDetailPages() {
    // The filter's values as the user confirmed them: the pages, the page
    // builds and the drill-down all read this copy, since a cancelled
    // filter run leaves the dialog's controls edited.
    m_settings = m_filter->settings();
    queryPages();
}

void frmObjSubRpt::queryPages() {
    // The layout id has to be set before the stored layout is loaded below, and the column count
    // before widths are applied to the columns.
    takeMode();
    SetItemDetailColumns();
    common::BeginWait();
    const ItemDetailSettings& s = m_settings;
    if (!common::LoadLedgerLayout(db(), m_layoutId, m_page, *ldg))
        ResetItemDetailColumnWidths();
    db::AccountSetCalendar calendar(db());
    // On failure the report keeps the pages of its previous query. The wait state is ended before
    // the message, since this path leaves without reaching the EndWait() at the bottom.
    if (!m_report->queryPages(calendar, s)) {
        common::EndWait();
        common::ShowInfo(kBadQueryText);
        return;
    }
    // A report of a single period has nothing to tell in this column. When the column is shown it
    // gets its preset width, whatever the loaded layout held.
    ldg->setColHidden(1, !m_report->showPeriodColumn());
    if (m_report->showPeriodColumn())
        ldg->setColWidth(1, 6 * WidthUnit(*ldg));
    lblPeriod->setText(m_report->periodCaption());
    lblCy->setText(m_report->currencyCaption());
    setPageMoves(BookPageMoves(PageMoveKind::ItemOfClass, s.clsName));
    lblObjName->clear();
    lblObj_disc->clear();
    ldg->setTextLineText(3, u("单位名称：") + ReadBookPrefs(db()).company + QStringLiteral("||") +
                                m_report->periodCaption());
    ldg->setLedgerName(s.clsName + u("明细表"));
    ldg->setTextLineText(1, m_report->title());
    // The grid is cut back to its two header rows, so no row of an earlier query remains if there
    // are no pages. The first header text is kept in m_header1 because rowText() must supply it
    // again at every request.
    ldg->setRows(2);
    m_header1 = common::FillTwoRowHeader(*ldg, 1, ItemDetailReport::headerText(1));
    ldg->setFixedRows(2);
    const bool any = m_report->pageCount() > 0;
    // The query starts on the first page, so the backward tools are off. The forward tools go on
    // as soon as there is a page, without looking at the count; on a lone page, Next beeps and
    // then switches them off.
    m_nav[0] = m_nav[1] = false;
    m_nav[2] = m_nav[3] = any;
    if (any)
        BuildItemDetailReport();
    else
        ldg->reloadRows();
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    common::EndWait();
    updateTools();
}

void frmObjSubRpt::BuildItemDetailReport() {
    if (m_report->pageCount() == 0)
        return;
    common::BeginWait();
    const int page = qMax(0, m_report->currentPage());
    if (m_report->buildPage(m_settings, page)) {
        const QString item = m_report->itemCaption();
        const QString both = m_report->classItemCaption();
        // The class label is what remains of the joint caption once the item is cut from its end:
        // "客户:01 - 甲公司" has 11 characters and its item 8, which leaves the 3 of "客户:".
        lblObjName->setText(both.left(both.size() - item.size()));
        lblObj_disc->setText(item);
        ldg->setTextLineText(4, m_report->classItemCaption().trimmed() + QStringLiteral("|") +
                                    m_report->currencyCaption());
        // Two header rows, the body and one total row: with 5 body rows the grid has 8 rows, of
        // which 3 to 7 are body and 8 is the total.
        ldg->setRows(2 + m_report->rowCount() + 1);
        ldg->reloadRows();
    }
    common::EndWait();
}

QString frmObjSubRpt::rowText(int row, QColor* back) {
    // Rows count from 1 and are measured against the screen grid even when the print grid asks, so
    // the two must have the same number of rows.
    const int fixed = ldg->fixedRows();
    if (back)
        *back = row == ldg->rows() && row > fixed ? QColor(0xFF, 0xFF, 0xC0) : RowColor(row);
    if (row == 1) {
        ApplyMaskOption(db(), *ldg, 4);
        return m_header1;
    }
    if (row == 2)
        return ItemDetailReport::headerText(2);
    // The total row is recognised by being last. The others are shifted to the report's count from
    // 0: with 2 fixed rows, grid row 3 is body row 0.
    if (row == ldg->rows())
        return JoinCells(m_report->totalCells(), QChar(QChar::Null));
    const QStringList cells = m_report->bodyCells(row - fixed - 1);
    return cells.isEmpty() ? QString() : JoinCells(cells, QChar(QChar::Null));
}

void frmObjSubRpt::navigate(const QString& command) {
    const int n = m_report->pageCount();
    if (n == 0)
        return;
    int page = m_report->currentPage();
    const int i = NavIndex(command);
    if (i == 0) {
        page = 0;
    } else if (i == 3) {
        page = n - 1;
    } else if (i == 2 || i == 1) {
        // A step beyond either end beeps and leaves the page as it is: Prev on page 0 would give
        // -1, Next on page 2 of 3 would give 3.
        const int next = page + (i == 2 ? 1 : -1);
        if (next < 0 || next >= n) {
            common::Ui().beep();
        } else {
            page = next;
        }
    }
    // First and Last rebuild even when their page is already shown; a Prev or Next that only
    // beeped does not. buildPage() makes the page current, and BuildItemDetailReport() relies on
    // that, as it shows whatever page is current.
    if (page != m_report->currentPage() || i == 0 || i == 3) {
        if (m_report->buildPage(m_settings, page))
            BuildItemDetailReport();
        else
            ldg->reloadRows();
    }
    // The tools follow the command, whatever the page moved to.
    const bool before = page > 0, after = page < n - 1;
    switch (i) {
    case 0:
        m_nav[0] = m_nav[1] = false;
        m_nav[2] = m_nav[3] = true;
        break;
    case 3:
        m_nav[0] = m_nav[1] = true;
        m_nav[2] = m_nav[3] = false;
        break;
    case 2:
        // Going forward makes the backward tools available, while the forward ones depend on what
        // is left: Next onto page 2 of 3 pages finds 2 < 2 false and switches them off.
        m_nav[2] = m_nav[3] = after;
        m_nav[0] = m_nav[1] = true;
        break;
    // This is Prev, the one command left, since runContentCommand() lets nothing through that
    // NavIndex() does not know.
    default:
        m_nav[0] = m_nav[1] = before;
        m_nav[2] = m_nav[3] = true;
        break;
    }
    updateTools();
}

bool frmObjSubRpt::runContentCommand(const QString& tool) {
    if (NavIndex(tool) >= 0) {
        navigate(tool);
        return true;
    }
    return RunCommandTable(tool, {
        {"Filter", [this] { filterCommand(); }},
        {"Refresh",
         [this] {
             // queryPages() loads the stored layout again, so widths the user has dragged must be
             // saved first or they would be lost.
             saveLayout();
             queryPages();
         }},
        {"ColWidth",
         [this] {
             // The preset widths are saved before the query for the same reason: otherwise the
             // load would bring the old widths back.
             ResetItemDetailColumnWidths();
             saveLayout();
             queryPages();
         }},
        {"SubLdg", [this] { drillDown(); }},
        {"Export", [this] { exportCommand(); }},
    });
}

bool frmObjSubRpt::contentToolEnabled(const QString& tool) const {
    if (const int i = NavIndex(tool); i >= 0)
        return m_nav[i];
    if (tool == QLatin1String("SubLdg"))
        return admin::HasAccess(110, 4, 2, false);  // the detail ledger's right
    if (tool == QLatin1String("Export"))
        return printRight();
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmObjSubRpt::filterCommand() {
    m_filter->setTag(QString());
    if (!m_filter->run())
        return;
    // The layout is saved while m_layoutId still names the mode on screen, because the new filter
    // values may bring another one.
    saveLayout();
    // The query sets the navigation flags for a fresh first page. They are put back after it, so a
    // filter run leaves these tools as they stood, and the tools are updated once more to show it.
    const bool nav[4] = {m_nav[0], m_nav[1], m_nav[2], m_nav[3]};
    QueryItemDetailPages();
    std::copy(nav, nav + 4, m_nav);
    updateTools();
}

void frmObjSubRpt::drillDown() {
    // The right is checked here as well as in contentToolEnabled(), since this method is public
    // and can be called without the tool.
    if (!admin::HasAccess(110, 4, 2, true))
        return;
    const int row = ldg->currentRow();
    if (row <= ldg->fixedRows() || m_report->currentPage() < 0)
        return;
    const ItemDetailSettings& s = m_settings;
    const ItemDetailPage& page = m_report->page(m_report->currentPage());
    const int pos = row - ldg->fixedRows() - 1;
    // The total row sits at pos == rowCount() and is no body row: it opens the ledger with period
    // 0 and no account, but with the page's class and item.
    const bool body = pos >= 0 && pos < m_report->rowCount();
    SubLedgerPreset preset;
    preset.startPeriod = preset.endPeriod = body ? m_report->row(pos).period : 0;
    // A row summed over the report's periods (unposted vouchers included,
    // or accounts summed to a level) carries one period's label: the
    // ledger spans the periods the row adds up.
    if (body && (s.unposted || s.sumAccounts)) {
        preset.startPeriod = s.startPeriod;
        preset.endPeriod = s.endPeriod;
    }
    preset.currencyIndex = DetailLedgerCurrencyIndex(db(), s.mode, s.cyCode);
    if (body) {
        const QString acct = m_report->row(pos).acct;
        // A code the lookups do not know is replaced by its first three characters, such as 10199
        // by 101.
        preset.account = m_report->lookups().account(acct) ? acct : acct.left(3);
    }
    preset.includeItems = true;
    preset.clsId = page.cls;
    preset.item = page.obj;
    preset.includeUnposted = s.unposted;
    // A drill-down is not held to the limit of open detail ledgers.
    OpenSubLedgerWithPreset(preset, false);
}

void frmObjSubRpt::describeExport(common::ExpData& exp) {
    exp.SetColumnCount(12);
    exp.SetColumnCaption(1, u("期间"));
    exp.SetColumnType(1, common::ExportType::Integer);
    exp.SetColumnCaption(2, u("币别"));
    exp.SetColumnWidth(2, 20);
    // The export puts the currency in as column 2, so from column 3 on each export column takes
    // the caption of the grid column before it: 3 takes caption 2, and 12 takes caption 11.
    for (int c = 3; c <= 12; ++c) {
        exp.SetColumnCaption(c, ItemDetailColumnCaption(c - 1));
        exp.SetColumnType(c, c <= 4 ? common::ExportType::Text : common::ExportType::Double);
    }
    exp.SetColumnWidth(3, 40);
    exp.SetColumnWidth(4, 40);
    // The total row is exported with the body: a grid of 8 rows with 2 fixed gives 6.
    exp.SetRowCount(qMax(0, ldg->rows() - ldg->fixedRows()));
}

void frmObjSubRpt::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    // Export rows count from 1, the report's from 0. The first index past the body is the total
    // row.
    const int i = nRow - 1;
    const bool total = i >= m_report->rowCount();
    QStringList cells = total ? m_report->totalCells() : m_report->bodyCells(i);
    // The row's own period; the total row has none.
    if (!total && i >= 0)
        colData.setValue(1, double(m_report->row(i).period));
    else
        colData.setValue(1, QString());
    // Drops the three characters of "币别：", so that "币别：所有货币" is exported as "所有货币".
    colData.setValue(2, m_report->currencyCaption().mid(3));
    for (int c = 2; c <= ItemDetailReport::kCols; ++c) {
        // A body row may have no cells at all; value() then gives an empty text where an index
        // would run past the end.
        const QString text = cells.value(c - 1);
        if (c >= 4) {
            const auto m = Money::parse(text);
            // Amounts are read back from their display text, and a text that gives no amount is
            // exported as a default Money.
            colData.setValue(c + 1, m ? *m : Money());
        } else {
            colData.setValue(c + 1, text);
        }
    }
}

void frmObjSubRpt::exportCommand() {
    exportBook(u(kItemDetailCaption), QStringLiteral("F004047"), [this](common::ExpData& exp) { describeExport(exp); },
               [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
}

void frmObjSubRpt::buildAllPages() {
    MirrorGrid(*ldg, *ldgPrint);
}

void frmObjSubRpt::closeEvent(QCloseEvent* event) {
    // The layout is saved while the grid still has its columns. Dropping the work table also
    // clears the report's fill key, so a grouped page built after this would fill a new table.
    saveLayout();
    // The work table goes with the window, not with the object's deletion.
    m_report->dropWorkTable();
    BookWindow::closeEvent(event);
}

}  // namespace qb::books
