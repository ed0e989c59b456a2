/*
 * Shows the cash and bank movements summed by opposite account, one page per account, with
 * printing, export and jumps to vouchers and detail ledgers. A build takes the filter kept in
 * m_taken, lets the generator write lines to the scratch database under m_key, and reads the page
 * list back from there. The screen grid holds the lines of one account and the print grid those of
 * all accounts; both fetch row texts on request, so the scratch lines must stay until unload().
 * Column layouts depend on the currency mode and the account, and are saved before either changes.
 */
#include "books/counter/frmSideAcctSum.h"

#include "admin/rights.h"
#include "books/shell/content_commands.h"
#include "books/shell/dlgSubLdg.h"
#include "books/shell/ledger_helpers.h"
#include "books/shell/page_moves.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "books/subledger/subledger_print.h"
#include "books/subledger/subledger_tables.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_record.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <set>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Ends a cell in the body rows, where the heading rows use '|'. A '|' inside an explanation is
// therefore not taken for the end of its cell.
const QChar kNul(QChar::Null);
// Columns of the three modes without currency columns; AllInColumns works out its own number.
constexpr int kCols = 21;
// The widest grid the summary lays out (mode 4 has 12 + 3n columns).
constexpr int kMaxGridCols = 255;
constexpr char kWholeFormat[] = "###,###,###,###,###";
constexpr char kRateFormat[] = "######0.00######";
constexpr int kExportCellWidth = 80;
constexpr int kExportAccountWidth = 120;

// Both tests are needed: a column can be drawn to zero width without being marked hidden.
bool Exportable(const LedgerGrid& grid, int col) {
    return !grid.colHidden(col) && grid.colWidth(col) > 0;
}

int ExportType(const LedgerGrid& grid, int col) {
    const QString f = grid.colFormat(col);
    // The type follows from the column's format text. Exchange rates have a format of their own
    // and so go over as text.
    const bool amount = f == QLatin1String(common::kAmountFormat) || f == QLatin1String(kWholeFormat);
    return amount ? common::ExportType::Double : common::ExportType::Text;
}

// The row commands, run from the menus and the grid only.
constexpr char kVoucherTool[] = "Voucher";
constexpr char kOppositeTool[] = "OppAcSubLdg";

BookWindowSetup SummarySetup() {
    BookWindowSetup s;
    s.windowName = QStringLiteral("frmSideAcctSum");
    s.printRight = BookPrintRight::book(14);
    s.log.coverPrint = QStringLiteral("F003010");
    // The cover fonts log under the page's font ids; a cancel is a cancel,
    // and the cover title font does not log its start.
    s.log.coverTitleFont = QStringLiteral("F003008");
    s.log.coverFont = QStringLiteral("F003009");
    s.log.coverTitleFontCancelled = s.log.coverFontCancelled = db::LogState::Cancelled;
    s.log.coverTitleFontStart = false;
    s.printCurrCaption = u("打印当前汇总表(&C)...");
    s.previewCurrCaption = u("预览当前汇总表(&U)...");
    s.exportCaption = u("引出汇总表");
    s.exportCurCaption = u("引出当前汇总表");
    // Reached through the menus (and the grid) only.
    s.menuOnlyTools = {QStringLiteral("UseNotePrint"), QStringLiteral("PrintCover"),
                       QStringLiteral("PrintPreviewCover"), QLatin1String(kOppositeTool), QLatin1String(kVoucherTool)};
    s.pageMoves = BookPageMoves(PageMoveKind::LedgerAccount);
    return s;
}

}  // namespace

void OpenSideAccountSummary() {
    // The window writes its lines to the scratch database, so without one nothing is opened.
    if (!db::TempDb())
        return;
    BookLaunch launch;
    launch.object = 14;
    launch.windowName = QStringLiteral("frmSideAcctSum");  // no log of its own
    BookOpening<frmSideAcctSum> o;
    o.create = [](Db& db) { return new frmSideAcctSum(db, *db::TempDb()); };
    // Cancelled: the window goes and takes the dialog with it.
    o.accepted = [](frmSideAcctSum& w) {
        SettleAfterDialog();
        // The filter must be taken before the refresh: the refresh builds from what takeFilter()
        // stored, not from the dialog. Clicking the button sends the first build down the same
        // path as later ones.
        w.takeFilter();
        w.hiddenButton(QStringLiteral("btnRefresh"))->click();
    };
    SideAcctSumLauncher::open(launch, o);
}

void RegisterSideAcctSumCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWSideAcctSumRpt"),
                                      u(kSideAcctSumCaption), [] { OpenSideAccountSummary(); }});
}

// ---------------------------------------------------------------------------

