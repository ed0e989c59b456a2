/*
 * Shows the open-item statement of one account, contact and currency at a time in a ledger grid,
 * and prints and exports it. A build writes its result into scratch tables under the window's own
 * key; the list of item keys is then read back into memory, and a move picks the next item that
 * has rows. The grids hold no text of their own: callbacks fetch each row from the scratch tables
 * on request, so those rows must stay until the window unloads. Launching runs the filter dialog
 * first and creates the window afterwards, and unloading gives up scratch rows, layout and dialog
 * in that order.
 */
#include "contacts/openitems/frmTransStmt.h"

#include "admin/rights.h"
#include "books/shell/content_commands.h"
#include "books/shell/ledger_helpers.h"
#include "books/subledger/frmSubLdg.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "contacts/contact_windows.h"
#include "contacts/openitems/dlgTTFilter.h"
#include "contacts/openitems/grid_units.h"
#include "contacts/openitems/open_item_tables.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/ini_settings.h"
#include "db/lookups.h"
#include "db/scratch_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "voucher/store/voucher_record.h"
#include "voucher/store/voucher_lookups.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <cmath>
#include <set>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr int kCols = 10;
constexpr char kQtyFormat[] = "0.0000;-0.0000; ";
constexpr char kPriceFormat[] = "#,###,##0.000000;-#,###,##0.000000; ";
constexpr char kVoucherTool[] = "Voucher";
constexpr char kItemLookupFailed[] = "查找记录发生错误，请退出后重试。";
constexpr char kVoucherOpenFailed[] = "在试图打开指定凭证时发生了错误，请退出后重试或寻求技术支持。";
const QChar kNul(QChar::Null);
// The hex value in the trailing note has blue in its high byte, the reverse of QColor's argument
// order: C0 is blue, the two FF are green and red.
const QColor kSumBack(0xFF, 0xFF, 0xC0);  // &HC0FFFF
// Default widths in units (GridWidthUnit).  The price column, which the
// layout leaves at the grid's width, gets the width of an amount: the grid's
// own is too narrow for its six decimals.
const int kWidths[kCols] = {10, 8, 20, 14, 14, 14, 10, 10, 10, 14};

// Splits a 0xRRGGBB value into its channels: 0xFFFFC0 gives red 255, green 255, blue 192.
QColor rgb(unsigned v) {
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

books::BookWindowSetup StatementSetup() {
    books::BookWindowSetup s = ContactWindowSetup(
        QStringLiteral("frmTransStmt"), books::BookPrintRight::none(),
        ContactWindowLog(QStringLiteral("F004015"), QStringLiteral("F004012"), QStringLiteral("F004013"),
                         QStringLiteral("F004014")),
        u("引出(&L)..."));
    s.printCurrCaption = u("打印当前对账单(&A)...");
    s.previewCurrCaption = u("预览当前对账单(&U)...");
    s.menuOnlyTools = {QLatin1String(kVoucherTool)};
    // The page moves step through the statement's items (accounts with
    // their items and currency).
    const char* const words[] = {"第一科目", "上一科目", "下一科目", "最末科目"};
    // One access key per entry of `words`, paired by index, so the three arrays must keep the
    // order first, previous, next, last. Entry 0 becomes "第一科目(&S)".
    const char* const keys = "SPNL";
    const char* const status[] = {"显示第一个科目的往来对账单", "显示上一个科目的往来对账单", "显示下一个科目的往来对账单",
                                  "显示最后一个目的往来对账单"};
    for (std::size_t i = 0; i < 4; ++i) {
        s.pageMoves.captions[i] = u(words[i]) + QStringLiteral("(&") + QLatin1Char(keys[i]) + QLatin1Char(')');
        s.pageMoves.tips[i] = u(words[i]);
        s.pageMoves.status[i] = u(status[i]);
    }
    return s;
}

// Whether a document window other than the navigator is open in the frame.
bool DocumentWindowsOpen() {
    // The navigator is told apart by its object name alone. The search ends at the first other
    // sub-window that holds a widget.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QMdiArea* area : top->findChildren<QMdiArea*>())
            for (QMdiSubWindow* sub : area->subWindowList())
                if (sub->widget() && sub->widget()->objectName() != QLatin1String("MainSwitchNew"))
                    return true;
    return false;
}

// The statement window before its first build: the dialog is shown by the
// launcher first (a closing date of another year switches the open set, and
// the window must be made on the set that is open afterwards).
class PendingStatement : public QWidget {
public:
    // Takes no database, so it can be made when none is open. It is not a frmTransStmt, which is
    // how the launch plan's filter step recognises it.
    PendingStatement() { setObjectName(QStringLiteral("frmTransStmtPending")); }
};

}  // namespace

