/*
 * Shows the cash or the bank journal in a ledger grid and runs the commands on it. A filter choice
 * goes into m_taken, m_account and m_currency; refreshJournal then has the display rows written to
 * the scratch database under m_key and gives the grid their count. The grid and its print twin ask
 * rowText for each row they paint, which reads one display row through m_reader, so the screen
 * shows the last build until the next refresh. Adding, modifying and deleting work on the stored
 * rows and afterwards rebuild the view. The modify and delete commands check the stored row again
 * first, because the painted one may be out of date.
 */
#include "cashier/journal_window.h"

#include "admin/rights.h"
#include "books/balances/balance_books.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_settings.h"
#include "books/shell/ledger_helpers.h"
#include "books/subledger/frmSubLdg.h"
#include "cashier/cashier_windows.h"
#include "cashier/cashier_prefs.h"
#include "cashier/dlgBankJnlFilter.h"
#include "cashier/dlgCashJnlFilter.h"
#include "cashier/dlgEditBankJnl.h"
#include "cashier/dlgEditCashJnl.h"
#include "cashier/journal_import_commands.h"
#include "cashier/journal_note_print.h"
#include "cashier/journal_rows.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/current_error.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_record.h"
#include "voucher/store/voucher_store.h"
#include "voucher/store/voucher_lookups.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace qb::cashier {

namespace {

// Captions are UTF-8 literals and need this conversion; fromLatin1, used here for ids and tool
// names, would garble the Chinese text.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// One runner shared by the journal windows of the process, made on first use. It is returned by
// reference so that InstallEntryDialogRunner can replace it in place.
JournalWindow::EntryDialogRunner& entryRunner() {
    static JournalWindow::EntryDialogRunner runner;
    return runner;
}

// Log ids of the commands of each journal.
struct JournalIds {
    const char* add;
    const char* modify;
    const char* remove;
};
constexpr JournalIds kCashIds{"F006022", "F006023", "F006024"};
constexpr JournalIds kBankIds{"F006034", "F006035", "F006036"};

// Takes the kind as a parameter because it runs in the constructor's call to the base class,
// before m_kind is set.
books::BookWindowSetup journalSetup(JournalKind kind) {
    const bool bank = kind == JournalKind::Bank;
    // The journals print and export with the right to open them.
    books::BookWindowSetup s = CashierBookSetup(bank ? "frmBankJournal" : "frmCashJournal", books::BookPrintRight::none(),
                                                bank ? "F006033" : "F006021", bank ? "F006037" : "F006025",
                                                bank ? "F006038" : "F006026", bank ? "F006039" : "F006027");
    s.tools.notePrint = true;
    s.exportCaption = u("引出(&L)...");
    return s;
}

// The order of these headings fixes the column numbers used further down: period 3, voucher 5 and
// amounts 7, 8, 10 for cash; period 5, voucher 7 and amounts 11, 12, 14 for bank. The titles, the
// column shapes and JournalRowCells follow the same order, so a new column has to go into each of
// them.
constexpr const char* kCashHeader = "日期|当日序号|期间|摘要|凭证字号|分录号|借方|贷方|方向|余额|经手人|";
constexpr const char* kBankHeader =
    "勾对|凭证日期|结算日期|当日序号|期间|摘要|凭证字号|分录号|结算方式|结算号|借方|贷方|方向|余额|经手人|";
// The spaced captions that GetFullTitleText gives, one per column, used as the column captions of
// an export.
constexpr const char* kCashTitles[] = {"日 期", "序 号", "期 间", "摘 要", "凭证字号", "分录号",
                                       "借 方", "贷 方", "方 向", "余 额", "经手人"};
constexpr const char* kBankTitles[] = {"勾 对", "凭证日期", "结算日期", "序 号", "期 间", "摘 要", "凭证字号", "分录号",
                                       "结算方式", "结算号", "借 方", "贷 方", "方 向", "余 额", "经手人"};
// Alignment (0 left, 1 right, 2 centre) and width in units per column.
struct ColumnShape {
    int alignment;
    // Multiplied by WidthUnit of the grid; resetColumnWidths widens the result where the heading
    // or a date needs more.
    double units;
    // Gives the column the amount format in the grid and the Currency type in an export.
    bool amount;
    bool marked;  // summary and balance columns: no page sums in carry rows
};
// One entry per column, found with the column number minus 1. Cash column 10, the balance, is
// entry 9: right aligned, 14 units, an amount, without a page sum, since adding up running
// balances means nothing.
constexpr ColumnShape kCashColumns[] = {{0, 7.5, false, false}, {1, 4, false, false}, {1, 4, false, false},
                                        {0, 20, false, true},   {0, 8, false, false}, {1, 4, false, false},
                                        {1, 14, true, false},   {1, 14, true, false}, {2, 4, false, false},
                                        {1, 14, true, true},    {0, 8, false, false}};
constexpr ColumnShape kBankColumns[] = {{2, 4, false, false},  {0, 10, false, false}, {0, 10, false, false},
                                        {1, 4, false, false},  {1, 4, false, false},  {0, 20, false, true},
                                        {0, 8, false, false},  {1, 4, false, false},  {0, 8, false, false},
                                        {1, 8, false, false},  {1, 14, true, false},  {1, 14, true, false},
                                        {2, 4, false, false},  {1, 14, true, true},   {0, 8, false, false}};

// The voucher cell: the word before the first "-", the number after it; a
// cell without "-" is a number alone.
void splitVoucherCell(const QString& cell, QString& word, int& number) {
    // "收-12" gives the word 收 and the number 12; "12" gives an empty word and 12. Text after the
    // dash that is no number gives 0.
    const int dash = cell.indexOf(QLatin1Char('-'));
    word = dash < 0 ? QString() : cell.left(dash);
    number = (dash < 0 ? cell : cell.mid(dash + 1)).trimmed().toInt();
}

}  // namespace

