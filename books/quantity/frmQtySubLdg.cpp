/*
 * Shows, prints and exports a quantity-amount detail ledger by page, a page being one combination
 * of account, class and object. BuildQtySubLedger copies the dialog's filter into m_run, then
 * RebuildQtySubLedger has the generator write the lines to the scratch database under this
 * window's key and lists the pages in m_pages and the line ids, in page order, in m_allRids. The
 * screen grid draws the current page from m_rows in memory; the print grid and the export of all
 * pages fetch lines by id through readRow. Both paths use rowCells, so column numbers mean the
 * same throughout. unload deletes the scratch rows once, when the window goes.
 */
#include "books/quantity/frmQtySubLdg.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "books/balances/balance_books.h"
#include "books/balances/balance_note_print.h"
#include "books/balances/balance_window_helpers.h"
#include "books/quantity/dlgQSLFilter.h"
#include "books/shell/content_commands.h"
#include "books/shell/ledger_helpers.h"
#include "books/shell/page_moves.h"
#include "books/subledger/frmSubLdg.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/command_table.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "voucher/frmVoucher.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Columns count from 1. The first three carry period, voucher group and voucher number; the
// default widths hide them, but openVoucher still reads column 3. Moving or adding a column means
// changing the captions, both header texts, the widths, the rowCells order and the literal column
// numbers in the formats, export and note fields together.
constexpr int kColumns = 23;
// Rows 1 and 2 are the headings, so the line with index i sits on grid row i + 3: index 0 is row
// 3.
constexpr int kFixedRows = 2;

const char* const kCaptions[kColumns] = {
    "",         "",         "",       "日期",     "凭证字号", "摘要",     "业务编号", "币别",
    "汇率",     "收入数量", "收入单价(原币)", "收入单价", "收入金额(原币)", "收入金额", "发出数量", "发出单价(原币)",
    "发出单价", "发出金额(原币)", "发出金额", "借贷方向", "结存数量", "结存单价", "结存金额"};

// Texts a summary line carries.
const char* const kMarkers[] = {" 初 余 额", "合 计", "累 计", "结 转", "下 年"};

// The lines that state a balance whether or not every line shows one: the
// opening, the totals and the carry line, which carries the balance into
// the next year on paper as on the screen.
bool IsMarker(const QString& exp) {
    // The text is searched for anywhere in the explanation, so words around a marker do not
    // matter, but the spaces inside it do.
    for (const char* marker : kMarkers)
        if (exp.contains(u(marker)))
            return true;
    return false;
}

BookWindowSetup QtySubLedgerSetup() {
    BookWindowSetup s = LedgerBookSetup(QStringLiteral("frmQtySubLdg"), 5, 3027, 3050, u(kQtySubLedgerCaption));
    s.exportCaption = u("引出明细账");
    s.exportCurCaption = u("引出当前明细账");
    s.pageMoves = BookPageMoves(PageMoveKind::LedgerAccount);
    s.log.cancelFontsAsCancelled();
    return s;
}

constexpr auto number = &LedgerNumberText;

// Runs parallel to kMoveButtons: the button at an index performs the move at the same index, so
// both lists must keep one order.
const char* const kMoves[] = {"First", "Prev", "Next", "Last"};
const char* const kMoveButtons[] = {"btnMoveFirst", "btnMovePrev", "btnMoveNext", "btnMoveLast"};

// For an opening where the user has just left the dialog; an opening with a preset calls
// BuildQtySubLedger directly.
void BuildAndShow(frmQtySubLdg& w) {
    SettleAfterDialog();
    w.BuildQtySubLedger();
}

}  // namespace

// Takes the 1-based grid column, so 4 reads kCaptions[3], 日期. A number outside 1 to 23 gives an
// empty text, as do the three leading columns.
QString QtySubLedgerColumnCaption(int col) {
    if (col < 1 || col > kColumns)
        return QString();
    return u(kCaptions[col - 1]);
}

// The window keeps its lines in the scratch database and receives it by reference, so without one
// nothing is opened. A cancelled dialog is unloaded, as no window has taken it over.
void OpenQtySubLedger() {
    if (!db::TempDb())
        return;
    BookLaunch launch;
    launch.object = 5;
    launch.functionId = QStringLiteral("F003026");
    launch.windowName = QStringLiteral("frmQtySubLdg");
    BookOpening<frmQtySubLdg> o;
    o.create = [](Db& db) { return new frmQtySubLdg(db, *db::TempDb(), &QtySubLedgerLauncher::filter()); };
    o.accepted = [](frmQtySubLdg& w) { BuildAndShow(w); };
    o.cancelled = [] { QtySubLedgerLauncher::unloadFilter(); };
    QtySubLedgerLauncher::open(launch, o);
}

// Opens the ledger with settings handed in by the caller. A window already open is reused: its
// dialog takes the preset, the ledger is built again and the window comes forward. The result is
// null when there is no scratch database, so callers must check it.
frmQtySubLdg* OpenQtySubLedgerWithPreset(const QtySubLedgerPreset& preset) {
    if (!db::TempDb())
        return nullptr;
    if (frmQtySubLdg* open = QtySubLedgerLauncher::window()) {
        open->filterDialog().preset(preset);
        open->BuildQtySubLedger();
        BringBookWindowForward(open);
        return open;
    }
    BookOpening<frmQtySubLdg> o;
    o.create = [](Db& db) { return new frmQtySubLdg(db, *db::TempDb(), &QtySubLedgerLauncher::filter()); };
    o.accepted = [](frmQtySubLdg& w) { w.BuildQtySubLedger(); };
    // The preset is captured by reference, so this callback may only run before the function
    // returns; keeping it for later would leave a dangling reference.
    return QtySubLedgerLauncher::openWithPreset([&preset](dlgQSLFilter& d) { d.preset(preset); }, false, o);
}

void RegisterQtySubLedgerCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWQtySubLdg"),
                                      u(kQtySubLedgerCaption), [] { OpenQtySubLedger(); }});
}

// The order of steps matters: the scratch key must exist before any lines are generated, and m_run
// must be filled before the formats are set, since they read the decimals from it. The ledger
// itself is not built here; the grid stays at its two heading rows until the opener calls
// BuildQtySubLedger.
frmQtySubLdg::frmQtySubLdg(Db& db, Db& temp, dlgQSLFilter* filter, QWidget* parent)
    : BookWindow(db, QtySubLedgerSetup(), parent), m_temp(temp), m_filter(filter) {
    setWindowTitle(u(kQtySubLedgerCaption));
    // The window becomes the dialog's Qt parent and so deletes it with itself. The flags are
    // passed along because setParent with a parent alone resets them, and the dialog would turn
    // into an embedded child widget.
    m_filter->setParent(this, m_filter->windowFlags());
    btnVchNav = addVoucherNavButton([this](const QString& step) { return navigate(step); });
    addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), setup().exportCaption);
    addContentTool(QLatin1String(kFileBand), QStringLiteral("ExportCur"), setup().exportCurCaption);
    addSeparator(QLatin1String(kViewBand));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("Voucher"), u("记账凭证(&V)"));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));

    lblAcctLabel = new QLabel(u("明细科目："), this);
    lblAcctName = new QLabel(this);
    lblAcctName->setObjectName(QStringLiteral("lblAcctName"));
    lblUnit = new QLabel(u("单位："), this);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));
    topRow()->insertWidget(0, lblAcctLabel);
    topRow()->insertWidget(1, lblAcctName);
    topRow()->addWidget(lblUnit);
    lblCy->hide();

    for (std::size_t i = 0; i < std::size(kMoves); ++i) {
        QPushButton* b = hiddenButton(QLatin1String(kMoveButtons[i]));
        // Drops the click handlers already connected to this window; otherwise one click would run
        // the earlier handler as well as movePage.
        disconnect(b, &QPushButton::clicked, this, nullptr);
        // Captured by value below, because the handler runs long after this loop variable is gone.
        const QString move = QLatin1String(kMoves[i]);
        connect(b, &QPushButton::clicked, this, [this, move] { movePage(move); });
    }
    // The Refresh button regenerates without storing the layout first.
    QPushButton* refresh = hiddenButton(QStringLiteral("btnRefresh"));
    disconnect(refresh, &QPushButton::clicked, this, nullptr);
    connect(refresh, &QPushButton::clicked, this, [this] { RebuildQtySubLedger(); });

    // The grids ask for a row's text when they need it. The screen grid is answered from the
    // current page, the print grid from all lines of the run, so the same row number can mean
    // different lines in the two.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, false, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, true, &back); });
    ldgPrint->setPageStart([this](int, int firstRow) { printPageStart(firstRow); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { updateTools(); });
    onRowDrill([this] { Bar_Click(QStringLiteral("Voucher")); }, [this] { Bar_Click(QStringLiteral("Voucher")); });

    // Marks this window's rows in the scratch tables. The queries on those tables filter on it as
    // FUID, which keeps the rows of other windows out.
    m_key = db::NewScratchKey(QStringLiteral("QtySL"), m_temp);
    (void)EnsureQtySubLedgerTables(m_temp);
    m_baseCy = common::CurrentSession.baseCurrency;
    // Maps the currency code in upper case to its name and its rate operator; rowCells looks codes
    // up in upper case too, so the case stored in a line does not matter.
    if (auto q = db.prepare(QStringLiteral("SELECT FCyID, FCyName, FOper FROM GLCy"))) {
        while (q->next().valueOr(false))
            m_currencies.insert(q->getText(0).toUpper(), {q->getText(1), q->getText(2).trimmed()});
    }
    for (LedgerGrid* g : {ldg, ldgPrint}) {
        common::SetLedgerFooter(*g, 0);
        g->setLedgerName(u(kQtySubLedgerCaption));
        g->setTextLineText(3, QStringLiteral("A"));
        g->setTextLineText(4, QStringLiteral("A"));
    }
    m_run = m_filter->filter();
    setColumns(*ldg);
    setColumns(*ldgPrint);
    SetQtySubLedgerFormats();
    // The default widths are a fallback for when no stored layout could be loaded; setting them
    // afterwards regardless would overwrite the user's widths.
    if (!common::LoadLedgerLayout(db, layoutId(), pageSettings(), *ldg))
        SetQtySubLedgerDefaultWidths();
    ldg->setTextLineText(1, u(kQtySubLedgerCaption));
    m_title = ldg->textLineText(1);
    ldg->setRows(kFixedRows);
}

// unload has to run here as well as on closing, because a window can be deleted without a close
// event. It needs the grid and the scratch key, which are still alive at this point.
frmQtySubLdg::~frmQtySubLdg() {
    unload();
    QtySubLedgerLauncher::forget(this);
}

dlgQSLFilter* frmQtySubLdg::makeFilterDialog() {
    return new dlgQSLFilter();
}

// Runs its work once, whichever of closeEvent and the destructor comes first. After it the scratch
// lines are gone, so readRow finds nothing more for this key.
void frmQtySubLdg::unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    common::BeginWait();
    // The prepared statement reads the table whose rows are deleted next, so it is released first.
    m_rowQuery.reset();
    DeleteQtySubLedgerRowsPatiently(m_temp, m_key);
    common::SaveLedgerLayout(db(), layoutId(), pageSettings(), *ldg);
    common::EndWait();
    common::SetStatusText(QString());
}

