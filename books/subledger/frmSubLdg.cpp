/*
 * Shows detail ledgers one page at a time, a page being an account or an account with an item, in
 * a grid whose rows are read on demand from scratch tables. takeFilter() copies the shared dialog
 * into m_snapshot, RefreshSubLedger() lists the pages and runs the generator under the window's
 * key, and FilterSubLedgerRows() sizes the grid to the page's lines, which SubLedgerRowText() then
 * fetches. Moving to another page generates that page alone; printing generates them all. The
 * dialog and the window count are shared between ledgers, while snapshot, key and page list belong
 * to one window.
 */
#include "books/subledger/frmSubLdg.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "books/shell/content_commands.h"
#include "books/shell/dlgSubLdg.h"
#include "books/shell/ledger_helpers.h"
#include "books/shell/page_moves.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/subledger_pages.h"
#include "books/subledger/subledger_print.h"
#include "books/subledger/subledger_tables.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/date_helpers.h"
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
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_record.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <set>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Ends each cell of a body row; the heading texts separate their cells with '|' instead.
const QChar kNul(QChar::Null);
// The column count when currencies do not have columns of their own; the multi-column layout has
// 12 + 3n columns for n currencies.
constexpr int kCols = 21;
constexpr char kRateFormat[] = "######0.00######";
const QColor kMarkerBack(0xFF, 0xFF, 0xC0);  // &HC0FFFF
// Texts of the opening, total and carry-over lines: their balances always show.
const char* const kMarkers[] = {" 初 余 额", "合 计", "累 计", "结 转", "下 年"};
// Settlement 7-9, opposite account 10, business number 11.
constexpr int kFirstAccountCol = 7;
constexpr int kLastAccountCol = 11;

// The static lives inside the function, so it is constructed at first use and a module may install
// its opener during static initialisation. Hooks() works the same way.
SubLedgerVoucherOpener& VoucherOpener() {
    static SubLedgerVoucherOpener opener;
    return opener;
}

SubLedgerPrintHooks& Hooks() {
    static SubLedgerPrintHooks hooks;
    return hooks;
}

// The first marker begins with a space while the text is trimmed, so it matches only after another
// word, as in "期 初 余 额" or "年 初 余 额".
bool IsMarkerText(const QString& exp) {
    const QString t = exp.trimmed();
    for (const char* m : kMarkers)
        if (t.contains(u(m)))
            return true;
    return false;
}

// A missing value gives an empty cell; a stored zero is still written as a number.
QString MoneyCell(const Value& v) {
    return v.isMissing() ? QString() : v.toMoney().toString(4);
}

QString DateCell(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

BookWindowSetup SubLedgerSetup() {
    BookWindowSetup s;
    // Printing on forms comes with its own module: until it is installed
    // the window has no such item.
    s.tools.notePrint = bool(Hooks().noteType);
    s.pageMoves = BookPageMoves(PageMoveKind::LedgerAccount);
    return s;
}

// A new ledger counts, keeps the row filter loaded and is built before it
// shows (its btnRefresh pressed).
void CountAndBuild(frmSubLdg& window) {
    // The window counts before it is built, and unload() takes the count back only if setCounted()
    // was called. takeFilter() repeats the constructor's call so that choices made in the dialog
    // since then are the ones used.
    ++OpenSubLedgerCount;
    window.setCounted(true);
    window.takeFilter();
    if (QPushButton* refresh = window.hiddenButton(QStringLiteral("btnRefresh")))
        refresh->click();
}

// A ledger opened from another book, preset: on the scratch database given.
BookOpening<frmSubLdg> PresetOpening(Db* set, Db& temp) {
    BookOpening<frmSubLdg> o;
    // A null set means the database handed over by the launcher. A ledger opened from another
    // ledger passes that ledger's own database and so stays on the same set.
    o.create = [set, temp = &temp](Db& db) { return new frmSubLdg(set ? *set : db, *temp); };
    o.accepted = CountAndBuild;
    return o;
}

}  // namespace

// Returns the opener that was installed before, so that a caller can put it back later.
SubLedgerVoucherOpener InstallSubLedgerVoucherOpener(SubLedgerVoucherOpener opener) {
    SubLedgerVoucherOpener previous = std::move(VoucherOpener());
    VoucherOpener() = std::move(opener);
    return previous;
}

SubLedgerPrintHooks InstallSubLedgerPrintHooks(SubLedgerPrintHooks hooks) {
    SubLedgerPrintHooks previous = std::move(Hooks());
    Hooks() = std::move(hooks);
    return previous;
}

// Nothing opens without the scratch database. The limit is checked inside create, before the
// filter is unloaded, so a refused window leaves the dialog of the open ledgers untouched.
void OpenSubLedger() {
    if (!db::TempDb())
        return;
    BookLaunch launch;
    launch.object = 4;
    launch.functionId = QString::fromLatin1(kSubLedgerFunctionId);
    launch.single = false;  // several ledgers may be open
    BookOpening<frmSubLdg> o;
    o.create = [](Db& db) -> frmSubLdg* {
        if (!SubLedgerWindowAvailable())
            return nullptr;  // logged 4 by the runner
        // A new ledger starts from the dialog's defaults.
        if (OpenSubLedgerCount > 0)
            SubLedgerLauncher::unloadFilter();
        return new frmSubLdg(db, *db::TempDb());
    };
    o.cancelled = [] {
        // While other ledgers are open the dialog stays loaded, since they fetch it whenever they
        // need it.
        if (OpenSubLedgerCount <= 0)
            SubLedgerLauncher::unloadFilter();
    };
    o.accepted = [](frmSubLdg& w) {
        SettleAfterDialog();
        CountAndBuild(w);
    };
    SubLedgerLauncher::open(launch, o);
}

// Returns null when there is no scratch database or the right is refused, so callers must test the
// result. Both checks come before the dialog is unloaded, so a refusal changes nothing for ledgers
// already open.
frmSubLdg* OpenSubLedgerWithPreset(const SubLedgerPreset& preset, bool showDialog) {
    Db* temp = db::TempDb();
    if (!temp)
        return nullptr;
    // Every road into a detail ledger asks the right the menu asks.
    if (!AskBookRight(4))
        return nullptr;
    // A ledger opened from another book starts from the dialog's defaults:
    // the condition rows and display options of a ledger already open stay
    // with that ledger.
    SubLedgerLauncher::unloadFilter();
    return SubLedgerLauncher::openWithPreset([&preset](dlgSLFilter& d) { d.preset(preset); }, showDialog,
                                             PresetOpening(nullptr, *temp));
}

void RegisterBooksCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWSubLdg"), u("明细账"),
                                      [] { OpenSubLedger(); }});
}

// ---------------------------------------------------------------------------