frmSideAcctSum::frmSideAcctSum(Db& db, Db& temp, QWidget* parent)
    : BookWindow(db, SummarySetup(), parent), m_temp(temp) {
    setWindowTitle(u(kSideAcctSumCaption));
    auto* label1 = new QLabel(u("明细科目："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    lblAcctName = new QLabel(this);
    lblAcctName->setObjectName(QStringLiteral("lblAcctName"));
    topRow()->insertWidget(0, label1);
    topRow()->insertWidget(1, lblAcctName);

    // The step buttons of an opened voucher come back through navigate(), which moves the
    // selection in this window.
    btnVchNav = addVoucherNavButton([this](const QString& step) { return navigate(step); });

    addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), setup().exportCaption);
    addContentTool(QLatin1String(kFileBand), QStringLiteral("ExportCur"), setup().exportCurCaption);
    addSeparator(QLatin1String(kViewBand));
    addContentTool(QLatin1String(kViewBand), QLatin1String(kOppositeTool), u("对方科目明细账(&U)"));
    addContentTool(QLatin1String(kViewBand), QLatin1String(kVoucherTool), u("记账凭证(&V)"));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&R)"));

    ldg->setRowRequest([this](int row, QString& text, QColor& back) {
        back = RowColor(row);
        // The option is read when the first body row is requested, and the overflow mask is then
        // set for the amount columns from 12 on.
        if (row == ldg->fixedRows() + 1 && db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toBool())
            for (int c = 12; c <= ldg->cols(); ++c)
                ldg->setColMaskOverflow(c, true);
        text = SideAcctSumRowText(row, false);
    });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor&) { text = SideAcctSumRowText(row, true); });
    ldgPrint->setPageStart([this](int, int firstRow) { printPageStart(firstRow); });
    // Carry rows of the summary are bare labels; the print grid has none.
    ldg->setCarryRowRequest([this](int page, int, int lastRow, bool noCarry, QString& in, QString& out) {
        // One separator per column is more than the row needs after its label, so the remaining
        // cells are blank at any column count.
        const QString tail = QStringLiteral("|").repeated(ldg->cols());
        in = page > 1 && !noCarry ? u("|||||(承前页)|") + tail : QString();
        // The carry-out label appears when rows remain below the page: a page ending on the grid's
        // last row gets none.
        out = !noCarry && lastRow < ldg->rows() ? u("|||||(过次页)|") + tail : QString();
    });
    connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { selectionChanged(); });
    // A row opens its voucher, with Ctrl the opposite account's ledger.
    onRowDrill([this] { openVoucher(); }, [this] { openOppositeLedger(); });

    // The key marks this window's lines in the shared scratch tables. Every query here filters by
    // it, and unload() deletes by it.
    m_key = db::NewScratchKey(QStringLiteral("SubLdg"), m_temp);
    (void)EnsureSubLedgerTables(m_temp);
    for (LedgerGrid* g : {ldg, ldgPrint})
        for (int line = 1; line <= 4; ++line)
            g->setTextLineText(line, QStringLiteral("A"));
    ldg->setLedgerName(u(kSideAcctSumCaption));
    ldgPrint->setLedgerName(u(kSideAcctSumCaption));
    // Gives the grids their columns and headings before the window is first shown; the dialog must
    // therefore exist by now.
    takeFilter();
}

frmSideAcctSum::~frmSideAcctSum() {
    // Covers a window destroyed without a close event; after a normal close the call returns at
    // once.
    unload();
}

dlgSideAcSumFlt& frmSideAcctSum::filterDialog() {
    return SideAcctSumLauncher::filter();
}

dlgSideAcSumFlt* frmSideAcctSum::makeFilterDialog() {
    // Made without a parent, so it is not destroyed with this window. unload() asks the launcher
    // to release it.
    return new dlgSideAcSumFlt(nullptr);
}

int frmSideAcctSum::currencyCount() const {
    return m_run.base.currencyCount();
}

void frmSideAcctSum::readFilterMode() {
    dlgSideAcSumFlt& d = filterDialog();
    // The window's own choices as its filter last took them, the detail
    // ledger's condition rows as they stood then included: a cancelled run
    // may have left the dialog edited, and another detail ledger may have
    // loaded that filter afresh since.
    m_run = m_taken;
    m_currencyNames.clear();
    // Names are paired with codes by position, and reading stops at the number of codes. With 3
    // currencies in a list of 5 entries, the first 3 names are kept, so the collective entries
    // must stand last.
    for (int i = 0; i < d.currencyEntries(); ++i)
        if (i < m_run.base.currencies.size())
            m_currencyNames << d.currencyEntryName(i);
    // The layout id selects the stored column widths, so each currency mode keeps widths of its
    // own.
    switch (m_run.base.currencyMode) {
    case CurrencyMode::Base: m_layoutId = QStringLiteral("SideAcBaseCy"); break;
    case CurrencyMode::Foreign: m_layoutId = QStringLiteral("SideAcForCy"); break;
    case CurrencyMode::All: m_layoutId = QStringLiteral("SideAcAllCy"); break;
    case CurrencyMode::AllInColumns: m_layoutId = QStringLiteral("SideAcAllCyMC"); break;
    }
    m_view.mode = m_run.base.currencyMode;
    m_view.currencies = m_run.base.currencies;
    m_view.baseCy = db::GetPrefOfDatabase(db(), 19).toText();
}

void frmSideAcctSum::takeFilter() {
    // m_taken must be set first, since readFilterMode() copies it to m_run and the column setup
    // reads the mode from there. The snapshot is what a refresh later writes back to the dialog.
    m_taken = filterDialog().filter();
    m_cyCaption = filterDialog().currencyCaption();
    readFilterMode();
    SetSideAcctSumColumnFormats(*ldg);
    SetSideAcctSumColumnFormats(*ldgPrint);
    m_snapshot = filterDialog().snapshot();
}

// --- columns ------------------------------------------------------------------

QString frmSideAcctSum::headingRow(int row) const {
    // The three leading separators leave columns 1 to 3 without a caption. Column 3 is still used:
    // its text tells whether a row has a voucher.
    const QString first = u("|||日期$|凭证字号$|摘要$|结算方式$|结算号$|对方科目代码$|对方科目名称$|业务编号$|");
    switch (m_run.base.currencyMode) {
    case CurrencyMode::AllInColumns: {
        const int n = currencyCount();
        return CurrencyColumnsHeading(row, n, first, m_currencyNames);
    }
    case CurrencyMode::Foreign:
        if (row == 1)
            return first + u("币别$|汇率$|原币金额$|借方金额+||贷方金额+||余额+|+||");
        return u("||||||||||||||原币|本位币|原币|本位币||原币|本位币|");
    default:
        return u("|||日期|凭证字号|摘要|结算方式|结算号|对方科目代码|对方科目名称|业务编号|"
                 "币别|汇率|原币金额|借方金额+||贷方金额+||余额+|+||");
    }
}