void frmQtySubLdg::closeEvent(QCloseEvent* event) {
    unload();
    BookWindow::closeEvent(event);
}

// Applied to both grids so that they share one column numbering. The two header texts kept here
// are what rowText returns for rows 1 and 2.
void frmQtySubLdg::setColumns(LedgerGrid& grid) {
    grid.setCols(kColumns);
    grid.setRows(kFixedRows);
    grid.setFixedRows(kFixedRows);
    grid.unmergeAll();
    m_header1 = common::FillTwoRowHeader(
        grid, 1, u("|||日期$|凭证字号$|摘要$|业务编号$|币别$|汇率$|借方+|+|+|+||贷方+|+|+|+||借$|余额+|+||"));
    m_header2 = u("|||||||||数量|单价(原币)|单价|金额(原币)|金额(本位币)|数量|单价(原币)|单价|金额(原币)|金额(本位币)|"
                  "贷|数量|单价|金额(本位币)|");
    m_header1 = MergedHeading(grid, m_header1, m_header2);
    for (int c = 1; c <= kColumns; ++c)
        grid.setColAlignment(c, c == 4 ? 0 : c == 8 ? 2 : c >= 9 ? 1 : 0);
}

// Reads m_run, so it must be called again after the settings change; RebuildQtySubLedger does so
// before generating.
void frmQtySubLdg::SetQtySubLedgerFormats() {
    // Decimals outside 0 to 6 for quantities and 0 to 10 for prices are pulled to the nearest
    // limit, which also keeps the zero strings below at a sane length.
    const int q = std::clamp(m_run.qtyDecimals, 0, 6);
    const int p = std::clamp(m_run.priceDecimals, 0, 10);
    const QString qd = q > 0 ? QStringLiteral(".") + QString(q, QLatin1Char('0')) : QString();
    const QString pd = p > 0 ? QStringLiteral(".") + QString(p, QLatin1Char('0')) : QString();
    // The sections are for positive, negative and zero values, the last being a blank so that
    // zeros show as empty cells. With two decimals qd is .00 and the format becomes 0.00;-0.00;
    // followed by the blank. Both %1 marks are filled by the single arg call.
    const QString qty = QStringLiteral("0%1;-0%1; ").arg(qd);
    const QString price = QStringLiteral("#,##0%1;-#,##0%1; ").arg(pd);
    for (LedgerGrid* g : {ldg, ldgPrint}) {
        g->setColFormat(9, QStringLiteral("######0.00######"));
        for (int c : {10, 15, 21})
            g->setColFormat(c, qty);
        for (int c : {11, 12, 16, 17, 22})
            g->setColFormat(c, price);
        for (int c : {13, 14, 18, 19, 23})
            g->setColFormat(c, kAmountFormat);
        g->setForwardLines(m_run.forwardLines);
    }
}

// Only the screen grid is set; the print grid gets its widths in buildAllPages. The hidden flag is
// written for all columns, so columns the user had hidden from the fourth on come back.
void frmQtySubLdg::SetQtySubLedgerDefaultWidths() {
    const int w = WidthUnit(*ldg);
    static const int widths[kColumns] = {0, 0, 0, 8, 8, 20, 20, 7, 7, 14, 10, 10, 14, 14, 14, 10, 10, 14, 14, 3, 14, 10, 14};
    for (int c = 1; c <= kColumns; ++c) {
        ldg->setColHidden(c, c <= 3);
        if (c > 3)
            ldg->setColWidth(c, widths[c - 1] * w);
    }
    ldg->setFrozenCols(6);
}

// The one place after construction where the dialog's settings become the window's own. Rebuilding
// alone keeps the settings of the last build, even if the dialog has changed since.
void frmQtySubLdg::BuildQtySubLedger() {
    m_run = m_filter->filter();
    RebuildQtySubLedger();
}

// Generates the lines again with m_run and returns to the first page. m_pages, m_allRids and
// m_rows describe one run and are replaced together; ids left from an earlier run would no longer
// be certain to match the stored lines.
void frmQtySubLdg::RebuildQtySubLedger() {
    m_autoBalDC = db().scalar(QStringLiteral("SELECT FAutoBalDC FROM GLPref")).valueOr(Value(false)).toBool();
    SetQtySubLedgerFormats();
    db::AccountSetCalendar calendar(db());
    const int year = int(db().scalar(QStringLiteral("SELECT FCurrYear FROM GLPref")).valueOr(Value(0)).toInt());
    const QString range = common::PeriodRangeCaption(calendar, year, m_run.startPeriod, m_run.endPeriod, true);
    lblPeriod->setText(u("会计期间：") + range);
    // The bare range without its label, which printOnNote hands on as the period text.
    lblPeriod->setProperty("Tag", range);
    const QString company = db().scalar(QStringLiteral("SELECT FCompany FROM GLPref")).valueOr(Value()).toText();
    ldgPrint->setTextLineText(3, u("单位名称：") + company + QStringLiteral("|") + lblPeriod->text() +
                                     QStringLiteral("|"));
    // Released before the generator rewrites the rows this statement reads; readRow prepares it
    // again when next needed.
    m_rowQuery.reset();
    QtySubLedgerGenerator generator(db(), m_temp, m_key);
    (void)generator.run(m_run);

    m_pages.clear();
    if (auto q = m_temp.prepare(QStringLiteral("SELECT FAcctID, FClsID, FObjID FROM GLQtySLNav WHERE FUID = ? "
                                               "ORDER BY FAcctID, FClsID, FObjID"))) {
        q->bind(1, m_key);
        while (q->next().valueOr(false))
            m_pages.push_back({q->getText(0), std::int32_t(q->getInt(1)), q->getText(2)});
    }
    m_allRids.clear();
    // The sort must begin with the same three columns as the page list. That keeps a page's lines
    // together and lets FStart and FLen of the navigation table be used as positions in m_allRids.
    if (auto q = m_temp.prepare(QStringLiteral("SELECT FRID FROM GLQtySubLdg WHERE FUID = ? ORDER BY FAcctID, FClsID, "
                                               "FObjID, FRID"))) {
        q->bind(1, m_key);
        while (q->next().valueOr(false))
            m_allRids.push_back(std::int32_t(q->getInt(0)));
    }
    // With no pages the index is -1, which the display, the export buttons and the page moves test
    // for.
    m_page = m_pages.empty() ? -1 : 0;
    ShowQtySubLedgerPage();
}