frmSubLdg::frmSubLdg(Db& db, Db& temp, QWidget* parent)
    : BookWindow(db, SubLedgerSetup(), parent), m_temp(temp) {
    setWindowTitle(u("明细账"));
    lblAcctName = new QLabel(this);
    lblAcctName->setObjectName(QStringLiteral("lblAcctName"));
    topRow()->insertWidget(0, lblAcctName);

    btnVchNav = addVoucherNavButton([this](const QString& step) { return navigate(step); });
    addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), setup().exportCaption);
    addContentTool(QLatin1String(kFileBand), QStringLiteral("ExportCur"), setup().exportCurCaption);
    addSeparator(QLatin1String(kViewBand));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("OppAcSubLdg"), u("对方科目明细账(&U)"));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("Voucher"), u("记账凭证(&V)"));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&R)"));
    // The export comes with its own module: until it is installed its
    // items are not shown.
    for (const char* t : {"Export", "ExportCur"})
        m_bar->setVisible(QLatin1String(kFileBand), QLatin1String(t), bool(Hooks().exportLedger));

    ldg->setRowRequest([this](int row, QString& text, QColor& back) {
        // The ordinary row colour is set first, and SubLedgerRowText() replaces it on opening and
        // total lines.
        back = RowColor(row);
        // The option is read when the first body row is requested, so it is applied to the column
        // count of the layout then in use.
        if (row == ldg->fixedRows() + 1 && db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toBool())
            for (int c = 11; c <= ldg->cols(); ++c)
                ldg->setColMaskOverflow(c, true);
        text = SubLedgerRowText(row, false, &back);
    });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = SubLedgerRowText(row, true, &back); });
    ldgPrint->setPageStart([this](int page, int firstRow) { printPageStart(page, firstRow); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { selectionChanged(); });
    // A row opens its voucher, with Ctrl the opposite account's ledger.
    onRowDrill([this] { Bar_Click(QStringLiteral("Voucher")); }, [this] { Bar_Click(QStringLiteral("OppAcSubLdg")); });

    // Scratch rows are written and read under this key, which lets several ledger windows share
    // the same tables.
    m_key = db::NewScratchKey(QStringLiteral("SubLdg"), m_temp);
    (void)EnsureSubLedgerTables(m_temp);
    // bodyRowText() leaves the rate cell empty on lines in this currency.
    m_baseCy = db::GetPrefOfDatabase(db, 19).toText();
    for (LedgerGrid* g : {ldg, ldgPrint})
        for (int line = 1; line <= 4; ++line)
            g->setTextLineText(line, QStringLiteral("A"));
    ldg->setLedgerName(u("明细账"));
    ldgPrint->setLedgerName(u("明细账"));
    // Gives m_run, the column formats and the headings their first values, so the grids can answer
    // row requests before the first build.
    takeFilter();
}

// Covers a window destroyed without a close event; after closeEvent() the m_unloaded flag turns
// this call into nothing.
frmSubLdg::~frmSubLdg() {
    unload();
}

void frmSubLdg::setCounted(bool on) {
    m_counted = on;
    if (on)
        LoadRowFilter(filterDialog().filter());
}

// m_snapshot is the window's lasting copy and m_run the working one, restored from it before each
// run. Each currency mode has its own layout id, so widths are stored separately for each. The
// formats come last because they read the currency mode and count from m_run.
void frmSubLdg::takeFilter() {
    m_snapshot = filterDialog().filter();
    m_run = m_snapshot;
    switch (m_run.currencyMode) {
    case CurrencyMode::Base: m_layoutId = QStringLiteral("SLBaseCy9"); break;
    case CurrencyMode::Foreign: m_layoutId = QStringLiteral("SLForCy9"); break;
    case CurrencyMode::All: m_layoutId = QStringLiteral("SLAllCy9"); break;
    case CurrencyMode::AllInColumns: m_layoutId = QStringLiteral("SLAllCyMC9"); break;
    }
    SetSubLedgerColumnFormats(*ldg);
    SetSubLedgerColumnFormats(*ldgPrint);
}

dlgSLFilter& frmSubLdg::filterDialog() {
    // Never kept: a new ledger opened beside this one unloads the dialog and
    // every window then uses the one made afresh.
    return SubLedgerLauncher::filter();
}

dlgSLFilter* frmSubLdg::makeFilterDialog() {
    return new dlgSLFilter(nullptr);
}

// --- columns ----------------------------------------------------------------

QString frmSubLdg::headingRow(int row) const {
    // Cells are separated by '|' in column order. The three leading bars leave columns 1 to 3,
    // which are hidden, without a caption, so the date falls in column 4.
    const bool columns = m_run.currencyMode == CurrencyMode::AllInColumns;
    const QString first = u("|||日期$|凭证字号$|摘要$|结算方式$|结算号$|结算日期$|对方科目$|业务编号$|");
    if (columns) {
        const int n = m_run.currencyCount();
        QStringList names;
        for (const QString& code : m_run.currencies)
            names << const_cast<frmSubLdg*>(this)->currencyName(code);
        return CurrencyColumnsHeading(row, n, first, names);
    }
    if (m_run.currencyMode == CurrencyMode::Foreign) {
        if (row == 1)
            return first + u("币别$|汇率$|原币金额$|借方金额+||贷方金额+||余额+|+||");
        return u("||||||||||||||原币|本位币|原币|本位币||原币|本位币|");
    }
    return u("|||日期|凭证字号|摘要|结算方式|结算号|结算日期|对方科目|业务编号|币别|汇率|原币金额|借方金额+||贷方金额+||余额+|+||");
}

void frmSubLdg::SetSubLedgerColumnFormats(LedgerGrid& grid) {
    // In the multi-column layout debits start at 12, credits at 12 + n, the direction stands at 12
    // + 2n and balances start at 13 + 2n. With 3 currencies that is 12-14, 15-17, 18 and 19-21.
    // bodyRowText() must write its cells in the same order.
    const bool columns = m_run.currencyMode == CurrencyMode::AllInColumns;
    const int n = m_run.currencyCount();
    m_baseFormat = common::BaseAmountFormat(db::VchNeedDecimalOf(db()));
    grid.setCols(columns ? 12 + 3 * n : kCols);
    // A column number changes its role between modes, so what the previous mode set is cleared
    // first.
    for (int c = 1; c <= grid.cols(); ++c) {
        grid.setColFormat(c, QString());
        grid.setColAlignment(c, 0);
        grid.setColNoPageSum(c, false);
    }
    grid.setColFormat(4, QStringLiteral("@"));
    const QString amount = QString::fromLatin1(common::kAmountFormat);
    if (!columns) {
        grid.setColAlignment(12, 2);
        grid.setColAlignment(13, 1);
        grid.setColFormat(13, QString::fromLatin1(kRateFormat));
        for (int c : {14, 15, 17, 20}) {
            grid.setColAlignment(c, 1);
            grid.setColFormat(c, amount);
        }
        for (int c : {16, 18, 21}) {
            grid.setColAlignment(c, 1);
            grid.setColFormat(c, m_baseFormat);
        }
        grid.setColAlignment(19, 2);
        // Rates and balances are no page sums.
        for (int c : {13, 19, 20, 21})
            grid.setColNoPageSum(c, true);
    } else {
        // Groups 0, 1 and 2 are debits, credits and balances; the last column of each takes the
        // base currency format, and balances are kept out of the page sums.
        for (int g = 0; g < 3; ++g) {
            const int first = g == 2 ? 13 + 2 * n : 12 + g * n;
            for (int i = 0; i < n; ++i) {
                const int c = first + i;
                grid.setColAlignment(c, 1);
                grid.setColFormat(c, i == n - 1 ? m_baseFormat : amount);
                grid.setColNoPageSum(c, g == 2);
            }
        }
        grid.setColAlignment(12 + 2 * n, 2);
    }
    grid.setColNoPageSum(6, true);
    // Foreign and multi-column ledgers need a second heading row for the split under the amounts;
    // the other modes use one.
    const int fixed = (m_run.currencyMode == CurrencyMode::Foreign || columns) ? 2 : 1;
    // Drops the body rows together with the old heading; FilterSubLedgerRows() gives the grid its
    // length again.
    grid.setRows(fixed);
    grid.setFixedRows(fixed);
    grid.unmergeAll();
    // SubLedgerRowText() answers heading row r with entry r - 1, so this list needs one text for
    // each fixed row.
    m_heading = QStringList{common::FillTwoRowHeader(grid, 1, headingRow(1))};
    if (fixed == 2)
        m_heading << headingRow(2);
}