// Sets the column count, formats and heading for the current mode and drops the body rows. In
// AllInColumns, n currencies take n debit, n credit, one side and n balance columns after column
// 11. With 3 currencies that is 12 to 14 for debits, 15 to 17 for credits, 18 for the side and 19
// to 21 for balances.
void frmSideAcctSum::SetSideAcctSumColumnFormats(LedgerGrid& grid) {
    const bool columns = m_run.base.currencyMode == CurrencyMode::AllInColumns;
    const int n = currencyCount();
    grid.setCols(columns ? qMin(kMaxGridCols, 12 + 3 * n) : kCols);
    for (int c = 1; c <= grid.cols(); ++c) {
        grid.setColFormat(c, QString());
        grid.setColAlignment(c, 0);
        grid.setColNoPageSum(c, true);  // carry rows hold labels only
    }
    grid.setColAlignment(4, 1);
    grid.setColFormat(4, QStringLiteral("@"));
    const QString amount = QString::fromLatin1(common::kAmountFormat);
    if (!columns) {
        grid.setColAlignment(12, 2);
        grid.setColAlignment(13, 1);
        grid.setColFormat(13, QString::fromLatin1(kRateFormat));
        for (int c : {14, 15, 16, 17, 18, 20, 21}) {
            grid.setColAlignment(c, 1);
            grid.setColFormat(c, amount);
        }
        grid.setColAlignment(19, 2);
    } else {
        for (int i = 1; i <= n; ++i)
            for (int c : {11 + i, 11 + n + i, 12 + 2 * n + i}) {
                grid.setColAlignment(c, 1);
                grid.setColFormat(c, amount);
            }
        grid.setColAlignment(12 + 2 * n, 2);
    }
    // Foreign and AllInColumns need a second heading row for the captions under a spanning one.
    // Row positions elsewhere are reckoned from fixedRows(), so they adapt to either height.
    const int fixed = (m_run.base.currencyMode == CurrencyMode::Foreign || columns) ? 2 : 1;
    grid.setRows(fixed);
    grid.setFixedRows(fixed);
    grid.unmergeAll();
    // The heading texts are kept because the grid asks for its fixed rows through
    // SideAcctSumRowText() as well.
    m_heading = QStringList{common::FillTwoRowHeader(grid, 1, headingRow(1))};
    if (fixed == 2)
        m_heading << headingRow(2);
}

void frmSideAcctSum::SetSideAcctSumDefaultWidths(LedgerGrid& grid) {
    const double u = LedgerWidthUnit(grid);
    grid.setFrozenCols(6);
    // Everything is hidden first and then shown by name, so a column left visible by another mode
    // cannot remain.
    for (int c = 1; c <= grid.cols(); ++c)
        grid.setColHidden(c, true);
    // Columns 4 to 11: date, voucher number, explanation, settlement method
    // and number, opposite account code and name, business number.
    const double fixedWidths[] = {10, 7.5, 20, 8, 8, 12, 18, 10};
    for (int c = 4; c <= 11; ++c)
        grid.setColWidth(c, int(fixedWidths[c - 4] * u));
    grid.setColHidden(4, false);
    grid.setColHidden(6, false);
    const CurrencyMode mode = m_run.base.currencyMode;
    if (mode == CurrencyMode::AllInColumns) {
        const int n = currencyCount();
        // The grid may have been cut to kMaxGridCols, hence the second bound. The side and balance
        // columns start hidden: with 3 currencies, 18 to 21.
        for (int c = 12; c <= 12 + 3 * n && c <= grid.cols(); ++c) {
            grid.setColWidth(c, int((c == 12 + 2 * n ? 2.5 : 14) * u));
            grid.setColHidden(c, c >= 12 + 2 * n);
        }
        return;
    }
    const double amountWidths[] = {7, 7, 14, 14, 14, 14, 14, 2.5, 14, 14};
    for (int c = 12; c <= kCols; ++c)
        grid.setColWidth(c, int(amountWidths[c - 12] * u));
    // Columns 19 to 21, the balance and its side, stay hidden in these modes. After the list
    // below, the base currency mode shows just 16 and 18, the debit and credit amounts.
    for (int c = 12; c <= 18; ++c)
        grid.setColHidden(c, false);
    std::vector<int> hide;
    switch (mode) {
    case CurrencyMode::Foreign: hide = {12, 14}; break;
    case CurrencyMode::All: hide = {15, 17}; break;
    default: hide = {12, 13, 14, 15, 17}; break;
    }
    for (int c : hide)
        grid.setColHidden(c, true);
}

// Fits the columns to an account. Kind 2 is the screen, which keeps the user's widths while the
// account kind stays the same; any other kind is the print grid, which loads its layout again on
// each call. The title line is set here too, because the print grid passes from account to account
// within one run.
void frmSideAcctSum::ApplySideAcctSumAccountLayout(LedgerGrid& grid, const QString& account, int kind) {
    const int accountKind = LedgerAccountKind(db(), account);
    const bool trans = accountKind > 3;
    const bool screen = kind == 2;
    if (screen) {
        // Another account kind means other columns, so the widths are saved before they are
        // replaced. A kind of 0 means no page has been laid out yet, and there is nothing to save.
        if (m_accountKind != 0 && m_accountKind != accountKind) {
            SaveSubLedgerLayout(grid);
            m_layoutApplied = false;
        }
        m_accountKind = accountKind;
    }
    const double c = LedgerWidthUnit(grid);
    if (!screen || !m_layoutApplied) {
        // Without a stored layout the defaults apply, and they leave columns 7 to 11 hidden; the
        // loop below gives these a width and shows them.
        if (!common::LoadLedgerLayout(db(), m_layoutId, pageSettings(), grid)) {
            SetSideAcctSumDefaultWidths(grid);
            const double widths[] = {8, 8, 12, 18, 10};
            for (int col = 7; col <= 11; ++col) {
                grid.setColWidth(col, int(widths[col - 7] * c));
                grid.setColHidden(col, false);
            }
        }
        if (screen)
            m_layoutApplied = true;
    }
    // The opposite account always shows, the settlement never.
    const std::pair<int, double> shown[] = {{9, 12}, {10, 18}, {11, 10}};
    for (const auto& [col, width] : shown) {
        // A stored layout may hold these columns as hidden, so they get a preset width again. A
        // visible column keeps the width the user gave it.
        if (grid.colHidden(col)) {
            grid.setColWidth(col, int(width * c));
            grid.setColHidden(col, false);
        }
    }
    grid.setColHidden(7, true);
    grid.setColHidden(8, true);
    grid.setTextLineText(1, pageTitle(account));
    // Column 11 was shown above for every account and is taken away again unless the account kind
    // is above 3.
    if (!trans)
        grid.setColHidden(11, true);
}