// The dialog gets no parent widget, so no window deletes it as its child;
// StatementLauncher::unloadFilter() has to be called to let it go. The hook lets the dialog ask
// about open document windows without knowing the frame.
dlgTTFilter* frmTransStmt::makeFilterDialog() {
    auto* dialog = new dlgTTFilter(nullptr);
    dialog->documentWindowsOpen = DocumentWindowsOpen;
    return dialog;
}

void OpenContactStatement() {
    common::LaunchPlan plan;
    plan.objectType = 3;
    plan.object = 0;
    plan.accessMask = 128;
    plan.functionId = QStringLiteral("F004011");
    plan.windowName = QStringLiteral("frmTransStmt");
    plan.create = []() -> QWidget* {
        const bool ok = books::RunBookFilter(StatementLauncher::filter());
        // Both databases are fetched after the dialog has returned, never before it: a pointer
        // taken earlier could belong to the set the dialog has just switched away from. The window
        // keeps references to them for its whole life.
        Db* db = db::CurrentDb();
        Db* temp = db::TempDb();
        if (!ok || !db || !temp)
            return new PendingStatement;  // the filter below gives it up
        return new frmTransStmt(*db, *temp);
    };
    // Accepts the real window and turns the placeholder down. In the second case no window exists
    // whose unload() would release the dialog, so it has to be done here.
    plan.filter = [](QWidget* window) {
        if (qobject_cast<frmTransStmt*>(window))
            return true;
        StatementLauncher::unloadFilter();  // gives back the year that was open before
        return false;
    };
    common::LaunchWindow(plan);
}

frmTransStmt::frmTransStmt(Db& db, Db& temp, QWidget* parent)
    : BookWindow(db, StatementSetup(), parent), m_temp(temp) {
    setWindowTitle(u(kStatementCaption));
    lblAcct = new QLabel(u("会计科目："), this);
    lblAcct->setObjectName(QStringLiteral("lblAcct"));
    topRow()->insertWidget(0, lblAcct);
    lblPeriod->setObjectName(QStringLiteral("lblCloseDate"));
    lblPeriod->setText(u("截止日期："));
    lblCy->setText(u("币别："));

    btnVchNav = addVoucherNavButton([this](const QString& step) { return navigate(step); });

    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), setup().exportCaption);
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QLatin1String(kVoucherTool), u("查看凭证(&V)"));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    // 打印预览 of the frame previews the shown statement already.
    m_bar->setVisible(QLatin1String(books::kFileBand), QStringLiteral("PrintPreviewCurr"), false);

    // Every read of the scratch tables in this class filters on FUID = m_key, which keeps several
    // users of the same tables apart. The key must exist before the row callbacks can deliver
    // anything.
    m_key = db::NewScratchKey(QStringLiteral("ShowTrans"), m_temp);
    ldg->setCols(kCols);
    ldg->setFixedRows(1);
    ldg->setRows(1);
    ldg->setLedgerName(u(kStatementCaption));
    // Columns 5 to 7 are debit, credit and balance. Their format is more than display: exportAll
    // compares it with kAmountFormat to decide which columns are written as numbers, so changing
    // it here changes the export too.
    for (int c = 5; c <= 7; ++c)
        ldg->setColFormat(c, QLatin1String(common::kAmountFormat));
    ldg->setColFormat(9, QLatin1String(kQtyFormat));
    ldg->setColFormat(10, QLatin1String(kPriceFormat));
    for (int c = 5; c <= kCols; ++c)
        ldg->setColAlignment(c, 1);
    common::SetLedgerFooter(*ldg, 1);
    common::SetLedgerFooter(*ldgPrint, 1);
    // The default widths apply only when no stored layout could be loaded; otherwise the user's
    // own widths stay.
    if (!common::LoadLedgerLayout(db, layoutId(), m_page, *ldg))
        setDefaultWidths();
    ldg->setTextLineText(1, u(kStatementCaption));
    // Body rows of the grid count from 1 after the heading, statement rows from 0. With one fixed
    // row, grid row 2 asks for statement row 2 - 1 - 1 = 0. When the row does not exist, text and
    // colour are left as the grid passed them in.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) {
        if (row <= ldg->fixedRows()) {
            back = rgb(common::RowBackColor(row));
            text = QString::fromUtf8(kStatementHeading);
            if (db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toInt() != 0)
                for (int c = 4; c <= ldg->cols(); ++c)
                    ldg->setColMaskOverflow(c, true);
            return;
        }
        QColor b;
        const QString t = rowText(m_item, row - ldg->fixedRows() - 1, &b);
        if (t.isEmpty())
            return;
        text = t;
        back = b;
    });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) {
        if (row <= ldgPrint->fixedRows()) {
            text = QString::fromUtf8(kStatementHeading);
            return;
        }
        // The block of the printed item the row belongs to.
        for (auto it = m_printBlocks.rbegin(); it != m_printBlocks.rend(); ++it)
            if (row >= it->second) {
                QColor b;
                text = rowText(it->first, row - it->second, &b);
                back = b;
                return;
            }
    });
    ldgPrint->setPageStart([this](int, int firstRow) { printPageStart(firstRow); });
    onRowDrill([this] { openVoucher(); }, [this] { openVoucher(); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this] { updateTools(); });
    // Read once per window, with 1 as the default. rowCells treats the value 2 specially and
    // handles all others alike, so a changed setting shows after the window is opened again.
    m_agingMethod = db::ReadStdIni(u("往来设置"), u("账龄计算方法"), QStringLiteral("1")).toInt();
}