void frmSubLdg::SetDefaultColumnWidths(LedgerGrid& grid) {
    // Hides all columns first and then shows those of the currency mode. Columns 7 to 11 get their
    // widths but stay hidden, because applyColumnRule() decides on them once the account is known.
    const double u = LedgerWidthUnit(grid);
    grid.setFrozenCols(6);
    for (int c = 1; c <= grid.cols(); ++c)
        grid.setColHidden(c, true);
    const double widths[kCols] = {0, 0, 0, 9, 7.5, 20, 8, 8, 12, 24, 10, 7, 7, 14, 14, 14, 14, 14, 2.5, 14, 14};
    if (m_run.currencyMode == CurrencyMode::AllInColumns) {
        for (int c = 4; c <= 11; ++c)
            grid.setColWidth(c, int(widths[c - 1] * u));
        for (int c = 4; c <= 6; ++c)
            grid.setColHidden(c, false);
        // The loop runs through 12 + 3n, the last balance column; the narrow one at 12 + 2n holds
        // the direction.
        const int n = m_run.currencyCount();
        for (int c = 12; c <= 12 + 3 * n; ++c) {
            grid.setColWidth(c, int((c == 12 + 2 * n ? 2.5 : 14) * u));
            grid.setColHidden(c, false);
        }
        return;
    }
    for (int c = 1; c <= kCols; ++c)
        grid.setColWidth(c, int(widths[c - 1] * u));
    // Columns 16, 18 and 21 carry base currency amounts and appear in each of these modes; 15, 17
    // and 20 carry foreign amounts and appear only for a single foreign currency.
    std::vector<int> shown;
    switch (m_run.currencyMode) {
    case CurrencyMode::Base: shown = {4, 5, 6, 16, 18, 19, 21}; break;
    case CurrencyMode::Foreign: shown = {4, 5, 6, 13, 15, 16, 17, 18, 19, 20, 21}; break;
    default: shown = {4, 5, 6, 12, 13, 14, 16, 18, 19, 21}; break;
    }
    for (int c : shown)
        grid.setColHidden(c, false);
}

void frmSubLdg::applyColumnRule(LedgerGrid& grid, int kind) {
    // Kinds 4 to 6 repeat kinds 1 to 3 with column 11 added. Kind 1 shows only column 10 of this
    // group, kind 2 shows 7 to 10 and kind 3 none; kind 5 becomes base 2 and, being above 3, shows
    // all five.
    for (int c = kFirstAccountCol; c <= kLastAccountCol; ++c)
        grid.setColHidden(c, false);
    const int base = kind > 3 ? kind - 3 : kind;
    if (base == 1)
        for (int c : {7, 8, 9})
            grid.setColHidden(c, true);
    else if (base == 3)
        for (int c : {7, 8, 9, 10})
            grid.setColHidden(c, true);
    if (kind <= 3)
        grid.setColHidden(11, true);
}

QString frmSubLdg::pageTitle(const QString& account) {
    // The title names the top-level account: with a first code length of 4, account 100201 is
    // titled by the name of 1002. A length not set in the session counts as 4.
    const int len1 = common::CurrentSession.codeLengths[0] > 0 ? common::CurrentSession.codeLengths[0] : 4;
    const QString first = account.left(len1);
    QString name = db::AccountFullName(db(), first, 0, QStringLiteral("*"), false, false);
    const bool journal = db::GetPrefOfDatabase(db(), 64).toBool();
    const QString cash = db::GetPrefOfDatabase(db(), 20).toText();
    // With the preference on, accounts under the cash account and bank accounts are titled as
    // journals, and all others as detail ledgers.
    const bool cashLike = db::IsUnderAccount(account, cash) || voucher::IsBankAccount(db(), account);
    name += journal && cashLike ? u("日记账") : u("明细账");
    db::AccountSetCalendar calendar(db());
    name += common::UnclosedSuffix(calendar, m_run.startPeriod);
    // Condition rows leave out vouchers, so the title marks such a ledger as unofficial.
    if (!m_run.condition.isEmpty())
        name += u("（非正式）");
    return name;
}

void frmSubLdg::ApplyAccountLayout(LedgerGrid& grid, const QString& account, int kind) {
    const int accountKind = LedgerAccountKind(db(), account);
    // The kind argument is 2 for the screen grid and 1 for the print grid, and is not the account
    // kind fetched above. The screen loads its layout once and keeps it while paging within one
    // account kind; the print grid loads it on each call.
    const bool screen = kind == 2;
    if (screen) {
        // Widths set by the user are saved under the old account kind before the layout is loaded
        // again. An m_accountKind of 0 means that no page has been laid out yet, so there is
        // nothing to save.
        if (m_accountKind != 0 && m_accountKind != accountKind) {
            SaveSubLedgerLayout(grid);
            m_layoutApplied = false;
        }
        m_accountKind = accountKind;
    }
    if (!screen || !m_layoutApplied) {
        if (!common::LoadLedgerLayout(db(), m_layoutId, pageSettings(), grid)) {
            SetDefaultColumnWidths(grid);
            const double u = LedgerWidthUnit(grid);
            const double widths[] = {8, 8, 12, 24, 10};
            for (int c = kFirstAccountCol; c <= kLastAccountCol; ++c)
                grid.setColWidth(c, int(widths[c - kFirstAccountCol] * u));
        }
        if (screen)
            m_layoutApplied = true;
    }
    // Runs after the load because the stored layout may carry hidden flags that belong to another
    // kind of account.
    applyColumnRule(grid, accountKind);
    grid.setTextLineText(1, pageTitle(account));
}