// Builds the dialog, the tools and the row callbacks but reads no journal rows; that waits for
// firstActivation, when it is known whether the window shows the opening items.
JournalWindow::JournalWindow(Db& db, Db& scratch, JournalKind kind, QWidget* parent)
    : books::BookWindow(db, journalSetup(kind), parent), m_scratch(scratch), m_kind(kind) {
    setWindowTitle(u(isBank() ? "银行日记账" : "现金日记账"));
    if (isBank())
        m_filter = new dlgBankJnlFilter(db, this);
    else
        m_filter = new dlgCashJnlFilter(db, this);
    // With a parent given, the dialog would otherwise be laid out as a child inside this window;
    // the flag keeps it a window of its own.
    m_filter->setWindowFlag(Qt::Dialog);
    if (isBank())
        m_filter->setTag(QStringLiteral("0"));
    // Several journal windows may keep rows in the same scratch table, and the key tells them
    // apart. Reader, build, note printing and deletion must use this same key.
    m_key = NewJournalViewKey(scratch);
    m_reader = std::make_unique<JournalViewReader>(scratch, m_key);

    lblAcctID = new QLabel(this);
    lblAcctID->setObjectName(QString::fromLatin1(isBank() ? "lblBankAcctID" : "lblCashAcctID"));
    topRow()->insertWidget(0, lblAcctID);
    lblPeriod->setText(u("期间："));

    btnVchNav = addVoucherNavButton([this](const QString& step) { return navigate(step); });

    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), u("引出(&L)..."));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("CheckVch"), u("记账凭证(&J)"));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    // Rows from outside.  The import from vouchers is on the menu outside the
    // opening items whatever its option says: with the option off it tells
    // where the option is.
    addSeparator(QLatin1String(books::kFileBand));
    addContentTool(QLatin1String(books::kFileBand), importTool(),
                   u(isBank() ? "从凭证引入银行日记账(&E)..." : "从凭证引入现金日记账(&E)..."));
    addContentTool(QLatin1String(books::kFileBand), QString::fromLatin1(isBank() ? "ExportBankJnl" : "ExportJnl"),
                   u(isBank() ? "引出银行日记账记录(&O)..." : "导出现金日记账记录(&O)..."));
    addContentTool(QLatin1String(books::kFileBand), QString::fromLatin1(isBank() ? "ImportBankJnl" : "ImportJnl"),
                   u(isBank() ? "引入银行日记账记录(&I)..." : "引入现金日记账记录(&I)..."));
    // The switch of the automatic take-over sits on the edit menu, beside
    // the row commands it changes.
    m_bar->addBand(QLatin1String(kEditBand), u("编辑(&E)"), CommandBar::BandKind::Menu);
    addContentTool(QLatin1String(kEditBand), QStringLiteral("AutoImport"), u("编辑时自动从账务引入数据"));
    if (QAction* a = m_bar->tool(QLatin1String(kEditBand), QStringLiteral("AutoImport")))
        a->setCheckable(true);
    // Both tools start hidden. firstActivation shows them once it knows the opening items mode
    // and, for the automatic take-over, the option that permits it.
    m_bar->setVisible(QLatin1String(books::kFileBand), importTool(), false);
    m_bar->setVisible(QLatin1String(kEditBand), QStringLiteral("AutoImport"), false);

    books::BookRowCommands rows;
    rows.add = [this] { addRow(); };
    rows.modify = [this] { modifyRow(); };
    rows.remove = [this] { deleteRow(); };
    rows.enabled = [this](const QString& command) { return rowCommandEnabled(command); };
    setRowCommands(rows);

    // Screen and print grid share this request, so both read the same display rows. It captures
    // the window itself, which must outlive any painting.
    auto request = [this](int row, QString& text, QColor& back) { text = rowText(row, &back); };
    ldg->setRowRequest(request);
    ldgPrint->setRowRequest(request);
    onRowDrill([this] { modifyRow(); }, [this] { modifyRow(); });
    // Whether the voucher command is enabled depends on the current row, so the tools are worked
    // out again at each move.
    connect(ldg, &LedgerGrid::rowChanged, this, [this] { updateTools(); });
    layoutGrid();
}