frmTransStmt::~frmTransStmt() {
    unload();
}

// kWidths counts from 0 and the grid's columns from 1. With a unit of 7, column 3 becomes 20 * 7 =
// 140 wide.
void frmTransStmt::setDefaultWidths() {
    const int unit = GridWidthUnit(*ldg);
    for (int c = 1; c <= kCols; ++c)
        ldg->setColWidth(c, kWidths[c - 1] * unit);
    ldg->setFrozenCols(1);
}

// The first build waits until the window is shown. The flag is cleared before building, so showing
// the window again later does not build a second time.
void frmTransStmt::showEvent(QShowEvent* event) {
    BookWindow::showEvent(event);
    if (m_firstActivation) {
        m_firstActivation = false;
        BuildContactStatement();
    }
}

// Takes over the dialog's present settings as the confirmed ones in m_filter, from which
// refreshCommand builds again. Clearing the flag here as well keeps showEvent from repeating a
// build that was asked for earlier.
void frmTransStmt::BuildContactStatement() {
    m_firstActivation = false;
    m_filter = StatementLauncher::filter().filter();
    buildFrom(*m_filter);
}

// Builds the scratch rows for `f` and shows the first item that has any. When the build reports
// failure, the method returns before it touches the closing date, the item list or the grid's row
// count.
void frmTransStmt::buildFrom(const StatementFilter& f) {
    auto built = contacts::BuildContactStatement(db(), m_temp, m_key, f);
    if (!built) {
        common::ShowMessageBox(u(kStatementFailedText), common::MsgStyle::Information, u("信息提示"));
        return;
    }
    m_build = *built;
    m_closeDate = f.closeDate;
    readItems();
    // -1 means that no item is shown. readRow and rowCount refuse a negative index, so a grid that
    // asks for a row in this state gets nothing.
    m_item = -1;
    if (m_items.empty()) {
        lblAcct->setText(QString());
        ldg->setRows(ldg->fixedRows());
        m_rows = 0;
    } else {
        ldg->setTextLineText(3, u("编制单位：") + db::GetPrefOfDatabase(db(), 2).toText() + u("|截止日期：") +
                                    m_closeDate.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("|"));
        lblPeriod->setText(u("截止日期：") + m_closeDate.toString(u("yyyy年MM月dd日")));
        // The index is already 0 here, so a move to "First" may count as no change. The `true`
        // forces the display; without it the window would beep and stay undrawn.
        m_item = 0;
        MoveStatementItem(QStringLiteral("First"), true);
    }
    updateTools();
}

// Fills m_items with the item keys of this window's build. The ORDER BY fixes the sequence that
// the page moves walk and in which 打印全部 lays out the statements.
void frmTransStmt::readItems() {
    m_items.clear();
    auto q = m_temp.prepare(QStringLiteral("SELECT FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID FROM "
                                           "GLTransBal WHERE FUID = ? ORDER BY FAcctID, FClsID, FObjID, FCustID, "
                                           "FDeptID, FEmplID, FCyID, FTransID"));
    if (!q)
        return;
    q->bind(1, m_key);
    (void)q->forEach([&] {
        m_items.push_back({q->getText(0), std::int32_t(q->getInt(1)), q->getText(2), q->getText(3), q->getText(4),
                           q->getText(5), q->getText(6)});
    });
}