void frmSideAcctSum::SaveSubLedgerLayout(LedgerGrid& grid) {
    common::SaveLedgerLayout(db(), m_layoutId, pageSettings(), grid);
}

void frmSideAcctSum::saveLayoutIfApplied() {
    // Until a page has been laid out, the grid holds starting widths, and saving those would
    // overwrite the user's stored ones.
    if (m_layoutApplied)
        SaveSubLedgerLayout(*ldg);
}

void frmSideAcctSum::saveLayout() {
    SaveSubLedgerLayout(*ldg);
}

void frmSideAcctSum::resetColumnWidths() {
    SetSideAcctSumDefaultWidths(*ldg);
    const double c = LedgerWidthUnit(*ldg);
    const double widths[] = {8, 8, 12, 18, 10};
    for (int col = 7; col <= 11; ++col) {
        ldg->setColWidth(col, int(widths[col - 7] * c));
        ldg->setColHidden(col, false);
    }
    // Saved before the hiding below, which belongs to the account on screen and should not enter
    // the stored layout.
    SaveSubLedgerLayout(*ldg);
    const QString acct = pageAccount();
    if (!acct.isEmpty()) {
        const QString cash = db::GetPrefOfDatabase(db(), 20).toText();
        if (!cash.isEmpty() && db::IsUnderAccount(acct, cash)) {
            ldg->setColHidden(7, true);
            ldg->setColHidden(8, true);
        } else if (!voucher::IsBankAccount(db(), acct)) {
            for (int col = 7; col <= 10; ++col)
                ldg->setColHidden(col, true);
        }
        bool trans = false;
        if (auto q = db().prepare(QStringLiteral("SELECT FTrans FROM GLAcct WHERE FAcctID = ?"))) {
            q->bind(1, acct);
            // A failed read or an unknown account counts as not set, and column 11 is then hidden.
            trans = q->next().valueOr(false) && q->getBool(0);
        }
        if (!trans)
            ldg->setColHidden(11, true);
    }
    ldg->refresh();
}

QString frmSideAcctSum::SideAcctSumColumnCaption(int col) {
    const CurrencyMode mode = m_run.base.currencyMode;
    static const char* const kFixed[] = {"日期", "凭证字号", "摘要", "结算方式", "结算号", "对方科目代码", "对方科目名称", "业务编号"};
    if (col >= 4 && col <= 11)
        return u(kFixed[col - 4]);
    if (col < 12)
        return QString();
    if (mode == CurrencyMode::AllInColumns) {
        const int n = currencyCount();
        // The currency's name is read from the second heading row, so the grid must already be set
        // up for this mode. With 3 currencies, column 13 gives "借方" and the second currency's
        // name, and column 18 the side caption.
        const QString name = ldg->cellText(2, col);
        if (col <= 11 + n)
            return u("借方") + name;
        if (col <= 11 + 2 * n)
            return u("贷方") + name;
        if (col == 12 + 2 * n)
            return u("余额借贷");
        if (col <= 12 + 3 * n)
            return u("余额") + name;
        return QString();
    }
    const bool foreign = mode == CurrencyMode::Foreign;
    switch (col) {
    case 12: return u("币别");
    case 13: return u("汇率");
    case 14: return u("原币金额");
    // An empty caption stands for a column that the present mode does not use.
    case 15: return foreign ? u("原币借方金额") : QString();
    case 16: return foreign ? u("本位币借方金额") : u("借方金额");
    case 17: return foreign ? u("原币贷方金额") : QString();
    case 18: return foreign ? u("本位币贷方金额") : u("贷方金额");
    case 19: return u("余额借贷");
    case 20: return foreign ? u("原币余额") : QString();
    case 21: return foreign ? u("本位币余额") : u("余额");
    default: return QString();
    }
}

bool frmSideAcctSum::TooManyCurrencyColumns() {
    if (m_run.base.currencyMode != CurrencyMode::AllInColumns)
        return false;
    // 81 currencies just fit, as 12 + 243 = 255; 82 would need 258 columns.
    if (12 + 3 * currencyCount() <= kMaxGridCols)
        return false;
    common::ShowInfo(common::WrapText(u(kTooManyCurrenciesText), 34));
    return true;
}

// --- build and pages --------------------------------------------------------------

void frmSideAcctSum::setLabels() {
    db::AccountSetCalendar calendar(db());
    lblPeriod->setText(u("会计期间：") +
                       common::PeriodRangeCaption(calendar, 0, m_run.base.startPeriod, m_run.base.endPeriod, true));
    lblCy->setText(u("币别：") + m_cyCaption);
}