void frmSubLdg::SaveSubLedgerLayout(LedgerGrid& grid) {
    // Columns 7 to 11 follow the account: while hidden, their stored rows
    // (the widths of the kind that showed them) stay as they are.
    common::SaveLedgerPage(db(), m_layoutId, pageSettings(), grid);
    WriteTransaction tx(db());
    for (int c = 1; c <= grid.cols(); ++c) {
        if (c >= kFirstAccountCol && c <= kLastAccountCol && grid.colHidden(c))
            continue;
        // The row is inserted only if missing and then updated, so new and known columns take the
        // same path. FCol counts from 0 and grid columns from 1: column 7 is stored as 6.
        auto r = db().exec(QStringLiteral("INSERT INTO GLLdgCol (FLdgID, FCol) SELECT ?, ? WHERE NOT EXISTS "
                                          "(SELECT 1 FROM GLLdgCol WHERE FLdgID = ? AND FCol = ?)"),
                           {m_layoutId, c - 1, m_layoutId, c - 1});
        // The update runs only after a successful insert, and the test below catches a failure of
        // either.
        if (r)
            r = db().exec(QStringLiteral("UPDATE GLLdgCol SET FColWidth = ?, FColHidden = ? WHERE FLdgID = ? AND FCol = ?"),
                          {grid.colWidth(c), grid.colHidden(c), m_layoutId, c - 1});
        if (!r)
            return;  // rolled back; the layout is only a convenience
    }
    (void)tx.commit();
}

void frmSubLdg::saveLayoutIfApplied() {
    // Until a layout has been applied the grid does not hold this ledger's widths, and saving
    // would overwrite the stored ones.
    if (m_layoutApplied)
        SaveSubLedgerLayout(*ldg);
}

void frmSubLdg::saveLayout() {
    SaveSubLedgerLayout(*ldg);
}

void frmSubLdg::resetColumnWidths() {
    SetDefaultColumnWidths(*ldg);
    const double u = LedgerWidthUnit(*ldg);
    const double widths[] = {8, 8, 9, 24, 10};
    // SaveSubLedgerLayout() skips columns of this group that are hidden, so all five are shown for
    // the save and the account's rule hides them again afterwards. Without this the old widths of
    // the hidden ones would stay stored.
    for (int c = kFirstAccountCol; c <= kLastAccountCol; ++c) {
        ldg->setColWidth(c, int(widths[c - kFirstAccountCol] * u));
        ldg->setColHidden(c, false);
    }
    SaveSubLedgerLayout(*ldg);
    applyColumnRule(*ldg, m_accountKind);
    ldg->refresh();
}

// --- refresh and page display ------------------------------------------------

void frmSubLdg::RefreshSubLedger(int pageMode) {
    // pageMode 0 generates the first page and -1 generates them all.
    const int n = m_run.currencyCount();
    // 81 currencies make 255 columns and still pass; 82 make 258 and are refused. The return comes
    // before anything is changed, so the page on screen stays.
    if (m_run.currencyMode == CurrencyMode::AllInColumns && 12 + 3 * n > 255) {
        common::ShowInfo(common::WrapText(u("币种太多，没有足够的栏目输出。请删除不必要的外币后，再输出此明细账。"), 34));
        return;
    }
    m_pageMode = pageMode;
    // The window's own choices: the dialog is shared and may hold another
    // ledger's condition rows and options by now, or a cancelled run's.
    m_run = m_snapshot;
    if (dlgSubLdg* rows = RowFilter())
        rows->setLedgerFilter(m_run);
    ldg->setForwardLines(m_run.forwardLines);
    ldgPrint->setForwardLines(m_run.forwardLines);
    // Columns 7 to 11 start hidden in both grids, whichever way the widths were found, until the
    // account of a page is known.
    for (LedgerGrid* g : {ldg, ldgPrint}) {
        if (common::LoadLedgerLayout(db(), m_layoutId, pageSettings(), *g)) {
            for (int c = kFirstAccountCol; c <= kLastAccountCol; ++c)
                g->setColHidden(c, true);
        } else {
            SetDefaultColumnWidths(*g);
        }
    }
    // A copy, not a reference, because the list it comes from is replaced just below.
    const LedgerPage keep = m_pageIndex >= 0 && m_pageIndex < int(m_pages.size()) ? m_pages[std::size_t(m_pageIndex)]
                                                                                   : LedgerPage{};
    // The cached statement reads the table that the generator is about to rewrite, so it is
    // dropped first.
    m_lineQuery.reset();
    // A failed build is reported and then treated like an empty list, which clears the grid.
    auto pages = BuildSubLedgerPageList(db(), m_run, PageScope::all(m_run));
    m_pages = pages ? std::move(*pages) : std::vector<LedgerPage>{};
    if (!pages)
        common::ReportError(u("生成明细账时发生错误。"));
    m_pageIndex = m_pages.empty() ? -1 : 0;
    m_multi = {};
    m_summaryIndex.clear();
    // The window's scratch lines are deleted too; otherwise preparePrintGrid(), which counts by
    // key, would still find those of the previous run.
    if (m_pages.empty()) {
        (void)DeleteSubLedgerRows(m_temp, m_key);
        m_navStart = -1;
        m_navLength = 0;
        FilterSubLedgerRows();
        return;
    }
    // If the former page is no longer in the new list, index 0 stands.
    if (pageMode == -1) {
        // Every page for print and export; the page on screen stays.
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i] == keep)
                m_pageIndex = int(i);
    }
    SubLedgerGenerator generator(db(), m_temp, m_key);
    // Outside mode -1 the scratch tables hold only the lines of the first page, which is also the
    // page shown.
    const PageScope scope = pageMode == -1 ? PageScope::all(m_run) : ScopeOfPage(m_run, m_pages.front());
    if (auto run = generator.run(m_run, scope))
        m_multi = std::move(run->multiColumn);
    // Maps the id of a summary line to its place in the per-currency totals, where bodyRowText()
    // looks it up.
    for (std::size_t i = 0; i < m_multi.summaryRowIds.size(); ++i)
        m_summaryIndex.insert(m_multi.summaryRowIds[i], int(i));
    FilterSubLedgerRows();
}

// Finds the page's span in the scratch lines, its first line id and its length. Both are reset
// first, so on failure a start of -1 tells the row and selection methods that there is nothing to
// show.
bool frmSubLdg::readNav() {
    m_navStart = -1;
    m_navLength = 0;
    if (m_pageIndex < 0 || m_pageIndex >= int(m_pages.size()))
        return false;
    const LedgerPage& p = m_pages[std::size_t(m_pageIndex)];
    auto q = m_temp.prepare(QStringLiteral("SELECT FStart, FLen FROM GLSLNav WHERE FUID = ? AND FAcctID = ? AND "
                                           "FClsID = ? AND FObjID = ?"));
    if (!q)
        return false;
    q->bindAll({m_key, p.acctId, p.clsId, p.objId});
    if (!q->next().valueOr(false))
        return false;
    m_navStart = std::int32_t(q->getInt(0));
    m_navLength = std::int32_t(q->getInt(1));
    return true;
}