// closeEvent deletes the same rows; this covers a window destroyed without being closed. After a
// close the deletion finds nothing left.
JournalWindow::~JournalWindow() {
    // The display rows go with the window; the scratch database is renewed
    // at the next start anyway.
    (void)DeleteJournalViewRows(m_scratch, m_key);
    ClearCurrentError();
}

// Returns the runner that was in place, so a caller can put it back when done. The runner applies
// to each journal window, not to one.
JournalWindow::EntryDialogRunner JournalWindow::InstallEntryDialogRunner(EntryDialogRunner runner) {
    EntryDialogRunner previous = entryRunner();
    entryRunner() = std::move(runner);
    return previous;
}

// Cash and bank have different ids because their columns differ; a stored layout of eleven columns
// must not be loaded into a grid of fifteen.
QString JournalWindow::layoutId() const {
    return QString::fromLatin1(isBank() ? "TR002" : "TR001");
}

QString JournalWindow::noteDocumentType() const {
    return QString::fromLatin1(isBank() ? "028" : "027");
}

// Either the remembered key press or the live keyboard state will do. The live test is an exact
// comparison, so Ctrl together with Shift does not count.
bool JournalWindow::ctrlHeld() const {
    return m_ctrlFlag || QApplication::keyboardModifiers() == Qt::ControlModifier;
}

// Rows below the header, the opening and total rows included. With one fixed row and five rows in
// all this is 4; it never goes below 0.
int JournalWindow::bodyRows() const {
    return std::max(0, ldg->rows() - ldg->fixedRows());
}

bool JournalWindow::changeRight() const {
    return admin::HasAccess(4, 0, isBank() ? 64 : 8, true);
}

void JournalWindow::logState(const char* id, int state) {
    db::WriteLog(db(), QString::fromLatin1(id), state);
}

// --- the grid ------------------------------------------------------------------

void JournalWindow::layoutGrid() {
    const bool bank = isBank();
    const int cols = bank ? 15 : 11;
    // Reshaping sets the grid back to its header row and so drops the body rows. It is therefore
    // done only when the shape differs; later calls just apply the column settings again.
    if (ldg->cols() != cols || ldg->fixedRows() != 1) {
        ldg->setFixedRows(0);
        ldg->setCols(cols);
        ldg->setRows(1);
        ldg->setFixedRows(1);
    }
    // Freezes the columns up to and including the period in both journals.
    ldg->setFrozenCols(bank ? 5 : 3);
    ldg->setLedgerName(windowTitle());
    for (int c = 1; c <= cols; ++c) {
        const ColumnShape& shape = bank ? kBankColumns[c - 1] : kCashColumns[c - 1];
        ldg->setColHidden(c, false);
        ldg->setColAlignment(c, shape.alignment);
        ldg->setColFormat(c, shape.amount ? books::kAmountFormat : QString());
        ldg->setColNoPageSum(c, shape.marked);
    }
}

// Takes for each column the larger of two widths: its units, and the pixels its heading or date
// needs.
void JournalWindow::resetColumnWidths() {
    const int unit = books::WidthUnit(*ldg);
    const int cols = ldg->cols();
    // Never narrower than the heading or a date in the grid's font: the
    // units alone cut both in this grid's cells.
    const QFontMetrics metrics(ldg->font());
    // Widths are set in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, so a
    // heading of 60 pixels with its margin of 10 needs 1050. The lower limit of 1 avoids a
    // division by zero.
    const double twipsPerPixel = 1440.0 / std::max(1, ldg->logicalDpiX());
    const QStringList headings = u(isBank() ? kBankHeader : kCashHeader).split(QLatin1Char('|'));
    // A date with two-digit month and day, so that a format without leading zeros is measured at
    // its full length.
    const int dateWidth = metrics.horizontalAdvance(common::FormatDate(QDate(2000, 12, 28)));
    for (int c = 1; c <= cols; ++c) {
        const ColumnShape& shape = isBank() ? kBankColumns[c - 1] : kCashColumns[c - 1];
        int pixels = metrics.horizontalAdvance(headings.value(c - 1)) + 10;
        const bool dateColumn = isBank() ? (c == 2 || c == 3) : c == 1;
        if (dateColumn)
            pixels = std::max(pixels, dateWidth + 10);
        ldg->setColWidth(c, std::max(int(shape.units * unit + 0.5), int(pixels * twipsPerPixel + 0.5)));
    }
}

QString JournalWindow::GetFullTitleText(int col) const {
    const int cols = isBank() ? 15 : 11;
    // Guards the two title tables, which have no entry for a column outside this range.
    if (col < 1 || col > cols)
        return QString();
    return u(isBank() ? kBankTitles[col - 1] : kCashTitles[col - 1]);
}

// Turns a grid row into the position of its display row. Grid rows count from 1 with the header
// first, positions from 0: with one fixed row, grid row 2 is position 0 and grid row 5 is position
// 3. The header or a row past the end gives a row whose found is false.
JournalDisplayRow JournalWindow::displayRow(int r) {
    if (r <= ldg->fixedRows() || r > ldg->rows())
        return {};
    return m_reader->row(r - ldg->fixedRows() - 1);
}