// A negative target or the current page leaves everything as it is, so the page is not read again
// for nothing.
void frmQtySubLdg::movePage(const QString& move) {
    const int to = PageMoveTarget(move, m_page, pageCount());
    if (to < 0 || to == m_page)
        return;
    m_page = to;
    ShowQtySubLedgerPage();
}

// Builds the page heading from the codes in brackets and the name. An object of * stands for the
// account as a whole and is left out: account 1403 with object 01 starts with (140301), with * it
// starts with (1403).
QString frmQtySubLdg::titleOf(const QString& acct, std::int32_t cls, const QString& obj) {
    QString title = QStringLiteral("(") + acct + (obj == QLatin1String("*") ? QString() : obj) + QStringLiteral(")");
    if (db::IsMultiClassAccount(db(), acct) == -1) {
        const QString item = obj == QLatin1String("*") ? QString() : obj;
        // Classes 1 to 3 have a slot of their own in the title call and use their number as the
        // order. A higher class goes in as a pair of class and item with order 4: class 2 fills
        // the second slot, class 7 the pair.
        QString order = QStringLiteral("4");
        if (cls >= 1 && cls <= 3)
            order = QString::number(cls);
        title += QtyLedgerPageTitle(db(), acct, cls == 1 ? item : QString(), cls == 2 ? item : QString(),
                                    cls == 3 ? item : QString(), cls > 3 ? cls : 0, cls > 3 ? item : QString(),
                                    QString(), order);
    } else {
        title += db::AccountFullName(db(), acct, cls, obj, false, false);
    }
    return title;
}

// Finds the unit by level: an account page or class 0 takes the account's unit, a class that keeps
// quantities takes the object's unit, and otherwise the account's unit counts only if the account
// keeps quantities. If neither does, the unit is empty.
QString frmQtySubLdg::unitOf(const QString& acct, std::int32_t cls, const QString& obj, bool print) {
    auto text = [this](const QString& sql, const Params& p) {
        return db().scalar(sql, p).valueOr(Value()).toText().trimmed();
    };
    const QString acctUnit = text(QStringLiteral("SELECT FQtyUnit FROM GLAcct WHERE FAcctID = ?"), {acct});
    if (obj == QLatin1String("*") || cls == 0) {
        // Remembered for the printed pages that follow, so the fallback below depends on the order
        // in which pages are asked for.
        m_lastAccountUnit = acctUnit;
        return acctUnit;
    }
    const bool clsQty = db().scalar(QStringLiteral("SELECT COALESCE(FQtyAux, 0) FROM GLCls WHERE FClsID = ?"), {cls})
                            .valueOr(Value(0))
                            .toBool();
    if (clsQty) {
        const QString unit = text(QStringLiteral("SELECT FUnit FROM GLObj WHERE FClsID = ? AND FObjID = ?"), {cls, obj});
        // On paper an object without a unit of its own borrows the last account-level unit; on the
        // screen it stays empty.
        return unit.isEmpty() && print ? m_lastAccountUnit : unit;
    }
    const bool acctQty = db().scalar(QStringLiteral("SELECT COALESCE(FQtyAux, 0) FROM GLAcct WHERE FAcctID = ?"), {acct})
                             .valueOr(Value(0))
                             .toBool();
    return acctQty ? acctUnit : QString();
}

QString frmQtySubLdg::pageTitle() const {
    return lblAcctName->text();
}

QString frmQtySubLdg::unitText() const {
    return lblUnit->text();
}

// Loads the current page into m_rows and redraws the screen grid from it. It relies on m_page
// being -1 or a valid index into m_pages.
void frmQtySubLdg::ShowQtySubLedgerPage() {
    m_rows.clear();
    if (m_page < 0) {
        lblAcctName->clear();
        lblUnit->setText(u("计量单位："));
    } else {
        const QtyLedgerPageKey& k = m_pages[std::size_t(m_page)];
        lblAcctName->setText(titleOf(k.acct, k.cls, k.obj));
        lblUnit->setText(u("计量单位：") + unitOf(k.acct, k.cls, k.obj, false));
        if (auto q = m_temp.prepare(QStringLiteral("SELECT FRID FROM GLQtySubLdg WHERE FUID = ? AND FAcctID = ? AND "
                                                   "FClsID = ? AND FObjID = ? ORDER BY FRID"))) {
            q->bindAll({m_key, k.acct, k.cls, k.obj});
            // The ids are collected first and the lines read afterwards, so readRow's statement
            // does not run in the middle of this listing.
            std::vector<std::int32_t> rids;
            while (q->next().valueOr(false))
                rids.push_back(std::int32_t(q->getInt(0)));
            for (std::int32_t rid : rids)
                if (auto row = readRow(rid))
                    m_rows.push_back(*row);
        }
    }
    // Shrinking to the headings first discards the previous page's body rows before the new count
    // is set; 12 lines then give 14 rows.
    ldg->setRows(kFixedRows);
    ldg->setRows(kFixedRows + int(m_rows.size()));
    if (!m_rows.empty())
        common::GroupRowLines(*ldg, kFixedRows + 1, ldg->rows(), QtyLedgerLineInterval);
    ldg->reloadRows();
    // Selects the first line under the headings; the tools are updated after this because the
    // voucher tool depends on the current row.
    ldg->setCurrentRow(kFixedRows + 1);
    updateTools();
    ShowQueryRowCount(m_rows.size());
}