// Rebuilds the whole summary: settings, layouts, scratch lines, page list, print grid, first page.
// The order matters, since the print grid needs the page list and the period label, and the first
// page needs both the pages and the finished run.
void frmSideAcctSum::BuildSideAcctSum() {
    readFilterMode();
    // Leaves before anything is cleared, so the page list of the former build stays.
    if (TooManyCurrencyColumns())
        return;
    ldg->setForwardLines(m_run.base.forwardLines);
    ldgPrint->setForwardLines(false);  // the printed summary has no carry rows
    for (LedgerGrid* g : {ldg, ldgPrint}) {
        if (common::LoadLedgerLayout(db(), m_layoutId, pageSettings(), *g)) {
            // Columns 7 to 11 depend on the account, so they stay hidden until a page's layout
            // shows them.
            for (int c = 7; c <= 11; ++c)
                g->setColHidden(c, true);
        } else {
            SetSideAcctSumDefaultWidths(*g);
        }
    }
    common::BeginWait();
    setLabels();
    m_pages.clear();
    m_pageIndex = -1;
    m_pageRows.clear();
    m_lastRun = {};
    // m_view.columns points into m_lastRun, so it is cleared until the new run is in place; a row
    // drawn in between would otherwise read the result being replaced.
    m_view.columns = nullptr;
    SideAcctSumGenerator generator(db(), m_temp, m_key);
    // Each statement has already waited out another user's lock for the
    // database's busy time; a lock still there ends the build.
    if (auto run = generator.run(m_run))
        m_lastRun = std::move(*run);
    else if (DbErrc::isLock(run.error().code))
        common::ReportError(QString::fromUtf8(common::kNetworkConflictText));
    m_view.columns = &m_lastRun.multiColumn;
    readPages();
    // -1 stands for no page, and the page functions test for it.
    m_pageIndex = m_pages.empty() ? -1 : 0;
    preparePrintGrid();
    common::EndWait();
    LoadSideAcctSumPage();
}

void frmSideAcctSum::readPages() {
    m_pages.clear();
    // One record per account page. FStart is the 0-based place of the account's first line among
    // all lines, and FLen the number of lines.
    auto q = m_temp.prepare(QStringLiteral("SELECT FAcctID, FClsID, FObjID, FStart, FLen FROM GLSLNav WHERE FUID = ? "
                                           "ORDER BY FAcctID, FClsID, FObjID"));
    if (!q)
        return;
    q->bind(1, m_key);
    while (q->next().valueOr(false))
        m_pages.push_back({q->getText(0), std::int32_t(q->getInt(1)), q->getText(2), std::int32_t(q->getInt(3)),
                           std::int32_t(q->getInt(4))});
}

void frmSideAcctSum::preparePrintGrid() {
    const int fixed = ldgPrint->fixedRows();
    // The print grid holds the lines of all accounts in one run, so its size is the full line
    // count and not that of a page.
    m_printRows = std::int32_t(
        m_temp.scalar(QStringLiteral("SELECT COUNT(*) FROM GLSubLdg WHERE FUID = ?"), {m_key}).valueOr(Value(0)).toInt());
    ldgPrint->setTextLineText(3, u("单位名称：") + db::GetPrefOfDatabase(db(), 2).toText() + QLatin1Char('|') +
                                     lblPeriod->text() + QLatin1Char('|'));
    ldgPrint->setRows(fixed + m_printRows);
    // Goes over a copy of the set, because clearing a break may change the grid's own set during
    // the loop.
    for (int r : std::set<int>(ldgPrint->pageBreakRows()))
        ldgPrint->setRowPageBreak(r, false);
    // Every account starts a sheet of its own.
    for (const Page& p : m_pages) {
        // The first account needs no break, as it begins the first sheet anyway. With 2 fixed
        // rows, an account of 5 lines at start 0 covers rows 3 to 7, and the next, at start 5,
        // breaks before row 8.
        if (p.start > 0)
            ldgPrint->setRowPageBreak(fixed + 1 + p.start, true);
        common::GroupRowLines(*ldgPrint, fixed + 1 + p.start, fixed + p.start + p.length, 3);
    }
    ldgPrint->reloadRows();
}

QString frmSideAcctSum::pageAccount() const {
    // Gives an empty account when no page is shown; callers test for that before they use the
    // code.
    if (m_pageIndex < 0 || m_pageIndex >= int(m_pages.size()))
        return QString();
    return m_pages[std::size_t(m_pageIndex)].acct;
}

QString frmSideAcctSum::noteDocumentType() const {
    const QString account = pageAccount();
    if (account.isEmpty())
        return QString();
    return SubLedgerNoteType(const_cast<frmSideAcctSum*>(this)->db(), currencyMode(), account);
}

// The full path is for the window's label and title, the account's own name for print and export
// lines. An account that is not found shows its code in brackets alone.
QString frmSideAcctSum::accountText(const QString& account, bool withPath) {
    QString name;
    if (withPath) {
        name = db::AccountFullName(db(), account, 0, QStringLiteral("*"), false, false);
    } else if (auto q = db().prepare(QStringLiteral("SELECT FAcctName FROM GLAcct WHERE FAcctID = ?"))) {
        q->bind(1, account);
        if (q->next().valueOr(false))
            name = q->getText(0);
    }
    return QStringLiteral("(") + account + QStringLiteral(")") + name;
}

QString frmSideAcctSum::pageTitle(const QString& account) {
    // The title names the first-level account. With a first code length of 4, or none set, account
    // 100201 takes its title from 1002.
    const int len1 = common::CurrentSession.codeLengths[0] > 0 ? common::CurrentSession.codeLengths[0] : 4;
    QString title = db::AccountFullName(db(), account.left(len1), 0, QStringLiteral("*"), false, false) +
                    u(kSideAcctSumCaption);
    db::AccountSetCalendar calendar(db());
    title += common::UnclosedSuffix(calendar, m_run.base.startPeriod);
    // Informal when the rows on screen were selected by a condition.
    if (!m_run.base.condition.isEmpty())
        title += u("（非正式）");
    return title;
}