// Reads the whole view from the scratch rows, not from the grid, with the opening and total rows
// among them. Each row is a read of its own.
std::vector<JournalDisplayRow> JournalWindow::shownRows() {
    std::vector<JournalDisplayRow> rows;
    rows.reserve(size_t(std::max(0, m_displayRows)));
    for (int i = 0; i < m_displayRows; ++i)
        rows.push_back(m_reader->row(i));
    return rows;
}

// Answers one row request of the grid; it runs during painting, so errors of the read are cleared
// rather than reported.
QString JournalWindow::rowText(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    // The masking option is read again whenever the header is asked for, so a change of it shows
    // without reopening the window. The numbers are the debit, credit and balance columns.
    if (r <= ldg->fixedRows()) {
        const bool mask = books::OptionValue(db(), "GL_MasOverLongNumInLdg", 0).toInt() != 0;
        static constexpr int kCashAmounts[] = {7, 8, 10};
        static constexpr int kBankAmounts[] = {11, 12, 14};
        for (int c : isBank() ? kBankAmounts : kCashAmounts)
            ldg->setColMaskOverflow(c, mask);
        return u(isBank() ? kBankHeader : kCashHeader);
    }
    const JournalDisplayRow row = displayRow(r);
    ClearCurrentError();
    if (!row.found)
        return QString();
    // A row without a date is the opening row or a total row, and these get the total colour.
    if (back && !row.date.isValid())
        *back = books::TotalRowColor();
    // The cells are joined with a null character instead of the header's "|", so a "|" typed into
    // a description does not split its cell.
    return books::JoinCells(JournalRowCells(m_kind, row, m_cashierStart, m_voucherGroups), QChar(QChar::Null));
}

void JournalWindow::updateAccountLabel() {
    const QString path = db::AccountNamePath(db(), m_account);
    lblAcctID->setText(isBank() ? QString(m_account + u(" - ") + path) : QString(u("科    目：") + path));
}

// Needs the account label and the period caption already set, as refreshJournal does before
// calling it. If the settings can't be read, the company name stays blank.
void JournalWindow::setTextLines() {
    auto prefs = ReadCashierPrefs(db());
    ClearCurrentError();
    const QString company = prefs ? prefs->company : QString();
    for (LedgerGrid* grid : {ldg, ldgPrint}) {
        grid->setTextLineText(1, windowTitle());
        grid->setTextLineText(3, u("单位名称：") + company + u("|"));
        // The cash label already begins with the account heading, the bank label with the account
        // code; only the bank line gets the heading put in front.
        grid->setTextLineText(4, (isBank() ? u("科    目：") : QString()) + lblAcctID->text() + u("|"));
        grid->setTextLineText(5, u("期    间：") + m_periodCaption + u("           币    别：") + m_currency + u("|"));
    }
}

// --- first showing and refresh -----------------------------------------------------

void JournalWindow::firstActivation() {
    if (m_activated)
        return;
    m_activated = true;
    // The first option permits the switch, the second holds its state. Without the permission the
    // second is not read and m_autoImport stays as it was.
    const bool autoSwitch = books::OptionValue(db(), "TR_CanAutoImpJnlRecOnEdit", false).toBool();
    if (autoSwitch)
        m_autoImport = books::OptionValue(db(), "TR_AutoImpJnlRecOnEdit", false).toBool();
    m_bar->setVisible(QLatin1String(kEditBand), QStringLiteral("AutoImport"), autoSwitch && !m_openingItems);
    m_bar->setChecked(QLatin1String(kEditBand), QStringLiteral("AutoImport"), m_autoImport);
    m_bar->setVisible(QLatin1String(books::kFileBand), importTool(), !m_openingItems);
    common::SetLedgerFooter(*ldg, 1);
    common::SetLedgerFooter(*ldgPrint, 1);
    if (!isBank())
        logState("TR001001", db::LogState::Started);
    layoutGrid();
    // The columns are set up by layoutGrid before a stored layout is laid over them. The widths
    // from the units apply only when no layout was loaded.
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg)) {
        resetColumnWidths();
        // Eleven or fifteen columns fit a sheet across, not down.
        ldg->setPageOrientation(2);
    }
    if (m_openingItems) {
        setWindowTitle(u(kOpeningItemsCaption));
        ldg->setLedgerName(windowTitle());
    } else {
        m_filter->activate();
        m_taken = m_filter->filter();
        m_account = m_taken.account;
        m_currency = m_taken.currency;
    }
    // The start date and the voucher group setting go into each painted row through
    // JournalRowCells, so they are read before the first refresh. If the settings can't be read,
    // vouchers count as having groups.
    m_cashierStart = CashierStartOrNone(db());
    auto prefs = ReadCashierPrefs(db());
    ClearCurrentError();
    m_voucherGroups = prefs ? prefs->voucherGroups : true;
    refreshJournal();
}