// Reads one statement row, counted from 0, and keeps three outcomes apart: `failed` when the query
// went wrong, `found` when the row is there, and neither when the row or the item index does not
// exist. Callers rely on this to tell the user about an error but stay silent at the end of a
// statement.
frmTransStmt::StmtRow frmTransStmt::readRow(int item, int row) {
    StmtRow r;
    if (item < 0 || item >= int(m_items.size()) || row < 0)
        return r;
    const ItemKey& k = m_items[std::size_t(item)];
    auto q = m_temp.prepare(QStringLiteral(
        "SELECT FTransID, FDate, FGroup, FNum, FExp, FDebit, FCredit, FBal, FFirstDate, COALESCE(FQty, 0), FPeriod "
        "FROM GLShowTrans WHERE FUID = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCustID = ? AND "
        "FDeptID = ? AND FEmplID = ? AND FCyID = ? AND FRow = ?"));
    if (!q) {
        r.failed = true;
        return r;
    }
    // The values follow the order of the question marks in the SELECT: scratch key, the seven key
    // parts, then the row.
    q->bindAll({m_key, k.acct, k.cls, k.obj, k.cust, k.dept, k.empl, k.cy, row});
    const Result<bool> next = q->next();
    r.failed = !next;
    if (!next || !*next)
        return r;
    r.found = true;
    r.transId = q->getText(0);
    r.date = q->getDate(1);
    // An empty group marks a row without a voucher; openVoucher does nothing on it and navigate
    // steps over it.
    r.group = q->isNull(2) ? QString() : q->getText(2);
    r.num = std::int32_t(q->getInt(3));
    // Reads six columns from index 4 on, that is 4 to 9, which is why the period below is taken
    // from index 10. A column added to the SELECT shifts these numbers.
    ReadColumns(*q, 4, r.exp, r.debit, r.credit, r.bal, r.firstDate, r.qty);
    r.period = std::int32_t(q->getInt(10));
    return r;
}

// Returns nullopt when the count failed and 0 for a statement without rows or an index out of
// range. The display and the print layout must not confuse the two.
std::optional<int> frmTransStmt::rowCount(int item) {
    if (item < 0 || item >= int(m_items.size()))
        return 0;
    const ItemKey& k = m_items[std::size_t(item)];
    auto n = m_temp.scalar(QStringLiteral("SELECT COUNT(*) FROM GLShowTrans WHERE FUID = ? AND FAcctID = ? AND "
                                          "FClsID = ? AND FObjID = ? AND FCustID = ? AND FDeptID = ? AND "
                                          "FEmplID = ? AND FCyID = ?"),
                           {m_key, k.acct, k.cls, k.obj, k.cust, k.dept, k.empl, k.cy});
    if (!n)
        return std::nullopt;
    return int(n->toInt());
}

// Moves to another item and shows it; true only when the display was carried out. With item 1
// shown and item 2 without rows, "Next" starts at 2 and settles on 3. On the last item "Next"
// finds that same item again, which is no change, so it beeps. An unknown direction changes
// nothing.
bool frmTransStmt::MoveStatementItem(const QString& direction, bool force) {
    if (m_items.empty())
        return false;
    const int last = int(m_items.size()) - 1;
    const int before = m_item;
    int at = m_item < 0 ? 0 : m_item;
    // What to show when the search finds no item with rows: "Next" and "Prev" stay on the present
    // item, while "First" and "Last" go to the end of the list itself, even though it is empty.
    int fallback = before;
    bool forward = true;
    if (direction == QLatin1String("First")) {
        at = fallback = 0;
    } else if (direction == QLatin1String("Last")) {
        at = fallback = last;
        forward = false;
    } else if (direction == QLatin1String("Next")) {
        at = qMin(at + 1, last);
    } else if (direction == QLatin1String("Prev")) {
        at = qMax(at - 1, 0);
        forward = false;
    } else {
        return false;
    }
    // The nearest item with rows in the direction of the move, from where
    // the move arrived, itself included.
    int found = -1;
    for (int i = at; forward ? i <= last : i >= 0; i += forward ? 1 : -1) {
        // Reading row 0 is the test for whether an item has rows at all, so statement rows must be
        // numbered from 0 without a gap at the start. If the lookup fails, m_item has not been
        // changed yet and the display stays valid.
        const StmtRow first = readRow(i, 0);
        if (first.failed) {
            ClearCurrentError();
            common::ShowInfo(u(kItemLookupFailed));
            return false;
        }
        if (first.found) {
            found = i;
            break;
        }
    }
    m_item = found >= 0 ? found : (fallback >= 0 ? fallback : before);
    if (m_item != before || force) {
        if (!ShowStatementItem()) {
            m_item = before;  // the grid still shows it
            updateTools();
            return false;
        }
        updateTools();
        return true;
    }
    common::Ui().beep();
    return false;
}