void frmSideAcctSum::LoadSideAcctSumPage() {
    m_pageRows.clear();
    // An empty result still has to clear the label, the rows and the tools, or the former account
    // would stay on screen.
    if (m_pageIndex < 0 || m_pageIndex >= int(m_pages.size())) {
        lblAcctName->clear();
        for (int c = 7; c <= 11; ++c)
            ldg->setColHidden(c, true);
        ldg->setRows(ldg->fixedRows());
        ldg->reloadRows();
        ldg->refresh();
        updatePageTools();
        return;
    }
    const Page& p = m_pages[std::size_t(m_pageIndex)];
    // The ledgers' row filter holds the page on screen while this window is open.
    if (!RowFilter())
        LoadRowFilter(m_run.base);
    RowFilter()->setPage(p.acct, 0, QStringLiteral("*"));
    const QString label = accountText(p.acct, true);
    lblAcctName->setText(label);
    setWindowTitle(u(kSideAcctSumCaption) + QStringLiteral(" : ") + label);
    ApplySideAcctSumAccountLayout(*ldg, p.acct, 2);
    ldg->setTextLineText(1, pageTitle(p.acct));
    ldg->setTextLineText(4, u("明细科目：") + accountText(p.acct, false) + QLatin1Char('|') + lblCy->text());
    ldg->setTextLineText(3, u("单位名称：") + db::GetPrefOfDatabase(db(), 2).toText() + QLatin1Char('|') +
                                lblPeriod->text() + QLatin1Char('|'));
    if (auto q = m_temp.prepare(
            QStringLiteral("SELECT FRID FROM GLSubLdg WHERE FUID = ? AND FAcctID = ? ORDER BY FRID"))) {
        q->bindAll({m_key, p.acct});
        // Keeps the line numbers, not the texts: the grid asks for a row when it draws it, and
        // this list leads from the screen row to its scratch line.
        while (q->next().valueOr(false))
            m_pageRows.push_back(std::int32_t(q->getInt(0)));
    }
    const int fixed = ldg->fixedRows();
    ldg->setRows(fixed + int(m_pageRows.size()));
    ldg->setCurrentRow(fixed + 1);
    ldg->setRow(fixed + 1);
    // Column 3 holds the row's voucher reference.
    ldg->setCol(3);
    common::GroupRowLines(*ldg, 0, 0, 3);
    ldg->reloadRows();
    ldg->refresh();
    selectionChanged();
}

bool frmSideAcctSum::movePage(const QString& move) {
    const int to = PageMoveTarget(move, m_pageIndex, int(m_pages.size()));
    // A target below 0, or the page already shown, reports no move and spares the reload.
    if (to < 0 || to == m_pageIndex)
        return false;
    m_pageIndex = to;
    LoadSideAcctSumPage();
    return true;
}

void frmSideAcctSum::updatePageTools() {
    updateTools();
}

// --- row texts -----------------------------------------------------------------

QString frmSideAcctSum::bodyRowText(std::int32_t rid, const QString* pageAcct) {
    // Builds one row's text from its scratch line. The print grid passes no page account, since
    // its rows run across accounts. A line without cells gives an empty text.
    const QStringList cells = SideAcctSumRowCells(db(), m_temp, m_key, rid, m_view, pageAcct);
    if (cells.isEmpty())
        return QString();
    QString t;
    t.reserve(200);
    for (const QString& c : cells) {
        t += c;
        t += kNul;
    }
    return t;
}

QString frmSideAcctSum::SideAcctSumRowText(int row, bool print) {
    LedgerGrid& grid = print ? *ldgPrint : *ldg;
    const int fixed = grid.fixedRows();
    // Rows count from 1 and the heading list from 0; a heading row that the list lacks comes out
    // empty.
    if (row <= fixed)
        return m_heading.value(row - 1);
    if (print)
        return bodyRowText(row - fixed - 1, nullptr);
    const int at = row - fixed - 1;
    if (at < 0 || at >= int(m_pageRows.size()))
        return QString();
    const QString acct = pageAccount();
    return bodyRowText(m_pageRows[std::size_t(at)], &acct);
}

// Called as a sheet begins. It finds the account of the sheet's first line and sets the columns,
// title and account line for it, which works because every account starts a new sheet.
void frmSideAcctSum::printPageStart(int firstRow) {
    const int fixed = ldgPrint->fixedRows();
    auto q = m_temp.prepare(QStringLiteral("SELECT FAcctID FROM GLSubLdg WHERE FUID = ? AND FRID = ?"));
    if (!q)
        return;
    q->bindAll({m_key, firstRow - fixed - 1});
    if (!q->next().valueOr(false))
        return;
    const QString acct = q->getText(0);
    // The account is already copied out, so the statement is released before the layout code runs
    // its own queries.
    q->reset();
    ApplySideAcctSumAccountLayout(*ldgPrint, acct, 1);
    ldgPrint->setTextLineText(4, u("明细科目：") + accountText(acct, false) + QLatin1Char('|') + lblCy->text());
}

void frmSideAcctSum::beforePrint(LedgerGrid& source, bool allPages) {
    if (allPages) {
        ldgPrint->setTextLineText(1, QStringLiteral("A"));
        // The print grid's columns are laid out once, before the first
        // sheet: give it the account columns now, not only per sheet.
        printPageStart(ldgPrint->fixedRows() + 1);
    }
    (void)source;
}

// --- row commands ----------------------------------------------------------------

void frmSideAcctSum::selectionChanged() {
    // The grid's row and column follow the highlighted row, and the tools are refreshed because
    // their state depends on the selected line.
    ldg->setRow(ldg->currentRow());
    ldg->setCol(3);
    updatePageTools();
}

bool frmSideAcctSum::selectedHasVoucher() const {
    // Heading rows and an empty page are ruled out before the cell is read.
    const int row = ldg->currentRow();
    if (m_pageIndex < 0 || row <= ldg->fixedRows() || row > ldg->rows())
        return false;
    return !ldg->cellText(row, 3).trimmed().isEmpty();
}