// Rebuilds the display rows and reloads the grid. The count must be in m_displayRows before the
// reload, because the grid then asks rowText for that many rows.
void JournalWindow::refreshJournal() {
    common::BeginWait();
    // Works on a copy, so that the window's own kind, account and currency hold whatever the
    // filter names, while m_taken stays as chosen.
    JournalFilter f = m_taken;
    f.kind = m_kind;
    f.account = m_account;
    f.currency = m_currency;
    ldg->setForwardLines(f.carryRows);
    ldgPrint->setForwardLines(f.carryRows);
    updateAccountLabel();
    // A done of 0 opens a new phase and later calls move the bar: a phase of 200 rows begins a bar
    // from 0 to 200, then sets 1, 2 and so on. The balance pass and the building of the rows each
    // begin their own.
    auto progress = [](const QString& phase, int done, int count) {
        if (done == 0)
            common::BeginProgress(phase, 0, count);
        else
            common::SetProgress(done);
    };
    Result<JournalViewResult> built =
        m_openingItems ? BuildOpeningItemsView(db(), m_scratch, m_key, m_account, m_currency)
                       : BuildJournalView(db(), m_scratch, m_key, f, progress);
    common::EndProgress();
    // After a failure the row count and the caption keep the values of the last successful build.
    if (!built) {
        common::ReportError(u("生成日记账时发生错误，日记账未能刷新。"));
        ClearCurrentError();
    } else {
        m_displayRows = built->displayRows;
        if (!m_openingItems) {
            m_periodCaption = built->caption;
            lblPeriod->setText(m_periodCaption);
        }
    }
    lblCy->setText(m_currency);
    ReloadKeepingRow(*ldg, m_displayRows);
    setTextLines();
    common::EndWait();
    updateTools();
}

// --- tools ---------------------------------------------------------------------

bool JournalWindow::rowCommandEnabled(const QString& command) const {
    if (command == QLatin1String("Add"))
        return true;
    // Cash: a journal row besides the header and the opening row.
    return isBank() ? bodyRows() > 0 : ldg->rows() >= 3;
}

bool JournalWindow::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Filter"))
        return !m_openingItems;
    if (tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth") || tool == QLatin1String("AutoImport"))
        return true;
    if (tool == importTool() || tool == QLatin1String("ImportJnl") || tool == QLatin1String("ImportBankJnl"))
        return !m_openingItems;
    if (tool == QLatin1String("ExportJnl") || tool == QLatin1String("ExportBankJnl"))
        return !m_openingItems;
    if (tool == QLatin1String("Export"))
        return printRight();
    if (tool == QLatin1String("CheckVch")) {
        const int r = ldg->currentRow();
        if (r <= ldg->fixedRows() || r > ldg->rows())
            return false;
        // Reading a display row is not a const operation, as the reader is used for it, while this
        // question about a tool is const.
        auto* self = const_cast<JournalWindow*>(this);
        const JournalDisplayRow row = self->displayRow(r);
        if (!row.found || row.period.toInt() <= 0)
            return false;
        // A bank row dated before the cashier start offers no voucher. A total row fails as well,
        // since an invalid date compares below a valid one.
        if (isBank())
            return m_cashierStart.isValid() && row.date >= m_cashierStart;
        return true;
    }
    return false;
}

// Returns false for a command that is not one of this window's, so the caller can tell it was not
// handled.
bool JournalWindow::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Filter")) {
        filterCommand();
    } else if (tool == QLatin1String("Refresh")) {
        // The widths the user dragged are stored first, before the grid is laid out and filled
        // again.
        saveLayout();
        if (isBank())
            layoutGrid();
        refreshJournal();
    } else if (tool == QLatin1String("ColWidth")) {
        resetColumnWidths();
        if (!isBank())
            layoutGrid();
        saveLayout();
    } else if (tool == QLatin1String("Export")) {
        exportJournal();
    } else if (tool == QLatin1String("CheckVch")) {
        showRowVoucher();
    } else if (tool == importTool()) {
        ImportJournalFromVouchers(*this);
    } else if (tool == QLatin1String("ExportJnl") || tool == QLatin1String("ExportBankJnl")) {
        ExportJournalToFile(*this);
    } else if (tool == QLatin1String("ImportJnl") || tool == QLatin1String("ImportBankJnl")) {
        ImportJournalFromFile(*this);
    } else if (tool == QLatin1String("AutoImport")) {
        m_autoImport = ToggleAutoImport(*this, m_autoImport);
        m_bar->setChecked(QLatin1String(kEditBand), QStringLiteral("AutoImport"), m_autoImport);
    } else {
        return false;
    }
    return true;
}

// A cancelled dialog changes nothing: the filter last taken, the account and the rows stay. The
// filter is copied into m_taken only after the dialog was accepted.
void JournalWindow::filterCommand() {
    if (m_openingItems)
        return;
    m_filter->setTag(QString());
    if (!m_filter->run())
        return;
    m_taken = m_filter->filter();
    m_account = m_taken.account;
    m_currency = m_taken.currency;
    refreshJournal();
}

// --- rows ---------------------------------------------------------------------