QString frmSubLdg::accountLabel() const {
    if (m_pageIndex < 0 || m_pageIndex >= int(m_pages.size()))
        return QString();
    const LedgerPage& p = m_pages[std::size_t(m_pageIndex)];
    Db& d = const_cast<frmSubLdg*>(this)->db();
    // With items the label reads like "(1122-C01)" followed by the full name; an object of "*"
    // means no particular item, and the code then stands alone.
    if (m_run.detail && m_run.includeItems) {
        QString head = QStringLiteral("(") + p.acctId;
        if (p.objId != QLatin1String("*"))
            head += QLatin1Char('-') + p.objId;
        return head + QStringLiteral(")") + db::AccountFullName(d, p.acctId, p.clsId, p.objId, true, false);
    }
    if (m_run.detail)
        return QStringLiteral("(") + p.acctId + QStringLiteral(")") +
               db::AccountFullName(d, p.acctId, p.clsId, p.objId, false, false);
    // A non-detail account has no item of its own, so class 0 and "*" are passed instead of the
    // page's values.
    return QStringLiteral("(") + p.acctId + QStringLiteral(")") +
           db::AccountFullName(d, p.acctId, 0, QStringLiteral("*"), false, false);
}

void frmSubLdg::setLabels() {
    // Named as every book names a period ("2026年1月至3月").
    db::AccountSetCalendar calendar(db());
    lblPeriod->setText(u("会计期间：") +
                       common::PeriodRangeCaption(calendar, 0, m_run.startPeriod, m_run.endPeriod, true));
    QString cy;
    switch (m_run.currencyMode) {
    case CurrencyMode::All: cy = u("(所有币别)"); break;
    case CurrencyMode::AllInColumns: cy = u("(所有币别多栏式)"); break;
    default: cy = currencyName(m_run.currency); break;
    }
    lblCy->setText(u("币别：") + cy);
}

void frmSubLdg::FilterSubLedgerRows() {
    // Must come first, because the heading lines below take their texts from lblPeriod and lblCy.
    setLabels();
    m_lineQuery.reset();
    const bool havePage = m_pageIndex >= 0 && m_pageIndex < int(m_pages.size());
    // Without a page the grid shrinks to its heading rows, and the tools are updated so that the
    // page moves switch off.
    if (!havePage) {
        lblAcctName->clear();
        for (int c = kFirstAccountCol; c <= kLastAccountCol; ++c)
            ldg->setColHidden(c, true);
        m_navStart = -1;
        m_navLength = 0;
        ldg->setRows(ldg->fixedRows());
        ldg->reloadRows();
        ldg->refresh();
        updateTools();
        return;
    }
    const LedgerPage& p = m_pages[std::size_t(m_pageIndex)];
    if (dlgSubLdg* rows = RowFilter())
        rows->setPage(p.acctId, p.clsId, p.objId);
    const QString label = accountLabel();
    lblAcctName->setText(label);
    setWindowTitle(u("明细账 : ") + label);
    ApplyAccountLayout(*ldg, p.acctId, 2);
    QString line4 = u("明细科目：") + QStringLiteral("(") + p.acctId;
    if (m_run.detail && m_run.includeItems && p.objId != QLatin1String("*"))
        line4 += QLatin1Char('-') + p.objId;
    line4 += QStringLiteral(")") +
             db::AccountFullName(db(), p.acctId, m_run.detail ? p.clsId : 0, m_run.detail ? p.objId : u("*"), false,
                                 false);
    ldg->setTextLineText(4, line4 + QLatin1Char('|') + lblCy->text());
    ldg->setTextLineText(3, u("单位名称：") + db::GetPrefOfDatabase(db(), 2).toText() + QLatin1Char('|') +
                                lblPeriod->text() + QLatin1Char('|'));
    readNav();
    const int fixed = ldg->fixedRows();
    ldg->setRows(fixed);
    ldg->setFixedRows(0);
    ldg->setFixedRows(fixed);
    // One row for each line of the page: 2 heading rows and a length of 30 make 32 rows. The texts
    // are not loaded here but fetched through the row request.
    ldg->setRows(fixed + qMax(0, m_navLength));
    ldg->setCurrentRow(fixed + 1);
    ldg->setRow(fixed + 1);
    ldg->setCol(3);
    common::GroupRowLines(*ldg, 0, 0, SubLedgerRowDistance);
    ldg->reloadRows();
    ldg->refresh();
    selectionChanged();
}

// --- row texts ---------------------------------------------------------------

SubLedgerLine frmSubLdg::lineByRid(std::int32_t rid) {
    // One prepared statement serves all rows and is kept in m_lineQuery. If the line cannot be
    // read, the default line is returned, and callers treat a negative rid as no line.
    SubLedgerLine l;
    if (!m_lineQuery) {
        auto q = m_temp.prepare(QStringLiteral(
            "SELECT FRID, FAcctID, FClsID, FObjID, FPeriod, fDate, FGroup, FNum, FTransID, FExp, FSideAc, FDebit, "
            "FCredit, FDebitFor, FCreditFor, FDC, FBal, FBalFor, FCyID, FFcyAmt, FExchRate, FSettCode, FSettNo, "
            "FSettleDate FROM GLSubLdg WHERE FUID = ? AND FRID = ?"));
        if (!q)
            return l;
        m_lineQuery = std::make_unique<Query>(std::move(*q));
    }
    Query& q = *m_lineQuery;
    // Reset before binding again, and once more on each way out, so that no read stays open on the
    // scratch table between rows.
    q.reset();
    q.bindAll({m_key, rid});
    if (!q.next().valueOr(false)) {
        q.reset();
        return l;
    }
    // The numbers are positions in the SELECT list above, counted from 0, so a change to one means
    // a change to the other.
    l.rid = std::int32_t(q.getInt(0));
    l.acct = q.getText(1);
    l.cls = std::int32_t(q.getInt(2));
    l.obj = q.getText(3);
    l.period = q.value(4);
    l.date = q.getDate(5);
    l.group = q.getText(6);
    l.num = q.value(7);
    l.transId = q.getText(8);
    l.exp = q.getText(9);
    l.sideAc = q.isNull(10) ? QString() : q.getText(10);
    l.debit = q.value(11);
    l.credit = q.value(12);
    l.debitFor = q.value(13);
    l.creditFor = q.value(14);
    l.dc = q.getText(15);
    l.bal = q.value(16);
    l.balFor = q.value(17);
    l.cyId = q.isNull(18) ? QString() : q.getText(18);
    l.fcyAmt = q.value(19);
    l.rate = q.value(20);
    ReadColumns(q, 21, l.settCode, l.settNo, l.settDate);
    q.reset();
    return l;
}

SubLedgerLine frmSubLdg::lineOfRow(int row) {
    const int fixed = ldg->fixedRows();
    if (m_navStart < 0 || row <= fixed || row > fixed + m_navLength)
        return {};
    return lineByRid(m_navStart + row - fixed - 1);
}