// Reads the opposite account from the scratch line, not from the grid's text. Null, blank and "*"
// all count as no single opposite account, so callers need just one test for empty.
QString frmSideAcctSum::rowSideAccount(int row) {
    const int at = row - ldg->fixedRows() - 1;
    if (m_pageIndex < 0 || at < 0 || at >= int(m_pageRows.size()))
        return QString();
    auto q = m_temp.prepare(QStringLiteral("SELECT FSideAc FROM GLSubLdg WHERE FUID = ? AND FRID = ?"));
    if (!q)
        return QString();
    q->bindAll({m_key, m_pageRows[std::size_t(at)]});
    if (!q->next().valueOr(false) || q->isNull(0))
        return QString();
    const QString side = q->getText(0).trimmed();
    return side == QLatin1String("*") ? QString() : side;
}

bool frmSideAcctSum::selectedHasSideAccount() {
    return !rowSideAccount(ldg->currentRow()).isEmpty();
}

bool frmSideAcctSum::rowCommandEnabled(const QString& tool) {
    if (m_pageIndex < 0)
        return false;
    if (tool == QLatin1String(kVoucherTool))
        return admin::HasAccess(0, 1, 2, false) && selectedHasVoucher();
    if (tool == QLatin1String(kOppositeTool))
        return selectedHasSideAccount();
    return false;
}

void frmSideAcctSum::openVoucher() {
    // Checked again here, since a double click on a row comes straight to this method and does not
    // pass through rowCommandEnabled().
    if (!selectedHasVoucher() || !admin::HasAccess(0, 1, 2, true))
        return;
    OpenVoucherOfRow(db(), *ldg, btnVchNav);
}

void frmSideAcctSum::openOppositeLedger() {
    // The window limit is tested first, so its message appears whatever row is selected.
    if (OpenSubLedgerCount >= kMaxSubLedgerWindows) {
        SubLedgerWindowAvailable();  // the limit message
        return;
    }
    const QString side = rowSideAccount(ldg->currentRow());
    if (side.isEmpty())
        return;
    SubLedgerPreset preset;
    // Periods, currency and the unposted choice come from the window's snapshot, because the
    // dialog may hold edits from a cancelled run that do not match the rows on screen.
    preset.startPeriod = m_snapshot.startPeriod;
    preset.endPeriod = m_snapshot.endPeriod;
    preset.currencyIndex = m_snapshot.currencyIndex;
    preset.account = side;
    preset.includeUnposted = m_snapshot.includeUnposted;
    OpenSubLedgerWithPreset(preset, true);
}

QString frmSideAcctSum::navigate(const QString& direction) {
    // Without a page or body rows the caller is told "EOF", as if the steps had run out.
    if (ldg->rows() <= ldg->fixedRows() || m_pageIndex < 0)
        return QStringLiteral("EOF");
    const QString answer = StepToVoucherRow(db(), *ldg, direction);
    if (answer == QLatin1String("OK"))
        selectionChanged();
    return answer;
}

// --- commands ----------------------------------------------------------------------

void frmSideAcctSum::refreshCommand() {
    // Widths are saved while m_layoutApplied still tells whether they belong to a page; clearing
    // the flag then makes the next page load the stored layout again.
    saveLayoutIfApplied();
    m_layoutApplied = false;
    filterDialog().applySnapshot(m_snapshot);
    BuildSideAcctSum();
}

void frmSideAcctSum::filterCommand() {
    dlgSideAcSumFlt& d = filterDialog();
    d.applySnapshot(m_snapshot);
    // Cancel leaves the tag alone, so an "OK" from an earlier run must be cleared or a cancel
    // would pass for a confirmation.
    d.setTag(QString());
    d.exec();
    if (d.tag() != QLatin1String("OK"))
        return;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Must come before takeFilter(): that call may change the layout id and the columns, and the
    // widths on screen belong to the old ones.
    SaveSubLedgerLayout(*ldg);
    // With the kind at 0 the next page does not save first. Otherwise the columns just set up
    // could be stored over the new mode's layout.
    m_accountKind = 0;
    takeFilter();
    m_layoutApplied = false;
    BuildSideAcctSum();
}

bool frmSideAcctSum::runContentCommand(const QString& tool) {
    if (IsPageMove(tool))
        return movePage(tool);
    return RunCommandTable(tool, {
        {"Refresh", [this] { refreshCommand(); }},
        {"Filter", [this] { filterCommand(); }},
        {"ColWidth", [this] { resetColumnWidths(); }},
        {kVoucherTool, [this] { openVoucher(); }},
        {kOppositeTool, [this] { openOppositeLedger(); }},
        {"Export", [this] { exportAll(); }},
        {"ExportCur", [this] { exportCurrent(); }},
    });
}

bool frmSideAcctSum::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth") ||
        tool == QLatin1String("Export") || tool == QLatin1String("ExportCur"))
        return true;
    if (tool == QLatin1String(kVoucherTool) || tool == QLatin1String(kOppositeTool))
        return const_cast<frmSideAcctSum*>(this)->rowCommandEnabled(tool);
    // Tools not handled above are judged as page moves, by the present page and the number of
    // pages.
    return PageMoveEnabled(tool, m_pageIndex, int(m_pages.size()));
}

// --- export ------------------------------------------------------------------------

int frmSideAcctSum::runExport(LedgerGrid& grid, bool allPages) {
    m_exportKind = u(allPages ? kExportSideAcctSumKind : kExportCurrentSideAcctSumKind);
    // The callbacks read the export kind and the grid from members, so both are set before
    // exportBook() and cleared after it. The first callback also holds its locals by reference, so
    // it must not be used once exportBook() has returned.
    m_exportGrid = &grid;
    const QString title = allPages ? u(kSideAcctSumCaption) : u("当前对应科目汇总表");
    const int outcome = exportBook(
        title, QString(), [&](common::ExpData& exp) { describeExport(exp, grid, allPages); },
        [this](std::int32_t nRow, common::ColData& data) { ExpData_LoadData(nRow, data); });
    m_exportKind.clear();
    m_exportGrid = nullptr;
    return outcome;
}