std::unique_ptr<JournalEntryDialog> JournalWindow::makeEntryDialog(bool modify) {
    std::unique_ptr<JournalEntryDialog> d;
    if (isBank()) {
        auto bank = std::make_unique<dlgEditBankJnl>(db(), this);
        // Set while the pointer still has the bank dialog's type; from the next line on the dialog
        // is handled as the common base.
        bank->setMfInit(m_openingItems);
        d = std::move(bank);
    } else {
        d = std::make_unique<dlgEditCashJnl>(db(), this);
    }
    d->prepare(modify, m_account, m_currency);
    d->setAutoImportTRData(m_autoImport);
    if (modify) {
        const JournalDisplayRow row = displayRow(ldg->currentRow());
        // ISO text, such as 2000-12-28, reads the same whatever date format the user has set.
        d->txtDate->setProperty("Tag", row.date.toString(Qt::ISODate));
        d->txtOrderID->setProperty("Tag", row.order.toText());
        d->lstGroup->setProperty("Tag", row.group.trimmed());
        // A missing voucher or entry number goes over as "0", so the tag always holds text to
        // read.
        d->txtNum->setProperty("Tag", row.number.isMissing() ? QStringLiteral("0") : row.number.toText());
        d->txtEntryID->setProperty("Tag", row.entry.isMissing() ? QStringLiteral("0") : row.entry.toText());
    }
    return d;
}

bool JournalWindow::runEntryDialog(JournalEntryDialog& dialog) {
    return RunTaggedDialog(entryRunner(), dialog);
}

void JournalWindow::addRow() {
    if (!changeRight())
        return;
    const JournalIds& ids = isBank() ? kBankIds : kCashIds;
    logState(ids.add, db::LogState::Started);
    auto dialog = makeEntryDialog(false);
    const bool saved = runEntryDialog(*dialog);
    // The dialog is destroyed before the view is built again, so it no longer exists while the
    // progress shows.
    dialog.reset();
    if (isBank() && !saved) {
        logState(ids.add, db::LogState::Cancelled);
    } else {
        // The cash dialog saves row after row: the view is built again
        // whatever it did.
        refreshJournal();
        logState(ids.add, db::LogState::Succeeded);
    }
    m_ctrlFlag = false;
    setFocus();
}

// Checks first what the view shows, then the stored row, and opens the dialog only if both allow
// it. Reconciled rows are refused outright; closed rows need Ctrl and a yes to the question.
void JournalWindow::modifyRow() {
    if (isBank() ? bodyRows() < 1 : ldg->rows() <= 1)
        return;
    if (!changeRight())
        return;
    const JournalDisplayRow row = displayRow(ldg->currentRow());
    if (isBank() && (row.checked || row.autoChecked)) {
        common::ShowInfo(u(kReconciledNoModifyText));
        return;
    }
    const JournalIds& ids = isBank() ? kBankIds : kCashIds;
    const bool ctrl = ctrlHeld();
    // The flag is read once and cleared before a dialog or message opens, because the key may be
    // released there and this window would never see it. A flag left standing would count as Ctrl
    // at the next command.
    m_ctrlFlag = false;
    logState(ids.modify, db::LogState::Started);
    if (!row.found || !row.date.isValid())
        return;  // the opening or a total row: no stored row
    // Account, currency, date and order number together name one stored row; a position in the
    // grid would not, since it depends on the filter.
    auto stored = ReadJournalRow(db(), m_kind, {m_account, m_currency, row.date, int(row.order.toInt())});
    if (!stored) {
        common::ReportError(u(kSaveFailedText));
        ClearCurrentError();
        return;
    }
    // The row has gone since the view was built, so there is nothing to modify.
    if (!stored->found)
        return;
    if (stored->reconciled) {
        // Reconciled since the view was built: the reconciliation leaves an
        // open journal as it was until it is built again.
        common::ShowInfo(u(kReconciledNoModifyText));
        logState(ids.modify, db::LogState::Cancelled);
        return;
    }
    if (stored->closed) {
        if (!ctrl) {
            common::ShowInfo(u(kRowClosedNoModifyText));
            logState(ids.modify, db::LogState::Cancelled);
            return;
        }
        if (!common::AskYesNo(u(kRowClosedAskModifyText), 1)) {
            logState(ids.modify, db::LogState::Cancelled);
            return;
        }
    }
    auto dialog = makeEntryDialog(true);
    const bool saved = runEntryDialog(*dialog);
    dialog.reset();
    if (saved)
        refreshJournal();
    logState(ids.modify, saved ? db::LogState::Succeeded : db::LogState::Cancelled);
    setFocus();
}