// Writes the two text lines that differ from item to item, 4 for the contact and 5 for the account
// and currency. The grid is a parameter because the screen grid and the print grid may stand on
// different items.
void frmTransStmt::setItemTexts(int item, LedgerGrid& grid) {
    if (item < 0 || item >= int(m_items.size()))
        return;
    const ItemKey& k = m_items[std::size_t(item)];
    Db& d = db();
    auto acct = d.prepare(QStringLiteral("SELECT COALESCE(FMutiCls, 0), COALESCE(FClsID, 0), COALESCE(FCustomer, 0), "
                                         "COALESCE(FDepartment, 0), COALESCE(FEmployee, 0) FROM GLAcct WHERE "
                                         "FAcctID = ?"));
    if (!acct)
        return;
    acct->bind(1, k.acct);
    if (!acct->next().valueOr(false))
        return;
    const bool multi = acct->getInt(0) != 0;
    // The contact by the account's flags.
    std::int32_t cls = k.cls;
    QString code = k.obj;
    // An account with several classes keeps its contact in the customer, department or employee
    // part of the key, and the first flag set in that order wins. With customer and employee both
    // flagged, the line shows class 1 and the customer's code. With none flagged, the item's own
    // class and object remain.
    if (multi) {
        if (acct->getInt(2) != 0)
            cls = 1, code = k.cust;
        else if (acct->getInt(3) != 0)
            cls = 2, code = k.dept;
        else if (acct->getInt(4) != 0)
            cls = 3, code = k.empl;
    }
    acct->reset();
    const QString contact = ShownCode(code);
    grid.setTextLineText(4, u("对方单位：(") + contact + QStringLiteral(") ") + db::GetItemName(d, cls, code) +
                                QStringLiteral("|"));
    auto cy = d.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {k.cy});
    const QString cyName = cy && !cy->isMissing() ? cy->toText().trimmed() : QString();
    grid.setTextLineText(5, u("对账类型：(") + k.acct + QStringLiteral(") ") + db::AccountNamePath(d, k.acct) +
                                QStringLiteral("|") + u("币别:") + cyName);
}

// Shows m_item in the grid and the labels. The caller sets m_item beforehand and must put the old
// index back on false, which is returned only when the rows could not be counted.
bool frmTransStmt::ShowStatementItem() {
    if (m_item < 0 || m_item >= int(m_items.size()))
        return true;
    const ItemKey& k = m_items[std::size_t(m_item)];
    Db& d = db();
    // The account and the currency must exist; the contact may be missing.
    if (db::AccountNamePath(d, k.acct).isEmpty())
        return true;
    auto cy = d.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {k.cy});
    if (!cy || cy->isMissing())
        return true;
    // From here on each way out has to call EndWait, the early return on a failed count included,
    // or the wait state would stay on.
    common::BeginWait();
    // Rows that cannot be counted are no empty statement: the grid keeps
    // what it showed and the user is told.
    const std::optional<int> rows = rowCount(m_item);
    if (!rows) {
        common::EndWait();
        ClearCurrentError();
        common::ShowInfo(u(kItemLookupFailed));
        return false;
    }
    m_rows = *rows;
    ldg->setRows(ldg->fixedRows());
    ldg->setRows(ldg->fixedRows() + m_rows);
    setItemTexts(m_item, *ldg);
    // "*" stands for a part the item does not use. Account 1122 with customer 001 and the other
    // parts "*" gives "会计科目：(1122-001)". The object code is added only for classes above 3,
    // because classes 1 to 3 are customer, department and employee, which the loop covers.
    QString label = u("会计科目：") + QStringLiteral("(") + k.acct;
    for (const QString* c : {&k.cust, &k.dept, &k.empl})
        if (*c != QLatin1String("*"))
            label += QLatin1Char('-') + *c;
    if (k.cls > 3 && k.obj != QLatin1String("*"))
        label += QLatin1Char('-') + k.obj;
    label += QLatin1Char(')');
    if (k.cust == QLatin1String("*") && k.dept == QLatin1String("*") && k.empl == QLatin1String("*")) {
        label += db::AccountFullName(d, k.acct, k.cls, k.obj, true, false);
    } else {
        QStringList parts;
        if (k.cust != QLatin1String("*"))
            parts << db::AccountFullName(d, k.acct, 1, k.cust, true, false);
        if (k.dept != QLatin1String("*"))
            parts << db::AccountFullName(d, k.acct, 2, k.dept, true, true);
        if (k.empl != QLatin1String("*"))
            parts << db::AccountFullName(d, k.acct, 3, k.empl, true, true);
        if (k.cls > 3)
            parts << db::AccountFullName(d, k.acct, k.cls, k.obj, true, true);
        label += parts.join(QLatin1Char(' '));
    }
    lblAcct->setText(label);
    lblCy->setText(u("币别：") + cy->toText().trimmed());
    // Selects the first body row, or 0 when there is none. Row 0 lies before the body, so
    // contentToolEnabled then keeps the voucher tool off.
    ldg->setCurrentRow(m_rows > 0 ? ldg->fixedRows() + 1 : 0);
    ldg->reloadRows();
    common::EndWait();
    return true;
}