void frmSideAcctSum::describeExport(common::ExpData& exp, const LedgerGrid& grid, bool allPages) {
    // Lists the visible columns, so export columns and grid columns can differ. If 4, 6 and 9 are
    // visible, they become export columns 3, 4 and 5 after the two leading ones for the account.
    // ExpData_LoadData() uses the same list.
    m_exportColumns.clear();
    for (int c = 1; c <= grid.cols(); ++c)
        if (Exportable(grid, c))
            m_exportColumns.push_back(c);
    const int k = int(m_exportColumns.size());
    exp.SetColumnCount(k + 2);
    exp.SetColumnCaption(1, allPages ? u("科目") : u("明细科目"));
    exp.SetColumnWidth(1, kExportCellWidth);
    exp.SetColumnCaption(2, allPages ? u("明细科目_币别") : u("核算币别"));
    exp.SetColumnWidth(2, allPages ? kExportAccountWidth : kExportCellWidth);
    for (int i = 0; i < k; ++i) {
        const int col = m_exportColumns[std::size_t(i)];
        QString caption = grid.cellText(1, col).trimmed();
        // The search goes left until it meets a caption and adds the distance plus one: the column
        // next to "借方金额" becomes "借方金额2", and an uncaptioned one after it would end in 3. It stops
        // at column 1 and may then leave the caption unset.
        if (!allPages) {
            if (caption == u("余额"))
                caption = u("余额方向");
            // The second column under a caption spanning two reads "<caption>2".
            for (int j = 1; caption.isEmpty() && col - j >= 1; ++j) {
                const QString left = grid.cellText(1, col - j).trimmed();
                if (!left.isEmpty())
                    caption = left + QString::number(j + 1);
            }
        }
        if (!caption.isEmpty())
            exp.SetColumnCaption(i + 3, caption);
        exp.SetColumnWidth(i + 3, kExportCellWidth);
        exp.SetColumnType(i + 3, ExportType(grid, col));
    }
    exp.SetRowCount(qMax(0, grid.rows() - grid.fixedRows()));
}

int frmSideAcctSum::exportAll() {
    // Reads the print grid, which holds all accounts, while the export of the current page reads
    // the screen grid.
    return runExport(*ldgPrint, true);
}

int frmSideAcctSum::exportCurrent() {
    return runExport(*ldg, false);
}

void frmSideAcctSum::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    if (!m_exportGrid)
        return;
    const bool all = m_exportKind == u(kExportSideAcctSumKind);
    if (!all && m_exportKind != u(kExportCurrentSideAcctSumKind))
        return;
    LedgerGrid& grid = *m_exportGrid;
    const int row = nRow + grid.fixedRows();
    if (all) {
        QString book, account;
        auto q = m_temp.prepare(QStringLiteral("SELECT FAcctID FROM GLSubLdg WHERE FUID = ? AND FRID = ?"));
        if (q) {
            // Every row looks up its own account, since the full export runs through all of them.
            // If the line is not found, the two leading cells are blank padding.
            q->bindAll({m_key, std::int64_t(nRow) - 1});
            if (q->next().valueOr(false)) {
                const QString acct = q->getText(0);
                q->reset();
                const int len1 = common::CurrentSession.codeLengths[0] > 0 ? common::CurrentSession.codeLengths[0] : 4;
                book = db::AccountFullName(db(), acct.left(len1), 0, QStringLiteral("*"), false, false) +
                       u(kSideAcctSumCaption);
                account = u("明细科目：") + accountText(acct, false) + QLatin1Char('|') + lblCy->text();
            }
        }
        ClearCurrentError();
        colData.setValue(1, common::PadToWidth(book, kExportCellWidth));
        colData.setValue(2, common::PadToWidth(account, kExportAccountWidth));
    } else {
        colData.setValue(1, common::PadToWidth(lblAcctName->text(), kExportCellWidth));
        // mid(3) drops the three characters "币别：" and leaves the currency's caption.
        colData.setValue(2, common::PadToWidth(lblCy->text().mid(3), kExportCellWidth));
    }
    // Bounded by both the row object and the column list, with the two leading cells taken off.
    const int count = qMin(colData.count() - 2, int(m_exportColumns.size()));
    for (int i = 0; i < count; ++i) {
        const int col = m_exportColumns[std::size_t(i)];
        const QString text = grid.cellText(row, col);
        // Amounts go over exactly, as numbers of the sheet; a blank stays empty.
        if (ExportType(grid, col) == common::ExportType::Double) {
            if (const std::optional<Money> m = Money::parse(text))
                colData.setValue(i + 3, *m);
            continue;
        }
        colData.setValue(i + 3, common::PadToWidth(text, kExportCellWidth));
    }
}

// --- unload ------------------------------------------------------------------------

void frmSideAcctSum::closeEvent(QCloseEvent* event) {
    // Cleans up before the base class handles the close, while the grid and its widths still
    // exist.
    unload();
    BookWindow::closeEvent(event);
}

void frmSideAcctSum::unload() {
    if (m_unloaded)
        return;
    // Set before the work begins, so a second call, from the destructor or from within these
    // steps, finds it done.
    m_unloaded = true;
    common::BeginWait();
    DeleteScratchLinesPatiently(m_temp, m_key);
    if (m_layoutApplied)
        SaveSubLedgerLayout(*ldg);
    m_pageRows.clear();
    // The dialog goes later: this window may be inside its exec.
    SideAcctSumLauncher::unloadFilterLater();
    // The row filter is shared with the detail-ledger windows, so it is released when none of them
    // is open.
    if (OpenSubLedgerCount <= 0)
        UnloadRowFilter();
    // Cleared before m_lastRun, because it points into it.
    m_view.columns = nullptr;
    m_lastRun = {};
    SideAcctSumLauncher::forget(this);
    common::EndWait();
}

}  // namespace qb::books