// Follows the checks of modifyRow but asks for confirmation first, and leaves the final word to
// DeleteJournalRow, whose outcome decides the message and the log state.
void JournalWindow::deleteRow() {
    if (isBank() ? bodyRows() < 1 : ldg->rows() <= 1)
        return;
    if (!changeRight())
        return;
    // Taken before the first question opens, since by the time it is answered the user may have
    // let go of the key.
    const bool ctrl = ctrlHeld();
    m_ctrlFlag = false;
    if (!common::AskYesNo(u(isBank() ? kAskDeleteBankText : kAskDeleteCashText), 0))
        return;
    const JournalDisplayRow row = displayRow(ldg->currentRow());
    if (isBank() && (row.checked || row.autoChecked)) {
        common::ShowInfo(u(kReconciledNoDeleteText));
        return;
    }
    const JournalIds& ids = isBank() ? kBankIds : kCashIds;
    logState(ids.remove, db::LogState::Started);
    if (!row.found || !row.date.isValid())
        return;
    const JournalRowKey key{m_account, m_currency, row.date, int(row.order.toInt())};
    auto stored = ReadJournalRow(db(), m_kind, key);
    if (!stored) {
        common::ReportError(u("删除日记账记录时发生错误。"));
        ClearCurrentError();
        logState(ids.remove, db::LogState::Failed);
        return;
    }
    if (!stored->found)
        return;
    // True only after the user agreed to delete a closed row. If the row is closed while the
    // questions are open, this is still false and the deletion comes back as Closed.
    bool closedAllowed = false;
    if (stored->closed) {
        if (!ctrl) {
            common::ShowInfo(u(kRowClosedNoDeleteText));
            logState(ids.remove, db::LogState::Cancelled);
            return;
        }
        if (!common::AskYesNo(u(kRowClosedAskDeleteText), 1)) {
            logState(ids.remove, db::LogState::Cancelled);
            return;
        }
        closedAllowed = true;
    }
    // Read again under the write: the questions were open meanwhile.
    auto deleted = DeleteJournalRow(db(), m_kind, key, closedAllowed);
    if (!deleted) {
        common::ReportError(u("删除日记账记录时发生错误。"));
        ClearCurrentError();
        logState(ids.remove, db::LogState::Failed);
        return;
    }
    switch (*deleted) {
    case RowDeletion::Deleted:
        refreshJournal();
        logState(ids.remove, db::LogState::Succeeded);
        break;
    // Someone else deleted the row first. The view is rebuilt so that it disappears here too, but
    // the log does not count it as this user's deletion.
    case RowDeletion::Gone:
        refreshJournal();
        logState(ids.remove, db::LogState::Cancelled);
        break;
    case RowDeletion::Closed:
        common::ShowInfo(u(kRowClosedNoDeleteText));
        logState(ids.remove, db::LogState::Cancelled);
        break;
    case RowDeletion::Reconciled:
        common::ShowInfo(u(kReconciledNoDeleteText));
        logState(ids.remove, db::LogState::Cancelled);
        break;
    }
    setFocus();
}

// --- vouchers --------------------------------------------------------------------

void JournalWindow::showRowVoucher() {
    if (bodyRows() < 1)
        return;
    const int r = ldg->currentRow();
    const int periodCol = isBank() ? 5 : 3;
    const int voucherCol = isBank() ? 7 : 5;
    const QString periodCell = ldg->cellText(r, periodCol).trimmed();
    if (periodCell.isEmpty())
        return;
    // A voucher opens with the right to view vouchers, as from every book.
    if (!admin::HasAccess(0, 1, 2, true))
        return;
    const QString cell = ldg->cellText(r, voucherCol).trimmed();
    if (cell.isEmpty()) {
        common::ShowInfo(u(kNoVoucherWordText));
        return;
    }
    QString word;
    int number = 0;
    splitVoucherCell(cell, word, number);
    const int period = periodCell.toInt();
    word = StoredVoucherGroup(db(), period, word, number);
    if (!voucher::VoucherExists(db(), period, word, number)) {
        ClearCurrentError();
        common::ShowInfo(u(kNoSuchVoucherText));
        return;
    }
    books::OpenLedgerVoucher(db(), period, word, number, btnVchNav);
}

// Finds the next row with an existing voucher for the voucher window's step buttons and leaves it
// in VoucherToOpen. Answers OK, Refused, or EOF or BOF when the rows run out; an unknown step
// comes back unchanged. With rows 2 to 10 and row 4 current, Next tries 5 up to 10 and Prev tries
// 3 down to 2. Two rows of one voucher are two stops.
QString JournalWindow::navigate(const QString& step) {
    const int fixed = ldg->fixedRows();
    const int last = ldg->rows();
    const int periodCol = isBank() ? 5 : 3;
    const int voucherCol = isBank() ? 7 : 5;
    int from = 0, to = 0, dir = 1;
    const int cur = ldg->currentRow();
    if (step == QLatin1String("First")) {
        from = fixed + 1, to = last;
    } else if (step == QLatin1String("Prev")) {
        from = cur - 1, to = fixed + 1, dir = -1;
    } else if (step == QLatin1String("Next")) {
        from = cur + 1, to = last;
    } else if (step == QLatin1String("Last")) {
        from = last, to = fixed + 1, dir = -1;
    } else {
        return step;
    }
    for (int r = from; dir > 0 ? r <= to : r >= to; r += dir) {
        // The current row may lie outside the body. With none set, as 0, Next would begin at row
        // 1, the header, which is skipped here.
        if (r <= fixed || r > last)
            continue;
        const int period = ldg->cellText(r, periodCol).trimmed().toInt();
        const QString cell = ldg->cellText(r, voucherCol).trimmed();
        // Passes over rows that name no voucher, such as opening and total rows.
        if (period <= 0 || cell.isEmpty())
            continue;
        QString word;
        int number = 0;
        splitVoucherCell(cell, word, number);
        word = StoredVoucherGroup(db(), period, word, number);
        if (!voucher::VoucherExists(db(), period, word, number))
            continue;
        // A forbidden voucher ends the search instead of being skipped, and neither VoucherToOpen
        // nor the current row is changed.
        if (const QString refused = voucher::ForbiddenVoucherText(db(), period, word, number); !refused.isEmpty()) {
            common::ShowInfo(refused);  // as the drill-down refuses it; the window stays where it is
            return QStringLiteral("Refused");
        }
        voucher::VoucherToOpen.FPeriod = period;
        voucher::VoucherToOpen.FGroup = word;
        voucher::VoucherToOpen.FNum = number;
        ldg->setCurrentRow(r);
        return QStringLiteral("OK");
    }
    ClearCurrentError();
    return step == QLatin1String("First") || step == QLatin1String("Next") ? QStringLiteral("EOF")
                                                                             : QStringLiteral("BOF");
}

