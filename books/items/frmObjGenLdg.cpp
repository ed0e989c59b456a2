/*
 * Runs an item ledger query and shows the result page by page in a grid that asks for its row
 * texts on demand. Confirmed conditions are copied into m_settings, QueryItemLedgerPages runs the
 * book with that copy and sets up the columns for the resulting mode, and LoadItemLedgerPage sizes
 * the grid to the current page. The screen and print grids both draw through rowText, which
 * measures by the heading rows of ldg. Export and drill-down read the cells of whichever page is
 * loaded at that moment.
 */
#include "books/items/frmObjGenLdg.h"

#include "admin/rights.h"
#include "books/balances/balance_window_helpers.h"
#include "books/items/dlgAGLFilter.h"
#include "books/shell/content_commands.h"
#include "books/shell/ledger_helpers.h"
#include "books/shell/page_moves.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "common/app_session.h"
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
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <iterator>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

BookWindowSetup ItemLedgerSetup() {
    BookWindowSetup s = LedgerBookSetup(QStringLiteral("frmObjGenLdg"), 3, 3012, 3054, u(kItemLedgerCaption));
    s.tools.notePrint = false;  // no pre-printed form type for this book
    s.log.cancelFontsAsCancelled();
    s.pageMoves = BookPageMoves(PageMoveKind::ItemLedgerAccount);
    return s;
}

// Paired by index with kMoveButtons; the constructor walks both by the size of this array, so an
// entry added to one needs its partner at the same place in the other.
const char* const kMoves[] = {"First", "Prev", "Next", "Last"};
const char* const kMoveButtons[] = {"btnMoveFirst", "btnMovePrev", "btnMoveNext", "btnMoveLast"};

}  // namespace

void OpenItemGeneralLedger() {
    ItemLedgerLauncher::openOwningFilter({3, QStringLiteral("F003011"), QStringLiteral("frmObjGenLdg")},
                                         [](frmObjGenLdg& w) { w.applyFilter(); });
}

void RegisterItemGeneralLedgerCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWObjGenLdg"),
                                      u(kItemLedgerCaption), [] { OpenItemGeneralLedger(); }});
}