// Reads one line of this window by its id. The statement is prepared at the first call and reused,
// since printing and exporting call this for line after line. An empty result means that the
// statement could not be prepared or the line does not exist.
std::optional<QtyLedgerRow> frmQtySubLdg::readRow(std::int32_t rid) {
    if (!m_rowQuery) {
        auto q = m_temp.prepare(QStringLiteral(
            "SELECT FRID, FAcctID, FClsID, FObjID, FPeriod, fDate, FGroup, FNum, FTransID, FExp, FCyID, FFcyAmt, "
            "FExchrate, FDebit, FCredit, FDebitQty, FCreditQty, FDebitPrice, FCreditPrice, FDebitFor, FCreditFor, FBal, "
            "FBalQty, FBalPrice FROM GLQtySubLdg WHERE FUID = ? AND FRID = ?"));
        if (!q)
            return std::nullopt;
        m_rowQuery = std::move(*q);
    }
    Query& q = *m_rowQuery;
    // The last call may have left the statement on a row or at its end; it has to be reset before
    // new values are bound.
    q.reset();
    q.bindAll({m_key, rid});
    if (!q.next().valueOr(false))
        return std::nullopt;
    // The numbers below are positions in the SELECT list counted from 0, so a column added there
    // shifts all that follow it.
    QtyLedgerRow r;
    r.rid = std::int32_t(q.getInt(0));
    r.acct = q.getText(1);
    r.cls = std::int32_t(q.getInt(2));
    r.obj = q.getText(3);
    r.period = q.value(4);
    r.date = q.getDate(5);
    r.group = q.getText(6);
    r.num = q.value(7);
    // Takes positions 8, 9 and 10 in one call, which is why the next one read is 11.
    ReadColumns(q, 8, r.transId, r.exp, r.cy);
    r.fcy = q.value(11);
    r.rate = q.value(12);
    r.debit = q.value(13);
    r.credit = q.value(14);
    r.debitQty = q.value(15);
    r.creditQty = q.value(16);
    r.debitPrice = q.value(17);
    r.creditPrice = q.value(18);
    r.debitFor = q.value(19);
    r.creditFor = q.value(20);
    r.bal = q.value(21);
    r.balQty = q.value(22);
    r.balPrice = q.value(23);
    // Ends the read at once, so the statement does not stay open on the scratch table between
    // calls.
    q.reset();
    return r;
}