// Produces the kCols cells of a statement row in column order, or an empty list when the row was
// not found. Both the grid text and the export are made from it, so they show the same values.
QStringList frmTransStmt::rowCells(int item, int row) {
    const StmtRow r = readRow(item, row);
    if (!r.found)
        return {};
    QStringList c;
    // The transaction code is shown only where it changes: rows with A, A, B read A, blank, B. The
    // row before is fetched for this comparison; row 0 has none and so shows its code.
    const StmtRow prev = row > 0 ? readRow(item, row - 1) : StmtRow();
    if (prev.found && SameCode(prev.transId, r.transId))
        c << QString();
    else
        c << ShownCode(r.transId);
    c << (r.date.isValid() ? r.date.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    c << (r.group.trimmed().isEmpty() ? QString() : r.group.trimmed() + QLatin1Char('-') + QString::number(r.num));
    c << r.exp << r.debit.toString(4) << r.credit.toString(4) << r.bal.toString(4);
    // The age in days up to the closing date. A row of 10 March whose first date is 1 March has an
    // age of 21 on 31 March, or of 30 with method 2. Method 2 falls back to the row's own date
    // when there is no first date, and rows without a date show no age.
    if (!r.date.isValid())
        c << QString();
    else if (m_agingMethod == 2)
        c << QString::number(r.firstDate.isValid() ? r.firstDate.daysTo(m_closeDate) : r.date.daysTo(m_closeDate));
    else
        c << QString::number(r.date.daysTo(m_closeDate));
    // A missing quantity arrives as 0 through the COALESCE in readRow. Leaving early keeps the
    // division below from running with 0.
    if (r.qty == 0) {
        c << QString() << QString();
    } else {
        // The price comes from the side that carries the amount: debit 500 with quantity 4 gives
        // 125, and a row with no debit and credit 300 gives 75. A debit within 1e-8 of zero counts
        // as none.
        const double price = (std::fabs(r.debit.toDouble()) > 1e-8 ? r.debit.toDouble() : r.credit.toDouble()) / r.qty;
        c << QString::number(r.qty, 'g', 15) << QString::number(price, 'g', 15);
    }
    return c;
}

QString frmTransStmt::rowText(int item, int row, QColor* back) {
    const QStringList cells = rowCells(item, row);
    if (cells.isEmpty())
        return QString();
    // cells[1] is the date, and a row without one gets the sum colour. Adding 2 turns the
    // statement row into its grid row under one heading row, so that the alternating colours match
    // the grid's own numbering.
    if (back)
        *back = cells[1].isEmpty() ? kSumBack : rgb(common::RowBackColor(row + 2));
    QString text;
    // Each cell ends with a NUL, the last one too. A row whose cells are all blank therefore still
    // yields text, and an empty result always means that there is no row to show.
    for (const QString& c : cells)
        text += c + kNul;
    return text;
}

// Opens the voucher behind the current row. The right is checked first; then the voucher's entry 0
// is looked up, so that a row whose voucher does not exist is passed over silently while a failed
// query is reported.
void frmTransStmt::openVoucher() {
    if (!admin::HasAccess(0, 1, 2, true))
        return;
    if (ldg->rows() <= ldg->fixedRows())
        return;
    auto failed = [] {
        ClearCurrentError();
        common::ShowMessageBox(u(kVoucherOpenFailed), common::MsgStyle::Information, u("信息提示"));
    };
    // With no body row selected the index becomes negative, for example 0 - 1 - 1 = -2; readRow
    // answers that with "not found" and nothing opens.
    const StmtRow r = readRow(m_item, ldg->currentRow() - ldg->fixedRows() - 1);
    if (r.failed)
        return failed();
    if (!r.found || r.group.isEmpty())
        return;
    auto entry0 = db().scalar(QStringLiteral("SELECT 1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND "
                                             "FEntryID = 0"),
                              {r.period, r.group, r.num});
    if (!entry0)
        return failed();
    if (entry0->isMissing())
        return;  // an opening row, a sum row, a voucher gone meanwhile
    books::OpenLedgerVoucher(db(), r.period, r.group, r.num, btnVchNav);
}

// The step function of the voucher buttons. It walks from the current row, or from either end, to
// the nearest row with an existing voucher. The result is "OK", "EOF" or "BOF" when the rows run
// out, "Refused" when the voucher may not be shown, or the step itself if it is unknown.
QString frmTransStmt::navigate(const QString& direction) {
    const int fixed = ldg->fixedRows();
    const int rows = ldg->rows();
    if (rows <= fixed)
        return QStringLiteral("EOF");
    int row = 0;
    bool forward = true;
    if (direction == QLatin1String("First")) {
        row = fixed + 1;
    } else if (direction == QLatin1String("Next")) {
        row = ldg->currentRow() + 1;
    } else if (direction == QLatin1String("Prev")) {
        row = ldg->currentRow() - 1;
        forward = false;
    } else if (direction == QLatin1String("Last")) {
        row = rows;
        forward = false;
    } else {
        return direction;
    }
    for (;;) {
        if (forward && row > rows)
            return QStringLiteral("EOF");
        if (!forward && row <= fixed)
            return QStringLiteral("BOF");
        const StmtRow r = readRow(m_item, row - fixed - 1);
        if (r.found && !r.group.isEmpty()) {
            auto entry0 = db().scalar(QStringLiteral("SELECT 1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND "
                                                     "FNum = ? AND FEntryID = 0"),
                                      {r.period, r.group, r.num});
            if (entry0 && !entry0->isMissing()) {
                if (const QString refused = voucher::ForbiddenVoucherText(db(), r.period, r.group, r.num);
                    !refused.isEmpty()) {
                    common::ShowInfo(refused);  // as the drill-down refuses it; the window stays where it is
                    return QStringLiteral("Refused");
                }
                // The voucher found is handed over in the shared VoucherToOpen; the returned text
                // carries just the outcome. All four fields must be set before "OK" is returned.
                // The grid's selection follows only now, so a refused or fruitless step leaves it
                // where it was.
                voucher::VoucherToOpen.mode = voucher::VoucherMode::View;
                voucher::VoucherToOpen.FPeriod = r.period;
                voucher::VoucherToOpen.FGroup = r.group;
                voucher::VoucherToOpen.FNum = r.num;
                ldg->setCurrentRow(row);
                return QStringLiteral("OK");
            }
        }
        row += forward ? 1 : -1;
    }
}

// Lays out the statements from item `first` on, or just that one, below each other in the print
// grid. Two statements of 5 and 3 rows start at rows 2 and 7; `next` ends at 10, so the grid gets
// 9 rows. Items without rows take no block and no sheet.
void frmTransStmt::preparePrintGrid(int first, bool single) {
    ldgPrint->setCols(kCols);
    ldgPrint->setFixedRows(1);
    for (int c = 1; c <= kCols; ++c) {
        ldgPrint->setColWidth(c, ldg->colWidth(c));
        ldgPrint->setColHidden(c, ldg->colHidden(c));
        ldgPrint->setColFormat(c, ldg->colFormat(c));
        ldgPrint->setColAlignment(c, ldg->colAlignment(c));
    }
    ldgPrint->setFrozenCols(ldg->frozenCols());
    ldgPrint->setBodyFont(ldg->bodyFont());
    ldgPrint->setLedgerName(u(kStatementCaption));
    for (int line = 1; line <= 3; ++line)
        ldgPrint->setTextLineText(line, ldg->textLineText(line));
    ldgPrint->setTextLineFont(1, ldg->textLineFont(1));
    // Loops over a copy of the set, because clearing a break may change the original while it is
    // being walked. Breaks from an earlier print would otherwise split the new layout at the wrong
    // rows.
    for (int r : std::set<int>(ldgPrint->pageBreakRows()))
        ldgPrint->setRowPageBreak(r, false);
    m_printBlocks.clear();
    m_printed.clear();
    int next = ldgPrint->fixedRows() + 1;
    for (int i = first; i < int(m_items.size()); ++i) {
        const std::optional<int> counted = rowCount(i);
        if (!counted) {
            // A statement left out unseen would print as if it had no
            // lines: nothing is laid out.
            ClearCurrentError();
            common::ShowInfo(u(kItemLookupFailed));
            m_printBlocks.clear();
            m_printed.clear();
            // Back to the first body row, so that setRows below leaves the heading alone.
            next = ldgPrint->fixedRows() + 1;
            break;
        }
        const int n = *counted;
        if (n > 0) {
            if (!m_printBlocks.empty())
                ldgPrint->setRowPageBreak(next, true);  // every statement starts a sheet
            m_printBlocks.emplace_back(i, next);
            m_printed.push_back(i);
            next += n;
        }
        if (single)
            break;
    }
    ldgPrint->setRenumberPages(true);
    ldgPrint->setRows(next - 1);
    ldgPrint->reloadRows();
    if (!m_printBlocks.empty())
        setItemTexts(m_printBlocks.front().first, *ldgPrint);
}

// Puts the contact and account lines of the statement that owns the sheet's first row into the
// print grid. A statement that runs over several sheets keeps its own lines, because any row
// inside a block leads back to that block.
void frmTransStmt::printPageStart(int firstRow) {
    for (auto it = m_printBlocks.rbegin(); it != m_printBlocks.rend(); ++it)
        if (firstRow >= it->second) {
            setItemTexts(it->first, *ldgPrint);
            return;
        }
}

// Fills the print grid just before it is used; printing from another grid needs no preparation.
// qMax turns the "no item" index -1 into 0, and with an empty item list the layout simply has no
// blocks.
void frmTransStmt::beforeGridPrint(LedgerGrid& source, bool preview) {
    if (&source != ldgPrint)
        return;
    if (preview) {
        // 打印预览: the statement shown.
        preparePrintGrid(qMax(m_item, 0), true);
        return;
    }
    // 打印全部: from the statement shown, or from the first one.
    const bool fromCurrent = common::ShowMessageBox(u(kPrintAllQuestion),
                                                    common::MsgStyle::YesNo | common::MsgStyle::Information,
                                                    u("系统提示")) == common::MsgResult::Yes;
    preparePrintGrid(fromCurrent ? qMax(m_item, 0) : 0, false);
    // The window shows the last statement printed, as printing one by one would.
    if (!m_printed.empty() && m_printed.back() != m_item) {
        const int shown = m_item;
        m_item = m_printed.back();
        // If the last printed statement cannot be displayed, the index returns to the one the grid
        // still shows; otherwise row texts and grid would belong to different items.
        if (!ShowStatementItem())
            m_item = shown;
    }
}

// Exports the statement now shown, with the row count taken from the grid at the start. A column
// is declared as a number or as text by its grid format, and the row callback makes the same test,
// so the two must stay in step.
int frmTransStmt::exportAll() {
    const int rows = ldg->rows() - ldg->fixedRows();
    return exportBook(
        u(kStatementCaption), QStringLiteral("F004049"),
        [this, rows](common::ExpData& exp) {
            exp.SetColumnCount(kCols);
            const QStringList heads = QString::fromUtf8(kStatementHeading).split(QLatin1Char('|'));
            for (int c = 1; c <= kCols; ++c) {
                exp.SetColumnCaption(c, heads.value(c - 1));
                exp.SetColumnWidth(c, 80);
                const bool amount = ldg->colFormat(c) == QLatin1String(common::kAmountFormat);
                exp.SetColumnType(c, amount ? common::ExportType::Double : common::ExportType::Text);
            }
            exp.SetRowCount(rows);
        },
        [this](std::int32_t row, common::ColData& data) {
            // The export counts rows from 1, rowCells from 0. An amount whose text cannot be
            // parsed leaves its cell unset.
            const QStringList cells = rowCells(m_item, row - 1);
            for (int c = 1; c <= kCols && c <= cells.size(); ++c) {
                const QString& t = cells[c - 1];
                if (ldg->colFormat(c) == QLatin1String(common::kAmountFormat)) {
                    if (auto m = Money::parse(t))
                        data.setValue(c, *m);
                } else {
                    data.setValue(c, t);
                }
            }
        });
}

// Builds again from the settings last confirmed, so a filter dialog that was changed and then
// cancelled has no influence. The dialog is read only if nothing has been confirmed yet.
void frmTransStmt::refreshCommand() {
    saveLayout();
    if (m_filter)
        buildFrom(*m_filter);
    else
        BuildContactStatement();
}

void frmTransStmt::filterCommand() {
    if (books::RunBookFilter(StatementLauncher::filter()))
        BuildContactStatement();
}

bool frmTransStmt::runContentCommand(const QString& tool) {
    return books::RunCommandTable(
        tool,
        {
            {"Refresh", [this] { refreshCommand(); }},
            {"Filter", [this] { filterCommand(); }},
            {kVoucherTool, [this] { openVoucher(); }},
            {"ColWidth",
             [this] {
                 // The restored widths are saved at once, so the next window opens with them as
                 // well.
                 setDefaultWidths();
                 saveLayout();
             }},
            {"Export", [this] { exportAll(); }},
        },
        [this](const QString& move) { MoveStatementItem(move); });
}

// The page moves stay enabled at either end of the list, where MoveStatementItem answers with a
// beep. The voucher tool depends on the selected row, which is why the constructor ties
// updateTools to rowChanged.
bool frmTransStmt::contentToolEnabled(const QString& tool) const {
    const bool any = !m_items.empty();
    if (tool == QLatin1String("First") || tool == QLatin1String("Prev") || tool == QLatin1String("Next") ||
        tool == QLatin1String("Last"))
        return any;
    if (tool == QLatin1String(kVoucherTool))
        return any && ldg->currentRow() > ldg->fixedRows();
    return true;
}

// Runs from closeEvent and again from the destructor, which also covers a window destroyed without
// being closed. The flag lets the work happen once. m_temp must still be open at this point, since
// the rows under m_key are deleted through it.
void frmTransStmt::unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    DeleteScratchRows(m_temp, m_key);
    saveLayout();
    // Last: the dialog's unload may open the former year's set again.
    StatementLauncher::unloadFilter();
}

void frmTransStmt::closeEvent(QCloseEvent* event) {
    unload();
    BookWindow::closeEvent(event);
}

}  // namespace qb::contacts