frmObjGenLdg::frmObjGenLdg(Db& db, dlgAGLFilter* filter, QWidget* parent)
    : BookWindow(db, ItemLedgerSetup(), parent), m_filter(filter) {
    setWindowTitle(u(kItemLedgerCaption));
    // The window becomes the parent and so deletes the dialog with itself. The flags are passed
    // along because setParent with a parent alone clears them, which would embed the dialog in the
    // window as a plain widget.
    m_filter->setParent(this, m_filter->windowFlags());
    addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), u("引出..."));
    addSeparator(QLatin1String(kViewBand));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("SubLdg"), u("明细账(&S)"));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));

    Label1 = new QLabel(u("核算项目："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblObjName = new QLabel(this);
    lblObjName->setObjectName(QStringLiteral("lblObjName"));
    topRow()->insertWidget(0, Label1);
    topRow()->insertWidget(1, lblObjName);

    // The page buttons move whatever the tools say: past either end they
    // beep and keep the page.
    for (std::size_t i = 0; i < std::size(kMoves); ++i) {
        QPushButton* b = hiddenButton(QLatin1String(kMoveButtons[i]));
        // Drops any click connection already made from this button to the window, since one click
        // would otherwise run that handler as well as the move below.
        disconnect(b, &QPushButton::clicked, this, nullptr);
        const QString move = QLatin1String(kMoves[i]);
        connect(b, &QPushButton::clicked, this, [this, move] { movePage(move); });
    }

    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    // The grid reports Enter on a body row as a double click too.
    connect(ldg, &LedgerGrid::rowDoubleClicked, this, [this](int) { Bar_Click(QStringLiteral("SubLdg")); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { updateTools(); });
    common::SetLedgerFooter(*ldg, 0);
    ldg->setTextLineText(1, u("核算项目分类总账"));
    m_settings = m_filter->settings();
}

frmObjGenLdg::~frmObjGenLdg() = default;

dlgAGLFilter* frmObjGenLdg::makeFilterDialog() {
    return new dlgAGLFilter(*db::CurrentDb());
}

void frmObjGenLdg::closeEvent(QCloseEvent* event) {
    // The layout id stays empty until a query has succeeded, so a window closed before that stores
    // no widths under an empty id.
    if (!m_layoutId.isEmpty())
        saveLayout();
    common::SetStatusText(QString());
    BookWindow::closeEvent(event);
}

void frmObjGenLdg::applyFilter() {
    m_settings = m_filter->settings();
    QueryItemLedgerPages();
}

// The order of steps matters: the mode of the finished query decides the layout id and the
// columns, the columns must exist before stored widths are loaded onto them, and the page is
// filled last. Both exits end the wait state begun here.
void frmObjGenLdg::QueryItemLedgerPages() {
    common::BeginWait();
    db::AccountSetCalendar calendar(db());
    const ItemLedgerOutcome outcome = m_book.query(db(), calendar, m_settings);
    // A failed query leaves the layout id, the headings and the grid columns as they were.
    // m_settings already holds the new conditions, so a later Refresh tries those again.
    if (outcome == ItemLedgerOutcome::QueryFailed) {
        common::EndWait();
        common::ShowInfo(kBadQueryText);
        return;
    }
    // The columns follow the query that stands.
    m_layoutId = ItemLedgerLayoutId(m_book.settings().mode);
    SetItemLedgerColumns();
    if (!common::LoadLedgerLayout(db(), m_layoutId, m_page, *ldg))
        ResetItemLedgerColumnWidths();
    ldg->setTextLineText(1, u("核算项目分类总账") + m_book.titleSuffix());
    LoadItemLedgerPage();
    common::EndWait();
}

void frmObjGenLdg::SetItemLedgerColumns() {
    const bool multi = m_book.settings().mode == BookCyMode::AllColumns;
    const int fixed = m_book.fixedRows();
    ldg->setRows(fixed);
    ldg->setFixedRows(fixed);
    ldg->setCols(m_book.columnCount());
    for (int c = 1; c <= ldg->cols(); ++c) {
        const bool amount = m_book.isAmountColumn(c);
        ldg->setColAlignment(c, amount ? 1 : c == m_book.directionColumn() ? 2 : 0);
        ldg->setColFormat(c, !amount ? QString() : multi ? QStringLiteral("#,##0.00;-#,##0.00; ") : kAmountFormat);
    }
    ldg->unmergeAll();
    m_header1 = common::FillTwoRowHeader(*ldg, 1, m_book.headerText(1));
    m_header2 = m_book.headerText(2);
    if (fixed == 2)
        m_header1 = MergedHeading(*ldg, m_header1, m_header2);
}

// Sets the hidden flag of every column, so columns hidden by hand or by another mode come back.
// Columns 1 and 4 stay hidden but are still needed: drillDown reads the account and the currency
// code from their cells.
void frmObjGenLdg::ResetItemLedgerColumnWidths() {
    const int w = WidthUnit(*ldg);
    ldg->setFrozenCols(6);
    for (int c = 1; c <= ldg->cols(); ++c)
        ldg->setColHidden(c, c <= 4 || c == 7);
    ldg->setColWidth(5, 10 * w);
    ldg->setColWidth(6, int(23.5 * w));
    ldg->setColWidth(8, 10 * w);
    if (m_book.settings().mode == BookCyMode::AllColumns) {
        for (int c = 9; c <= ldg->cols(); ++c)
            ldg->setColWidth(c, c == m_book.directionColumn() ? 2 * w : 14 * w);
        return;
    }
    for (int c : {10, 12, 15})
        ldg->setColWidth(c, 14 * w);
    ldg->setColWidth(13, int(2.5 * w));
    const bool foreign = m_book.settings().mode == BookCyMode::Foreign;
    for (int c : {9, 11, 14}) {
        ldg->setColWidth(c, 14 * w);
        ldg->setColHidden(c, !foreign);
    }
}

void frmObjGenLdg::LoadItemLedgerPage() {
    lblPeriod->setText(m_book.periodLabel());
    lblPeriod->setProperty("Tag", m_book.periodCaption());
    lblObjName->setText(m_book.itemLabel());
    lblCy->setText(m_book.currencyLabel());
    ldg->setTextLineText(3, m_book.printLine3());
    ldg->setTextLineText(4, m_book.printLine4());
    const int fixed = ldg->fixedRows();
    // A negative page index means there is no page, and only the headings remain. With 2 heading
    // rows and 6 body rows the grid gets 8 rows, the body running from row 3 to row 8.
    ldg->setRows(fixed + (m_book.pageIndex() >= 0 ? m_book.bodyRows() : 0));
    if (ldg->rows() > fixed)
        common::GroupRowLines(*ldg, fixed + 1, ldg->rows(), 3);
    ldg->reloadRows();
    // On an empty page this asks for a row past the last one; the upper bound checks in
    // contentToolEnabled and drillDown cover that case.
    ldg->setCurrentRow(fixed + 1);
    if (m_book.pageIndex() >= 0)
        ShowQueryRowCount(m_book.bodyRows());
    updateTools();
}

void frmObjGenLdg::movePage(const QString& move) {
    if (m_book.pageCount() == 0)
        return;
    const int to = PageMoveTarget(move, m_book.pageIndex(), m_book.pageCount());
    // A negative target means no page lies in that direction, for instance Next on index 4 of 5
    // pages. The book is not touched.
    if (to < 0) {
        common::Ui().beep();
        updateTools();
        return;
    }
    common::BeginWait();
    const bool loaded = m_book.loadPage(to);
    common::EndWait();
    if (!loaded) {
        common::ShowInfo(kBadQueryText);
        return;
    }
    LoadItemLedgerPage();
}

// Rows count from 1 with the headings included, so with 2 heading rows grid row 3 is body row 1.
// While no page is loaded, every row below the headings gives an empty string.
QString frmObjGenLdg::rowText(int row, QColor* back) {
    if (back)
        *back = RowColor(row);
    const int fixed = ldg->fixedRows();
    if (row == fixed + 1)
        ApplyMaskOption(db(), *ldg, 9);
    if (row == 1)
        return m_header1;
    if (row == 2 && fixed == 2)
        return m_header2;
    if (row <= fixed || m_book.pageIndex() < 0)
        return QString();
    return JoinCells(m_book.bodyCells(row - fixed), QChar(QChar::Null));
}

bool frmObjGenLdg::runContentCommand(const QString& tool) {
    return RunCommandTable(
        tool,
        {
            {"Filter", [this] { filterCommand(); }},
            {"Refresh",
             [this] {
                 // The query loads the stored layout again, so widths changed by hand must be
                 // stored first or the refresh would undo them.
                 saveLayout();
                 QueryItemLedgerPages();
             }},
            {"ColWidth",
             [this] {
                 ResetItemLedgerColumnWidths();
                 saveLayout();
             }},
            {"SubLdg", [this] { drillDown(); }},
            {"Export", [this] { exportCommand(); }},
        },
        [this](const QString& move) { movePage(move); });
}

bool frmObjGenLdg::contentToolEnabled(const QString& tool) const {
    const int at = m_book.pageIndex();
    if (IsPageMove(tool))
        return PageMoveEnabled(tool, at, m_book.pageCount());
    if (tool == QLatin1String("SubLdg"))
        return at >= 0 && ldg->currentRow() > ldg->fixedRows() && ldg->currentRow() <= ldg->rows();
    if (tool == QLatin1String("Export"))
        return printRight();
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmObjGenLdg::filterCommand() {
    m_filter->setTag(QString());
    if (!m_filter->run())
        return;
    // Stored before the new conditions apply, because they can change m_layoutId and the present
    // widths belong to the old one.
    saveLayout();
    applyFilter();
}

void frmObjGenLdg::drillDown() {
    if (!admin::HasAccess(110, 4, 2, true))
        return;
    const int row = ldg->currentRow();
    const int fixed = ldg->fixedRows();
    // Keeps the number passed to bodyCells between 1 and bodyRows: with 2 heading rows, grid row 5
    // asks for body row 3.
    if (m_book.pageIndex() < 0 || row <= fixed || row - fixed > m_book.bodyRows())
        return;
    if (!SubLedgerWindowAvailable())
        return;
    const QStringList cells = m_book.bodyCells(row - fixed);
    const ItemLedgerPage& page = m_book.page(m_book.pageIndex());
    SubLedgerPreset preset;
    preset.startPeriod = preset.endPeriod = m_book.period();
    const QString cy = cells.value(3);
    // currencyIndex becomes the position in this list counted from 0, or -1 for a row marked with
    // an asterisk. It keeps the preset's default when the list cannot be read, has fewer than two
    // entries or lacks the code.
    if (auto entries = db::CurrencyEntries(db(), common::CurrentSession.baseCurrency, false, true);
        entries && entries->size() >= 2) {
        if (cy == QLatin1String("*")) {
            preset.currencyIndex = -1;
        } else {
            for (std::size_t i = 0; i < entries->size(); ++i)
                if ((*entries)[i].code.compare(cy, Qt::CaseInsensitive) == 0)
                    preset.currencyIndex = int(i);
        }
    }
    preset.account = cells.value(0);
    preset.clsId = page.cls;
    preset.item = page.obj;
    OpenSubLedgerWithPreset(preset, false);
}

// describeExport and ExpData_LoadData both number their fields by this list, so the two agree only
// while no column is hidden or shown in between. With the default widths in Base mode, columns 5,
// 6, 8 and 10 are fields 1 to 4.
std::vector<int> frmObjGenLdg::exportColumns() const {
    std::vector<int> cols;
    for (int c = 1; c <= ldg->cols(); ++c)
        if (!ldg->colHidden(c) && ldg->colWidth(c) > 0)
            cols.push_back(c);
    return cols;
}

void frmObjGenLdg::describeExport(common::ExpData& exp) {
    const std::vector<int> cols = exportColumns();
    exp.SetColumnCount(std::int32_t(cols.size()));
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int field = int(i) + 1;
        exp.SetColumnCaption(field, m_book.columnCaption(cols[i]));
        exp.SetColumnType(field, m_book.isAmountColumn(cols[i]) ? common::ExportType::Double : common::ExportType::Text);
    }
    exp.SetRowCount(qMax(0, ldg->rows() - ldg->fixedRows()));
}

// nRow goes to bodyCells unchanged, so it counts body rows from 1 without the headings.
void frmObjGenLdg::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    const QStringList cells = m_book.bodyCells(nRow);
    int field = 1;
    for (int c : exportColumns()) {
        const QString text = cells.value(c - 1);
        // An empty cell leaves its field unset, yet the field number below still advances, or
        // later values would land one column too far left. Amount text that does not parse as
        // Money is passed on as text.
        if (!text.isEmpty()) {
            const std::optional<Money> amount = m_book.isAmountColumn(c) ? Money::parse(text) : std::nullopt;
            if (amount)
                colData.setValue(field, *amount);
            else
                colData.setValue(field, text);
        }
        ++field;
    }
}

void frmObjGenLdg::exportCommand() {
    exportBook(u(kItemLedgerCaption), QString(), [this](common::ExpData& exp) { describeExport(exp); },
               [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
}

void frmObjGenLdg::buildAllPages() {
    // The screen holds the whole page: print what it shows.
    MirrorGrid(*ldg, *ldgPrint);
}

}  // namespace qb::books