// Gives the 23 cell texts of a line, cell n - 1 belonging to grid column n. Every branch must add
// its full number of cells, or the later columns slide to the left. print changes only how a
// missing price is shown.
QStringList frmQtySubLdg::rowCells(const QtyLedgerRow& r, bool print) {
    QStringList c;
    c.reserve(kColumns);
    c << number(r.period) << r.group << number(r.num) << (r.date.isValid() ? r.date.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    // A line without a voucher number, such as a total, shows nothing here. With a number the
    // group goes in front, as in 记-12; a blank group leaves 12.
    if (r.num.isMissing())
        c << QString();
    else
        c << (r.group.trimmed().isEmpty() ? number(r.num) : r.group + QLatin1Char('-') + number(r.num));
    c << r.exp << r.transId;
    const bool hasCy = !r.cy.trimmed().isEmpty();
    const bool base = hasCy && r.cy.compare(m_baseCy, Qt::CaseInsensitive) == 0;
    const auto cy = m_currencies.value(r.cy.toUpper());
    // The rate is shown for foreign currencies only, as the base currency needs none.
    c << (hasCy ? cy.first : QString()) << (hasCy && !base ? number(r.rate) : QString());
    // The unit price in base currency.
    auto basePrice = [&](const Value& price, bool side) -> QString {
        // Without a currency the price is already the one to show; a missing price prints as 0 but
        // stays blank on the screen.
        if (!hasCy)
            return print && price.isMissing() ? QStringLiteral("0") : number(price);
        // A base currency line would only repeat the original price, and the side without the
        // movement has no price to convert.
        if (base || !side)
            return QString();
        const double rate = r.rate.toDouble();
        const double p = price.toDouble();
        // The currency's operator decides the direction: with * a price of 12 at rate 7 gives 84,
        // otherwise a price of 12 at rate 0.5 gives 24. A rate of practically zero leaves the cell
        // blank instead of dividing by it.
        if (cy.second == QLatin1String("*"))
            return QString::number(p * rate, 'g', 15);
        return std::fabs(rate) > kQtyEpsilon ? QString::number(p / rate, 'g', 15) : QString();
    };
    // A line counts as a credit when its debit quantity is zero, so at most one of the two
    // converted prices is filled on a foreign currency line.
    const bool debitSide = r.debitQty.toDouble() != 0.0;
    c << number(r.debitQty) << number(r.debitPrice) << basePrice(r.debitPrice, debitSide) << number(r.debitFor)
      << number(r.debit);
    c << number(r.creditQty) << number(r.creditPrice) << basePrice(r.creditPrice, !debitSide) << number(r.creditFor)
      << number(r.credit);
    if (m_run.balanceOnEveryRow || IsMarker(r.exp)) {
        // Looked up once per account and then kept, as this runs for every line drawn.
        QString dc = m_accountDc.value(r.acct.toUpper());
        if (!m_accountDc.contains(r.acct.toUpper())) {
            dc = db().scalar(QStringLiteral("SELECT FDC FROM GLAcct WHERE FAcctID = ?"), {r.acct})
                     .valueOr(Value())
                     .toText()
                     .trimmed()
                     .toUpper();
            m_accountDc.insert(r.acct.toUpper(), dc);
        }
        const bool nonZero = !r.bal.isMissing() && !r.bal.toMoney().isZero();
        // The lines hold the balance as the account's direction shows it;
        // with 余额方向按正负 one below nothing goes to the other side with
        // its amount and quantity turned positive.
        const bool sided = nonZero && (dc == QLatin1String("D") || dc == QLatin1String("C"));
        // Example: a D account with balance -300 and quantity -20 is turned and shows 贷, 20 and
        // 300. Without the preference it stays 借 with -20 and -300.
        const bool turned = sided && m_autoBalDC && r.bal.toMoney().isNegative();
        const bool debit = (dc == QLatin1String("D")) != turned;
        // A zero or missing balance reads 平, and so does one of an account whose direction is
        // neither D nor C.
        c << (!sided ? u("平") : debit ? u("借") : u("贷"));
        // The price is not negated: amount and quantity change sign together, so their quotient
        // stays the same.
        if (turned)
            c << number(Value(-r.balQty.toDouble())) << number(r.balPrice) << number(Value(-r.bal.toMoney()));
        else
            c << number(r.balQty) << number(r.balPrice) << number(r.bal);
    } else {
        // Four blanks stand for direction, quantity, price and amount and keep the count at 23.
        c << QString() << QString() << QString() << QString();
    }
    return c;
}

// Answers the grids' row requests. A row beyond the known lines gives an empty text, so a request
// made while the grid is being resized does no harm.
QString frmQtySubLdg::rowText(int row, bool print, QColor* back) {
    if (row == 1)
        return m_header1;
    if (row == 2)
        return m_header2;
    std::optional<QtyLedgerRow> line;
    if (print) {
        const int i = row - kFixedRows - 1;
        if (i >= 0 && i < int(m_allRids.size()))
            line = readRow(m_allRids[std::size_t(i)]);
    } else {
        if (back)
            *back = RowColor(row);
        // Set when the first body row is asked for, so a change of the option takes effect at the
        // next drawing. Column 20 is left out because it holds the direction, not a number.
        if (row == kFixedRows + 1 && db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toBool()) {
            for (int c = 9; c <= kColumns; ++c)
                ldg->setColMaskOverflow(c, c != 20);
        }
        const int i = row - kFixedRows - 1;
        if (i >= 0 && i < int(m_rows.size()))
            line = m_rows[std::size_t(i)];
        if (line && admin::AcctRightsOn &&
            !admin::UserHasAccountRight(common::CurrentSession.userName, line->acct))
            return QString();
    }
    if (!line)
        return QString();
    if (!print && back && IsMarker(line->exp))
        *back = QColor(0xFF, 0xFF, 0xC0);
    return JoinCells(rowCells(*line, print), QChar(QChar::Null));
}

// A tool name is looked up in the table first; the last argument takes the page moves.
bool frmQtySubLdg::runContentCommand(const QString& tool) {
    return RunCommandTable(
        tool,
        {
            {"Filter", [this] { filterCommand(); }},
            {"Refresh",
             [this] {
                 // Widths the user has just changed are stored before the rebuild; the hidden
                 // btnRefresh skips this step.
                 saveLayout();
                 RebuildQtySubLedger();
             }},
            {"Voucher", [this] { openVoucher(); }},
            {"ColWidth",
             [this] {
                 SetQtySubLedgerDefaultWidths();
                 saveLayout();
             }},
            {"Export", [this] { exportLedger(true); }},
            {"ExportCur", [this] { exportLedger(false); }},
        },
        [this](const QString& move) { movePage(move); });
}

// The moves depend on the position among the pages and the exports on the print right and at least
// one page. Tool names not handled here are answered with false.
bool frmQtySubLdg::contentToolEnabled(const QString& tool) const {
    if (IsPageMove(tool))
        return PageMoveEnabled(tool, m_page, int(m_pages.size()));
    if (tool == QLatin1String("Voucher")) {
        const int row = ldg->currentRow() - kFixedRows - 1;
        // Opening, total and carry lines have no voucher number, so there is no voucher to open
        // for them.
        return row >= 0 && row < int(m_rows.size()) && !m_rows[std::size_t(row)].num.isMissing();
    }
    if (tool == QLatin1String("Export") || tool == QLatin1String("ExportCur"))
        return printRight() && m_page >= 0;
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmQtySubLdg::filterCommand() {
    if (!RunBookFilter(*m_filter))
        return;
    BuildQtySubLedger();
}

// Checks the row again although the tool may be disabled, since a double click arrives here too.
// Column 3 is the hidden voucher number; an empty one means the line has no voucher.
void frmQtySubLdg::openVoucher() {
    if (!admin::HasAccess(0, 1, 2, true))
        return;
    const int row = ldg->currentRow();
    if (row <= kFixedRows || ldg->cellText(row, 3).trimmed().isEmpty())
        return;
    OpenVoucherOfRow(db(), *ldg, btnVchNav);
}

// Lets the voucher window step through the rows of this ledger. EOF is answered at once when only
// the headings are there; after OK the tools are updated for the row now current.
QString frmQtySubLdg::navigate(const QString& step) {
    if (ldg->rows() <= kFixedRows)
        return QStringLiteral("EOF");
    const QString answer = StepToVoucherRow(db(), *ldg, step);
    if (answer == QLatin1String("OK"))
        updateTools();
    return answer;
}

// A column dragged to zero width counts as hidden, like one with the hidden flag.
std::vector<int> frmQtySubLdg::visibleColumns(const LedgerGrid& grid) const {
    std::vector<int> cols;
    for (int c = 1; c <= grid.cols(); ++c)
        if (!grid.colHidden(c) && grid.colWidth(c) > 0)
            cols.push_back(c);
    return cols;
}

// Exports either all lines of the run or the current page. The first field is the page heading,
// since the exported table has no pages of its own; the visible columns follow from field 2.
void frmQtySubLdg::exportLedger(bool allPages) {
    // ExpData_LoadData reads this flag to choose its source, so it has to be set before exportBook
    // starts asking for rows.
    m_allPages = allPages;
    if (allPages)
        buildAllPages();
    const std::vector<int> cols = visibleColumns(*ldg);
    const int rows = allPages ? int(m_allRids.size()) : int(m_rows.size());
    exportBook(u(kQtySubLedgerCaption), QStringLiteral("F003053"),
               [&](common::ExpData& exp) {
                   exp.SetColumnCount(std::int32_t(cols.size()) + 1);
                   exp.SetColumnCaption(1, allPages ? u("科目") : u("明细科目"));
                   exp.SetColumnWidth(1, 80);
                   exp.SetColumnType(1, common::ExportType::Text);
                   for (std::size_t i = 0; i < cols.size(); ++i) {
                       const int field = int(i) + 2;
                       exp.SetColumnCaption(field, QtySubLedgerColumnCaption(cols[i]));
                       exp.SetColumnWidth(field, 80);
                       // Columns from 9 on are numbers except the direction in 20. The same test
                       // decides in ExpData_LoadData how a value is passed, so both must change
                       // together.
                       exp.SetColumnType(field, cols[i] >= 9 && cols[i] != 20 ? common::ExportType::Double
                                                                              : common::ExportType::Text);
                   }
                   exp.SetRowCount(rows);
               },
               [this](std::int32_t nRow, common::ColData& data) { ExpData_LoadData(nRow, data); });
}

// Fills one export row, nRow counting from 1. It walks visibleColumns again and counts the fields
// along, which matches the declared captions only while no column is hidden or shown during the
// export.
void frmQtySubLdg::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    std::optional<QtyLedgerRow> line;
    QString title;
    if (m_allPages) {
        if (nRow >= 1 && nRow <= int(m_allRids.size()))
            line = readRow(m_allRids[std::size_t(nRow - 1)]);
        if (line)
            title = titleOf(line->acct, line->cls, line->obj);
    } else {
        if (nRow >= 1 && nRow <= int(m_rows.size()))
            line = m_rows[std::size_t(nRow - 1)];
        title = lblAcctName->text();
    }
    if (!line)
        return;
    colData.setValue(1, title);
    const QStringList cells = rowCells(*line, m_allPages);
    int field = 2;
    for (int c : visibleColumns(*ldg)) {
        const QString text = cells.value(c - 1);
        if (!text.isEmpty()) {
            if (c >= 9 && c != 20) {
                // The money columns go through Money to keep exact decimals; quantities, prices
                // and the rate are passed as double.
                if (c == 13 || c == 14 || c == 18 || c == 19 || c == 23) {
                    if (auto m = Money::parse(text))
                        colData.setValue(field, *m);
                } else {
                    colData.setValue(field, text.toDouble());
                }
            } else {
                colData.setValue(field, text);
            }
        }
        // Advances for an empty cell too, so the values after it stay under their own captions.
        ++field;
    }
}

void frmQtySubLdg::buildAllPages() {
    // Every line of the run, each ledger page on sheets of its own.
    common::SaveLedgerLayout(db(), layoutId(), pageSettings(), *ldg);
    // The print grid takes the layout just stored from the screen; if it cannot be loaded, hidden
    // flags and widths are copied column by column.
    if (!common::LoadLedgerLayout(db(), layoutId(), pageSettings(), *ldgPrint)) {
        for (int c = 1; c <= kColumns; ++c) {
            ldgPrint->setColHidden(c, ldg->colHidden(c));
            ldgPrint->setColWidth(c, ldg->colWidth(c));
        }
    }
    ldgPrint->setRows(kFixedRows);
    ldgPrint->setRows(kFixedRows + int(m_allRids.size()));
    // Breaks from an earlier run would split the new pages in the wrong places. The loop walks a
    // copy, because each call changes the breaks being listed.
    for (int r : std::set<int>(ldgPrint->pageBreakRows()))
        ldgPrint->setRowPageBreak(r, false);
    if (auto q = m_temp.prepare(QStringLiteral("SELECT FStart, FLen FROM GLQtySLNav WHERE FUID = ? ORDER BY FAcctID, "
                                               "FClsID, FObjID"))) {
        q->bind(1, m_key);
        while (q->next().valueOr(false)) {
            // FStart counts from 0 among all lines. A page with FStart 5 and FLen 4 covers grid
            // rows 8 to 11 and gets its break at row 8; the page starting at 0 needs none.
            const int start = int(q->getInt(0));
            const int len = int(q->getInt(1));
            if (start > 0)
                ldgPrint->setRowPageBreak(kFixedRows + 1 + start, true);
            if (len > 0)
                common::GroupRowLines(*ldgPrint, kFixedRows + 1 + start, kFixedRows + start + len,
                                      QtyLedgerLineInterval);
        }
    }
    ldgPrint->setColNoPageSum(6, true);
    ldgPrint->setColNoPageSum(kColumns, true);
    ldgPrint->reloadRows();
}

void frmQtySubLdg::beforeGridPrint(LedgerGrid& source, bool preview) {
    (void)preview;
    // The stored title, then the suffix: printing twice adds it once.
    db::AccountSetCalendar calendar(db());
    source.setTextLineText(1, m_title + common::UnclosedSuffix(calendar, m_run.startPeriod));
}

// Sets the heading of a sheet from its first line, so a ledger page running over several sheets
// repeats its title and unit on each one.
void frmQtySubLdg::printPageStart(int firstRow) {
    const int i = firstRow - kFixedRows - 1;
    if (i < 0 || i >= int(m_allRids.size()))
        return;
    const auto line = readRow(m_allRids[std::size_t(i)]);
    if (!line)
        return;
    QString text = titleOf(line->acct, line->cls, line->obj);
    const QString unit = unitOf(line->acct, line->cls, line->obj, true);
    if (!unit.isEmpty())
        text += u("|计量单位：") + unit;
    ldgPrint->setTextLineText(4, text);
}

// Handles the print grid only. The helper is made at the first use and kept; its callbacks read
// this window's members when called, so they follow later rebuilds.
bool frmQtySubLdg::printOnNote(int action, LedgerGrid& source) {
    if (&source != ldgPrint)
        return false;
    if (!m_note) {
        m_note = new BalanceNotePrint(db(), this);
        m_note->carriedField = QStringLiteral("BALANCE");
        m_note->carriedNames = {QStringLiteral("BALAMT")};
        m_note->carryTextField = QStringLiteral("VCHEXP");
        m_note->bodyRows = [this] { return int(m_allRids.size()); };
        // One record per ledger page, from its start among all lines.
        m_note->recordStarts = [this] {
            // Body rows count from 1 here, so FStart values 0 and 5 become 1 and 6. The list is
            // kept because the carried amount and ACCTNAME look their page up in it.
            m_noteStarts.clear();
            if (auto q = m_temp.prepare(QStringLiteral("SELECT FStart FROM GLQtySLNav WHERE FUID = ? ORDER BY FAcctID, "
                                                       "FClsID, FObjID"))) {
                q->bind(1, m_key);
                while (q->next().valueOr(false))
                    m_noteStarts.push_back(int(q->getInt(0)) + 1);
            }
            // The first record has to begin at body row 1, or lines ahead of it would belong to no
            // record.
            if (!m_noteStarts.empty() && m_noteStarts.front() != 1)
                m_noteStarts.insert(m_noteStarts.begin(), 1);
            return m_noteStarts;
        };
        m_note->answer = [this](const QString& name, int bodyRow) { return noteFieldValue(name, bodyRow); };
        // Only BALAMT is answered, with the balance of the last row reached: record 2 starting at
        // 6 with 3 rows reads row 8. An unknown record counts from row 1, and a row count below 1
        // is taken as 1.
        m_note->carryAnswer = [this](const QString& name, int record, bool, int rows) -> std::optional<QString> {
            if (name.trimmed().compare(QLatin1String("BALAMT"), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            const int start = record >= 1 && std::size_t(record) <= m_noteStarts.size()
                                  ? m_noteStarts[std::size_t(record) - 1]
                                  : 1;
            return noteFieldValue(name, start + qMax(rows, 1) - 1);
        };
    }
    // Set at every run, unlike the callbacks, because a rebuild may have changed the period and
    // the forward lines.
    m_note->periodText = lblPeriod->property("Tag").toString();
    m_note->forwardLines = m_run.forwardLines;
    return m_note->run(action == PrintAction::Preview ? common::PrintActionPreview : common::PrintActionPrint);
}

// Answers a note field for a body row counted from 1. Most values come from the print grid's
// cells, so buildAllPages must have sized it for the current run. An unknown name or a row out of
// range gives no value, which differs from the empty text of a line without a date.
std::optional<QString> frmQtySubLdg::noteFieldValue(const QString& name, int bodyRow) {
    const QString key = name.trimmed().toUpper();
    const int row = kFixedRows + bodyRow;
    if (bodyRow < 1 || bodyRow > int(m_allRids.size()))
        return std::nullopt;
    if (key == QLatin1String("YEAR"))
        return db().scalar(QStringLiteral("SELECT FCurrYear FROM GLPref")).valueOr(Value()).toText();
    if (key == QLatin1String("VCHMONTH") || key == QLatin1String("VCHDAY")) {
        // The pattern must match the one rowCells writes into column 4, or month and day come out
        // empty.
        const QDate d = QDate::fromString(ldgPrint->cellText(row, 4).trimmed(), QStringLiteral("yyyy/MM/dd"));
        if (!d.isValid())
            return QString();
        return QString::number(key == QLatin1String("VCHMONTH") ? d.month() : d.day());
    }
    if (key == QLatin1String("VCHNO"))
        return ldgPrint->cellText(row, 5);
    if (key == QLatin1String("VCHEXP"))
        return ldgPrint->cellText(row, 6);
    static const struct {
        const char* name;
        int col;
    } kAmounts[] = {{"DEBITNUM", 10},  {"DEBITPRICE", 11},  {"DEBITAMT", 14}, {"CREDITNUM", 15}, {"CREDITPRICE", 16},
                    {"CREDITAMT", 19}, {"BALNUM", 21},      {"BALPRICE", 22}, {"BALAMT", 23}};
    for (const auto& a : kAmounts)
        if (key == QLatin1String(a.name))
            return ldgPrint->displayText(row, a.col);
    if (key == QLatin1String("ACCTNAME")) {
        // The title of the page the row lies on, from the page's first line.
        const auto next = std::upper_bound(m_noteStarts.begin(), m_noteStarts.end(), bodyRow);
        // The page start at or before the row: with starts 1 and 6, row 7 finds 6 and reads
        // m_allRids[5]. With no starts recorded, the first line is used.
        const int first = next == m_noteStarts.begin() ? 1 : *std::prev(next);
        const auto line = readRow(m_allRids[std::size_t(first - 1)]);
        if (!line)
            return std::nullopt;
        return titleOf(line->acct, line->cls, line->obj);
    }
    return std::nullopt;
}

}  // namespace qb::books