// --- export and printing ------------------------------------------------------------

void JournalWindow::exportJournal() {
    const int cols = ldg->cols();
    const int fixed = ldg->fixedRows();
    common::ExpData exp;
    exp.SetColumnCount(cols);
    for (int c = 1; c <= cols; ++c) {
        exp.SetColumnCaption(c, GetFullTitleText(c));
        exp.SetColumnWidth(c, 80);
        const ColumnShape& shape = isBank() ? kBankColumns[c - 1] : kCashColumns[c - 1];
        exp.SetColumnType(c, shape.amount ? common::ExportType::Currency : common::ExportType::Text);
    }
    exp.SetRowCount(bodyRows());
    exp.LoadData = [this, cols, fixed](std::int32_t row, common::ColData& data) {
        // Export rows count from 1: with one header row, export row 1 is grid row 2.
        const int r = fixed + row;
        for (int c = 1; c <= cols; ++c) {
            const QString cell = ldg->cellText(r, c);
            const ColumnShape& shape = isBank() ? kBankColumns[c - 1] : kCashColumns[c - 1];
            // An amount cell that does not parse, such as an empty one, is passed on as text and
            // does not turn into a zero.
            const std::optional<Money> amount = shape.amount ? Money::parse(cell) : std::nullopt;
            if (amount)
                data.setValue(c, *amount);
            else
                data.setValue(c, cell);
        }
    };
    const QString title = u(isBank() ? "银行日记账" : "现金日记账");
    Result<int> outcome = 0;
    // A function set in exportRun takes the place of the normal export run and receives the same
    // columns and rows.
    if (exportRun) {
        outcome = exportRun(exp, title);
    } else {
        std::int16_t result = 0;
        if (auto r = exp.RunExport(title, result); !r)
            outcome = r.error();
        else
            outcome = int(result);
    }
    if (!outcome) {
        ClearCurrentError();
        common::EndWait();
        common::ShowInfo(u(kJournalExportFailedText));
    }
}

// Prints on the pre-printed form from the scratch rows under m_key, not from the grid. The printer
// object is a member, so it lives on after this call until the next print replaces it.
bool JournalWindow::printOnNote(int action, LedgerGrid&) {
    if (!isBank())
        logState("F006006", db::LogState::Started);
    m_notes = std::make_unique<JournalNotePrint>(db(), m_scratch, m_key, m_kind);
    m_notes->setHeading({m_account, m_currency, m_periodCaption, m_cashierStart, ldg->forwardLines(), m_voucherGroups});
    m_notes->run(action);
    if (!isBank())
        logState("F006006", db::LogState::Succeeded);
    return true;
}

void JournalWindow::beforeGridPrint(LedgerGrid& source, bool) {
    if (!isBank())
        logState("F006006", db::LogState::Started);
    // The print grid takes over the screen grid's current state just before printing. Its row
    // request is set after the mirroring, so that its rows come from rowText of this window.
    if (&source == ldgPrint) {
        books::MirrorGrid(*ldg, *ldgPrint);
        ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    }
}

void JournalWindow::afterGridPrint(LedgerGrid&) {
    if (!isBank())
        logState("F006006", db::LogState::Succeeded);
}

// --- keys and closing ----------------------------------------------------------------

void JournalWindow::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::ControlModifier)
        m_ctrlFlag = true;
    books::BookWindow::keyPressEvent(event);
}

// Any key release clears the flag, even that of another key while Ctrl is still down; ctrlHeld
// then relies on the live keyboard state.
void JournalWindow::keyReleaseEvent(QKeyEvent* event) {
    m_ctrlFlag = false;
    books::BookWindow::keyReleaseEvent(event);
}

// The layout is saved while the grid still stands, and the scratch rows are deleted at once
// instead of waiting for the destructor. An error of the deletion is dropped and does not hold up
// the closing.
void JournalWindow::closeEvent(QCloseEvent* event) {
    saveLayout();
    (void)DeleteJournalViewRows(m_scratch, m_key);
    ClearCurrentError();
    books::BookWindow::closeEvent(event);
}

}  // namespace qb::cashier