QString frmSubLdg::sideName(const QString& code) {
    if (code.isEmpty())
        return QString();
    // Each code is looked up once per window, since the grid asks for the same rows repeatedly.
    auto it = m_sideNames.constFind(code);
    if (it != m_sideNames.constEnd())
        return *it;
    const QString name = db::AccountFullName(db(), code, 0, QStringLiteral("*"), false, false);
    m_sideNames.insert(code, name);
    return name;
}

QString frmSubLdg::currencyName(const QString& code) {
    if (code.isEmpty())
        return QString();
    // The key is in upper case, so codes that differ only in case share one entry. An empty name
    // from a failed look-up is kept as well and not asked for again.
    auto it = m_cyNames.constFind(code.toUpper());
    if (it != m_cyNames.constEnd())
        return *it;
    QString name;
    if (auto q = db().prepare(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"))) {
        q->bind(1, code);
        if (q->next().valueOr(false))
            name = q->getText(0);
    }
    m_cyNames.insert(code.toUpper(), name);
    return name;
}

QString frmSubLdg::SubLedgerRowText(int row, bool print, QColor* back) {
    LedgerGrid& grid = print ? *ldgPrint : *ldg;
    const int fixed = grid.fixedRows();
    if (row <= fixed)
        return m_heading.value(row - 1);
    SubLedgerLine l;
    if (print) {
        l = lineByRid(row - fixed - 1);
    } else {
        if (m_navStart < 0)
            return QString();
        l = lineOfRow(row);
    }
    if (l.rid < 0)
        return QString();
    return bodyRowText(l, print, back);
}

QString frmSubLdg::bodyRowText(const SubLedgerLine& l, bool print, QColor* back) {
    const bool marker = IsMarkerText(l.exp);
    if (marker && back)
        *back = kMarkerBack;
    // With balances on each row switched off, opening and total lines still show theirs.
    const bool showBalance = m_run.showBalanceOnEveryRow || marker;
    QString t;
    t.reserve(200);
    auto cell = [&t](const QString& s) {
        t += s;
        t += kNul;
    };
    // The first three cells fill the hidden columns 1 to 3 with period, group and number.
    // selectedHasVoucher() and OpenVoucherOfRow() read them back, so their order must not change.
    cell(l.period.isMissing() ? QString() : QString::number(l.period.toInt()));
    cell(l.group);
    cell(l.num.isMissing() ? QString() : QString::number(l.num.toInt()));
    cell(DateCell(l.date));
    // Group 记 and number 12 give "记-12", and a blank group gives "12". A line without a number is
    // no voucher line and gets an empty cell.
    if (l.num.isMissing())
        cell(QString());
    else
        cell(l.group.trimmed().isEmpty() ? QString::number(l.num.toInt())
                                         : l.group + QLatin1Char('-') + QString::number(l.num.toInt()));
    cell(l.exp);
    cell(l.settCode);
    cell(l.settNo);
    cell(DateCell(l.settDate));
    const bool columns = m_run.currencyMode == CurrencyMode::AllInColumns;
    // In the multi-column layout "*" marks a summary line and is no account code, so it is not
    // looked up.
    cell(columns && l.sideAc == QLatin1String("*") ? QString() : sideName(l.sideAc));
    cell(l.transId);
    if (!columns) {
        cell(currencyName(l.cyId));
        // The rate is left out for the base currency, for a line without currency and when none is
        // stored. Fifteen significant digits are what a double holds reliably for a decimal
        // number.
        cell(l.cyId.isEmpty() || l.cyId.compare(m_baseCy, Qt::CaseInsensitive) == 0 || l.rate.isMissing()
                 ? QString()
                 : QString::number(l.rate.toDouble(), 'g', 15));
        cell(MoneyCell(l.fcyAmt));
        cell(MoneyCell(l.debitFor));
        cell(MoneyCell(l.debit));
        cell(MoneyCell(l.creditFor));
        cell(MoneyCell(l.credit));
        if (showBalance) {
            cell(l.dc);
            cell(MoneyCell(l.balFor));
            cell(MoneyCell(l.bal));
        } else {
            // Three empty cells stand in for direction and balances, so the row keeps its full
            // number of cells.
            cell(QString());
            cell(QString());
            cell(QString());
        }
        return t;
    }
    const int n = m_run.currencyCount();
    // A summary line has totals in several currencies, which one line of the table cannot hold, so
    // they come from m_multi. On screen the line must also belong to the page shown, or it is
    // written like an ordinary line.
    bool summary = l.sideAc == QLatin1String("*");
    if (summary && !print && m_pageIndex >= 0) {
        const LedgerPage& p = m_pages[std::size_t(m_pageIndex)];
        summary = l.acct.compare(p.acctId, Qt::CaseInsensitive) == 0 && l.cls == p.clsId &&
                  l.obj.compare(p.objId, Qt::CaseInsensitive) == 0;
    }
    const auto idx = m_summaryIndex.constFind(l.rid);
    if (summary && idx != m_summaryIndex.constEnd()) {
        for (const auto* group : {&m_multi.summaryDebitByCy, &m_multi.summaryCreditByCy}) {
            const std::vector<Money>& v = (*group)[std::size_t(*idx)];
            for (int c = 0; c < n; ++c)
                cell(c < int(v.size()) ? v[std::size_t(c)].toString(4) : QString());
        }
    } else {
        // The foreign amount goes under the line's own currency and the base amount into the last
        // column. With 3 currencies and the line's at position 1, the debit cells are empty,
        // foreign amount, base amount.
        const int at = l.cyId.isEmpty() ? -1 : m_run.currencyColumnIndex(l.cyId);
        for (const auto& [forAmt, baseAmt] : {std::pair{&l.debitFor, &l.debit}, std::pair{&l.creditFor, &l.credit}}) {
            for (int c = 0; c < n - 1; ++c)
                cell(c == at ? MoneyCell(*forAmt) : QString());
            cell(MoneyCell(*baseAmt));
        }
    }
    auto dcIt = m_acctDc.constFind(l.acct);
    if (dcIt == m_acctDc.constEnd()) {
        QString dc;
        // An account whose FDC is empty counts as a debit account. An account that is not found
        // leaves dc empty, which ends the row below.
        if (auto q = db().prepare(QStringLiteral("SELECT FDC FROM GLAcct WHERE FAcctID = ?"))) {
            q->bind(1, l.acct);
            if (q->next().valueOr(false))
                dc = q->getText(0).isEmpty() ? QStringLiteral("D") : q->getText(0);
        }
        dcIt = m_acctDc.insert(l.acct, dc);
    }
    if (dcIt->isEmpty())
        return t;  // the account is gone: the text ends here
    const bool debitSide = dcIt->compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
    // balanceByCy is indexed by line id; a line beyond its end gets empty balance cells.
    const std::vector<Money>* bal = l.rid >= 0 && std::size_t(l.rid) < m_multi.balanceByCy.size()
                                        ? &m_multi.balanceByCy[std::size_t(l.rid)]
                                        : nullptr;
    // Level means that each currency's raw amount lies between -49 and 49, so one currency at 50
    // is enough to show a side. A line without balances also counts as level.
    bool level = true;
    if (bal)
        for (const Money& m : *bal)
            if (m.raw() >= 50 || m.raw() <= -50)
                level = false;
    if (!showBalance) {
        // n + 1 empty cells: one for the direction and one for each currency.
        for (int c = 0; c <= n; ++c)
            cell(QString());
        return t;
    }
    cell(level ? u("平") : debitSide ? u("借") : u("贷"));
    for (int c = 0; c < n; ++c) {
        if (!bal || c >= int(bal->size())) {
            cell(QString());
            continue;
        }
        const Money m = (*bal)[std::size_t(c)];
        // Balances are held with debit as positive and turned round for a credit account, so -300
        // there shows as 300 under 贷. The side comes from the account, so a balance against it
        // shows as negative.
        cell((debitSide ? m : -m).toString(4));
    }
    return t;
}

// --- pages ---------------------------------------------------------------------

bool frmSubLdg::movePage(const QString& move) {
    const int to = PageMoveTarget(move, m_pageIndex, int(m_pages.size()));
    if (to < 0)
        return false;  // beyond either end: the page stays
    // The widths are saved while the old page is still laid out.
    saveLayoutIfApplied();
    m_pageIndex = to;
    m_lineQuery.reset();
    // The scratch tables are about to hold this page alone, so buildAllPages() must see that a
    // full run is needed again before printing.
    m_pageMode = 0;
    m_run = m_snapshot;
    SubLedgerGenerator generator(db(), m_temp, m_key);
    m_multi = {};
    m_summaryIndex.clear();
    // If the run fails, m_multi stays empty and the page is still displayed with whatever lines
    // readNav() finds.
    if (auto run = generator.run(m_run, ScopeOfPage(m_run, m_pages[std::size_t(to)])))
        m_multi = std::move(run->multiColumn);
    for (std::size_t i = 0; i < m_multi.summaryRowIds.size(); ++i)
        m_summaryIndex.insert(m_multi.summaryRowIds[i], int(i));
    FilterSubLedgerRows();
    return true;
}

void frmSubLdg::selectionChanged() {
    ldg->setRow(ldg->currentRow());
    ldg->setCol(3);
    updateTools();
}

bool frmSubLdg::selectedHasVoucher() const {
    const int row = ldg->currentRow();
    if (m_navStart < 0 || row <= ldg->fixedRows() || row > ldg->rows())
        return false;
    // Column 3 is the hidden voucher number, which is blank on lines that come from no voucher.
    return !ldg->cellText(row, 3).trimmed().isEmpty();
}

bool frmSubLdg::selectedHasSideAccount() {
    if (m_navStart < 0)
        return false;
    // The line is read again because the cell shows the name of the opposite account and not its
    // code. "*" is no single account and gives nothing to open.
    const SubLedgerLine l = lineOfRow(ldg->currentRow());
    return l.rid >= 0 && !l.sideAc.isEmpty() && l.sideAc != QLatin1String("*");
}

// --- drill-down ----------------------------------------------------------------

void OpenVoucherOfRow(Db& db, const LedgerGrid& grid, QPushButton* nav) {
    // Columns 1 to 3 are period, group and number as bodyRowText() writes them; the grid must have
    // a voucher row selected.
    const int row = grid.currentRow();
    OpenLedgerVoucher(db, grid.cellText(row, 1).toInt(), grid.cellText(row, 2), grid.cellText(row, 3).toInt(), nav);
}

void OpenLedgerVoucher(Db& db, int period, const QString& group, int number, QPushButton* nav) {
    // The refusal is checked before the shared VoucherToOpen is touched.
    if (const QString refused = voucher::ForbiddenVoucherText(db, period, group, number); !refused.isEmpty()) {
        common::ShowInfo(refused);
        return;
    }
    // The voucher window takes its target from this global, so the former value is kept and put
    // back once the call returns.
    const voucher::VoucherKey saved = voucher::VoucherToOpen;
    voucher::VoucherToOpen.FPeriod = period;
    voucher::VoucherToOpen.FGroup = group;
    voucher::VoucherToOpen.FNum = number;
    voucher::VoucherToOpen.mode = voucher::VoucherMode::View;
    // An installed opener takes the place of the standard voucher window.
    if (VoucherOpener())
        VoucherOpener()(nav);
    else
        voucher::ShowVoucher(nav);
    voucher::VoucherToOpen = saved;
}

void frmSubLdg::openVoucher() {
    if (!admin::HasAccess(0, 1, 2, true))
        return;
    if (!selectedHasVoucher())
        return;
    OpenVoucherOfRow(db(), *ldg, btnVchNav);
}

void frmSubLdg::openOppositeLedger() {
    if (!AskBookRight(4))
        return;
    if (!SubLedgerWindowAvailable())  // the limit message
        return;
    if (m_pageIndex < 0)
        return;
    const SubLedgerLine l = lineOfRow(ldg->currentRow());
    if (l.rid < 0 || l.sideAc.isEmpty() || l.sideAc == QLatin1String("*"))
        return;
    // Starts from this window's snapshot, so periods, currency and options carry over. The account
    // range shrinks to the one opposite account, and class and item range are emptied because they
    // belonged to the old account.
    SubLedgerFilter s = m_snapshot;
    s.acctFrom = s.acctTo = l.sideAc;
    s.detail = true;
    s.clsId = 0;
    s.objFrom.clear();
    s.objTo.clear();
    s.generalAcct.clear();
    // The new window gets this window's set and scratch database, with its own key to keep the
    // lines apart.
    SubLedgerLauncher::openWithPreset([&s](dlgSLFilter& d) { d.applySnapshot(s); }, true,
                                      PresetOpening(&db(), m_temp));
}

QString frmSubLdg::navigate(const QString& direction) {
    // With no lines to step through, the caller is told that the end is reached.
    if (ldg->rows() <= ldg->fixedRows() || m_navStart < 0)
        return QStringLiteral("EOF");
    const QString answer = StepToVoucherRow(db(), *ldg, direction);
    // Only "OK" means the selection moved, so only then are the grid position and tools brought up
    // to date.
    if (answer == QLatin1String("OK"))
        selectionChanged();
    return answer;
}

// --- commands ----------------------------------------------------------------

void frmSubLdg::refreshCommand() {
    // The save must come first: clearing m_layoutApplied makes the next page load the stored
    // layout, which would otherwise undo widths the user has just changed.
    saveLayoutIfApplied();
    m_layoutApplied = false;
    RefreshSubLedger(0);
}

void frmSubLdg::filterCommand() {
    // The dialog is shared and may show another ledger's choices, so this window's own are written
    // in before it opens.
    filterDialog().applySnapshot(m_snapshot);
    // Cancel leaves the tag as it was, so an "OK" from earlier would be taken for a confirmation
    // if it were not cleared here.
    filterDialog().setTag(QString());
    filterDialog().exec();
    if (filterDialog().tag() != QLatin1String("OK"))
        return;
    // Saved before takeFilter(), which may switch m_layoutId to another currency mode.
    SaveSubLedgerLayout(*ldg);
    // With 0, ApplyAccountLayout() skips its own save, which would write the old columns under the
    // new layout id.
    m_accountKind = 0;
    m_layoutApplied = false;
    takeFilter();
    RefreshSubLedger(0);
}

bool frmSubLdg::runContentCommand(const QString& tool) {
    if (IsPageMove(tool))
        return movePage(tool);
    if (tool == QLatin1String("Export") || tool == QLatin1String("ExportCur")) {
        if (!Hooks().exportLedger)
            return false;
        // The flag is true for Export and false for ExportCur.
        Hooks().exportLedger(*this, tool == QLatin1String("Export"));
        return true;
    }
    return RunCommandTable(tool, {
        {"Refresh", [this] { refreshCommand(); }},
        {"Filter", [this] { filterCommand(); }},
        {"Voucher", [this] { openVoucher(); }},
        {"OppAcSubLdg", [this] { openOppositeLedger(); }},
        {"ColWidth", [this] { resetColumnWidths(); }},
    });
}

bool frmSubLdg::contentToolEnabled(const QString& tool) const {
    // The line look-up behind OppAcSubLdg fills the cached statement and is therefore not const.
    auto* self = const_cast<frmSubLdg*>(this);
    if (tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth"))
        return true;
    if (IsPageMove(tool))
        return PageMoveEnabled(tool, m_pageIndex, int(m_pages.size()));
    if (tool == QLatin1String("Voucher"))
        return m_pageIndex >= 0 && admin::HasAccess(0, 1, 2, false) && selectedHasVoucher();
    if (tool == QLatin1String("OppAcSubLdg"))
        return m_pageIndex >= 0 && self->selectedHasSideAccount();
    if (tool == QLatin1String("Export") || tool == QLatin1String("ExportCur"))
        return bool(Hooks().exportLedger);
    return false;
}

// --- printing --------------------------------------------------------------------

void frmSubLdg::buildAllPages() {
    // A mode of -1 means the scratch tables already hold all pages, so printing again does not
    // generate them again.
    if (m_pageMode != -1)
        RefreshSubLedger(-1);
    preparePrintGrid();
}

void frmSubLdg::preparePrintGrid() {
    // The print grid lists every line of the run; each ledger page starts a
    // sheet of its own.
    m_printRows = 0;
    // The starts are line ids in ascending order, one for each page that the last run recorded.
    m_printPageStarts.clear();
    if (auto q = m_temp.prepare(QStringLiteral("SELECT FStart FROM GLSLNav WHERE FUID = ? ORDER BY FStart"))) {
        q->bind(1, m_key);
        while (q->next().valueOr(false))
            m_printPageStarts.push_back(std::int32_t(q->getInt(0)));
    }
    m_printRows = std::int32_t(
        m_temp.scalar(QStringLiteral("SELECT COUNT(*) FROM GLSubLdg WHERE FUID = ?"), {m_key}).valueOr(Value(0)).toInt());
    const int fixed = ldgPrint->fixedRows();
    ldgPrint->setRows(fixed + m_printRows);
    // Walks a copy of the break rows, because removing a break changes the set being read.
    for (int r : std::set<int>(ldgPrint->pageBreakRows()))
        ldgPrint->setRowPageBreak(r, false);
    for (std::int32_t start : m_printPageStarts)
        if (start > 0)
            ldgPrint->setRowPageBreak(fixed + 1 + start, true);
    // Company and period are the same on each page and are copied once; printPageStart() writes
    // the lines that depend on the account.
    ldgPrint->setTextLineText(3, ldg->textLineText(3));
    ldgPrint->reloadRows();
}

void frmSubLdg::printPageStart(int, int firstRow) {
    const int fixed = ldgPrint->fixedRows();
    // The sheet takes its title, columns and account line from the first line on it, since one
    // print run passes through many accounts.
    const SubLedgerLine l = lineByRid(firstRow - fixed - 1);
    if (l.rid < 0)
        return;
    ApplyAccountLayout(*ldgPrint, l.acct, 1);
    QString line4 = u("明细科目：") + QStringLiteral("(") + l.acct;
    if (m_run.detail && m_run.includeItems && l.obj != QLatin1String("*"))
        line4 += QLatin1Char('-') + l.obj;
    line4 += QStringLiteral(")") + db::AccountFullName(db(), l.acct, m_run.detail ? l.cls : 0,
                                                       m_run.detail ? l.obj : u("*"), false, false);
    ldgPrint->setTextLineText(4, line4 + QLatin1Char('|') + lblCy->text());
}

void frmSubLdg::beforePrint(LedgerGrid& source, bool allPages) {
    if (!allPages) {
        // The page on screen prints from the screen grid as it is.
        source.setForwardLines(m_run.forwardLines);
    }
    if (Hooks().preparePrint)
        Hooks().preparePrint(*this, source, allPages);
}

QString frmSubLdg::columnCaption(int col) {
    return SubLedgerColumnCaption(*ldg, col, currencyMode(), currencyCount());
}

QString frmSubLdg::noteDocumentType() const {
    return Hooks().noteType ? Hooks().noteType(*const_cast<frmSubLdg*>(this)) : QString();
}

bool frmSubLdg::printOnNote(int action, LedgerGrid& source) {
    // Without an installed hook the answer is false, so nothing was printed on a form.
    return Hooks().notePrint && Hooks().notePrint(*this, action, source);
}

// --- unload ------------------------------------------------------------------------

void frmSubLdg::closeEvent(QCloseEvent* event) {
    // Done here rather than left to the destructor, so that the count and the scratch lines are
    // given back as soon as the window closes.
    unload();
    BookWindow::closeEvent(event);
}

void frmSubLdg::unload() {
    // Reached from both closeEvent() and the destructor; the flag keeps the count from being
    // lowered twice.
    if (m_unloaded)
        return;
    m_unloaded = true;
    common::BeginWait();
    // The statement on the scratch table has to go before its lines are deleted.
    m_lineQuery.reset();
    // Another workstation cannot hold the scratch file (it is ours), but a
    // second program instance or a slow disk may.
    DeleteScratchLinesPatiently(m_temp, m_key);
    if (m_layoutApplied)
        SaveSubLedgerLayout(*ldg);
    // A window that was created but never accepted was not counted and must not lower the count.
    if (m_counted) {
        m_counted = false;
        --OpenSubLedgerCount;
        // The last ledger to close releases the shared dialog and the row filter; while others are
        // open both stay loaded.
        if (OpenSubLedgerCount <= 0) {
            OpenSubLedgerCount = 0;
            // The dialog goes later: this window may be inside its exec.
            SubLedgerLauncher::unloadFilterLater();
            UnloadRowFilter();
        }
    }
    m_multi = {};
    common::EndWait();
    common::SetStatusText(QString());
}

}  // namespace qb::books
