/*
 * Shows a multi-column ledger in a grid, prints it directly or on note forms, exports it and opens
 * the voucher behind a row. The generator writes the body rows to the scratch table GLMclData
 * under this window's key, and screen, export and note printing read them back through rowCells.
 * The settings, the run result and the header rows are shared state: a rebuild replaces m_settings
 * and m_run first, and the column arithmetic, the headers and the row query follow from them. Grid
 * columns and rows count from 1, the rows in the table from 0.
 */
#include "books/multicol/frmMCLdg.h"

#include "admin/rights.h"
#include "books/balances/balance_books.h"
#include "books/balances/balance_note_print.h"
#include "books/balances/balance_window_helpers.h"
#include "books/multicol/dlgListMCLdg.h"
#include "books/quantity/dlgQSLFilter.h"
#include "books/shell/content_commands.h"
#include "books/shell/ledger_helpers.h"
#include "books/subledger/frmSubLdg.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/command_table.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/note_print_setup.h"
#include "common/progress.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/scratch_db.h"
#include "db/upgrade/schema_additions.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/note_print/note_printer.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

BookWindowSetup McSetup() {
    return LedgerBookSetup(QStringLiteral("frmMCLdg"), 6, 3017, 3042, u(kMcLedgerCaption));
}

constexpr auto number = &LedgerNumberText;

QString money(Money m) {
    return m.toString(4);
}

// A count of zero gives an empty string, so a ledger with no columns on a side gets no header
// cells for it.
QString repeat(const QString& s, int n) {
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

}  // namespace

// Ends silently without a scratch database, because the window keeps its rows there. The launcher
// gets three callbacks: create makes the window around the launcher's filter dialog, accepted runs
// the first build, and cancelled unloads the dialog again.
void OpenMultiColumnLedger() {
    if (!db::TempDb())
        return;
    // A set made by an earlier build at the same upgrade stamp (so never
    // repaired at its opening) gets its definition tables now.
    if (Db* set = db::CurrentDb(); set && (!set->columnExists(QStringLiteral("GLMcLdg"), QStringLiteral("FLdgID")) ||
                                           !set->tableExists(QStringLiteral("GLMclCol")))) {
        (void)db::AddMissingTemplateSchema(*set);
        ClearCurrentError();
    }
    BookLaunch launch;
    launch.object = 6;
    launch.functionId = QStringLiteral("F003016");
    launch.windowName = QStringLiteral("frmMCLdg");
    BookOpening<frmMCLdg> o;
    o.create = [](Db& db) { return new frmMCLdg(db, *db::TempDb(), &McLedgerLauncher::filter()); };
    o.accepted = [](frmMCLdg& w) {
        SettleAfterDialog();
        w.BuildMultiColumnLedger();
    };
    o.cancelled = [] { McLedgerLauncher::unloadFilter(); };
    McLedgerLauncher::open(launch, o);
}

void RegisterMultiColumnLedgerCommands() {
    common::RegisterNavigatorCommand({QStringLiteral("Account"), QStringLiteral("mnuWMCLdg"), u("多栏账"),
                                      [] { OpenMultiColumnLedger(); }});
}

// Prepares tools, labels, grid callbacks and the scratch table, but builds no ledger; the rows
// come only with BuildMultiColumnLedger, after the dialog was accepted.
frmMCLdg::frmMCLdg(Db& db, Db& temp, dlgListMCLdg* dialog, QWidget* parent)
    : BookWindow(db, McSetup(), parent), m_temp(temp), m_dialog(dialog) {
    setWindowTitle(u(kMcLedgerCaption));
    // The window becomes the dialog's parent and so deletes it with itself. The flags are passed
    // along because QWidget::setParent without them clears the window flags, and the dialog would
    // turn into an embedded child widget.
    m_dialog->setParent(this, m_dialog->windowFlags());
    btnVchNav = addVoucherNavButton([this](const QString& step) { return navigate(step); });
    addContentTool(QLatin1String(kFileBand), QStringLiteral("Export"), u("引出..."));
    addSeparator(QLatin1String(kViewBand));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("Voucher"), u("记账凭证(&V)"));
    addContentTool(QLatin1String(kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    auto* caption = new QLabel(u("账簿名称："), this);
    lblLdgName = new QLabel(this);
    lblLdgName->setObjectName(QStringLiteral("lblLdgName"));
    lblObj = new QLabel(this);
    lblObj->setObjectName(QStringLiteral("lblObj"));
    lblObj->hide();
    topRow()->insertWidget(0, caption);
    topRow()->insertWidget(1, lblLdgName);
    topRow()->addWidget(lblObj);

    // The grids hold no ledger text of their own: they ask for each row by number, and rowText
    // fetches it from the scratch table. Both grids share the one source, so print and screen
    // agree.
    ldg->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this](int) { updateTools(); });
    onRowDrill([this] { Bar_Click(QStringLiteral("Voucher")); }, [this] { Bar_Click(QStringLiteral("Voucher")); });
    common::SetLedgerFooter(*ldg, 0);
    ldg->setLedgerName(u(kMcLedgerCaption));
    // Every row this window writes or reads in GLMclData carries this key, which keeps it apart
    // from the rows of other windows in the same table.
    m_key = db::NewScratchKey(QStringLiteral("MclLdg"), m_temp);
    if (!m_temp.tableExists(QStringLiteral("GLMclData")))
        for (const db::TableDdl& t : MultiColumnScratchTables())
            (void)m_temp.execScript(t.ddl);
    m_baseCy = common::CurrentSession.baseCurrency;
    // The names are filed under the upper-case currency id, and rowCells looks them up in upper
    // case too, so differences of case between GLCy and the ledger rows do not lose a name.
    if (auto q = db.prepare(QStringLiteral("SELECT FCyID, FCyName FROM GLCy"))) {
        while (q->next().valueOr(false))
            m_cyNames.insert(q->getText(0).toUpper(), q->getText(1));
    }
    ClearCurrentError();
}

frmMCLdg::~frmMCLdg() {
    unload();
    McLedgerLauncher::forget(this);
}

dlgListMCLdg* frmMCLdg::makeFilterDialog() {
    return new dlgListMCLdg();
}

// Called from both closeEvent and the destructor; the flag makes the second call do nothing, so
// the rows are deleted and the layout is saved once.
void frmMCLdg::unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The prepared query reads GLMclData, so it is let go before the rows are deleted.
    m_rowQuery.reset();
    (void)m_temp.exec(QStringLiteral("DELETE FROM GLMclData WHERE FUID = ?"), {m_key});
    // With ledger id 0 layoutId is empty, and there is nothing to file a layout under.
    if (m_settings.ldgId != 0)
        common::SaveLedgerLayout(db(), layoutId(), pageSettings(), *ldg);
    ClearCurrentError();
}

void frmMCLdg::closeEvent(QCloseEvent* event) {
    unload();
    BookWindow::closeEvent(event);
}

// The key of the stored column layout, for example "MC12" or "MCC12" for definition 12. The two
// styles place their columns differently, so each needs a layout of its own.
QString frmMCLdg::layoutId() const {
    if (m_settings.ldgId == 0)
        return QString();
    return (m_settings.balanceStyle ? QStringLiteral("MCC") : QStringLiteral("MC")) + QString::number(m_settings.ldgId);
}

// Grid column of ledger column k, counted from 1 with the debit columns first. Columns 1 to 8 are
// fixed; then come four balance columns (9 to 12) in the balance style, or one original-currency
// amount (9) otherwise. A debit side of two or more columns is followed by its total, which moves
// the credit columns one to the right. With 3 debit and 2 credit columns and no balance style, k =
// 3 is grid column 12 and k = 4 is 14, with the debit total at 13.
int frmMCLdg::gridColumn(int k) const {
    const int d = m_run.debitColumns;
    const int t1 = d >= 2 ? 1 : 0;
    const int base = m_settings.balanceStyle ? 12 : 9;
    return k <= d ? base + k : base + k + t1;
}

// Returns 0 when the side has fewer than two columns and so no total; noteFieldValue relies on
// column 0 reading as an empty cell.
int frmMCLdg::debitTotalColumn() const {
    const int d = m_run.debitColumns;
    return d >= 2 ? (m_settings.balanceStyle ? 12 : 9) + d + 1 : 0;
}

// Follows the last credit column. With 3 debit and 2 credit columns outside the balance style this
// is 9 + 5 + 1 + 1 = 16.
int frmMCLdg::creditTotalColumn() const {
    const int n = int(m_run.columns.size());
    const int t1 = m_run.debitColumns >= 2 ? 1 : 0;
    return m_run.credits() >= 2 ? (m_settings.balanceStyle ? 12 : 9) + n + t1 + 1 : 0;
}

// Outside the balance style the direction and the balance close the grid, so 3 debit and 2 credit
// columns give 5 + 11 + 2 = 18, with the direction at 17 and the balance at 18. In the balance
// style the last column is a ledger column or a side's total.
int frmMCLdg::lastColumn() const {
    const int n = int(m_run.columns.size());
    const int t = (m_run.debitColumns >= 2 ? 1 : 0) + (m_run.credits() >= 2 ? 1 : 0);
    return m_settings.balanceStyle ? n + 12 + t : n + 11 + t;
}

// Composes the header as strings with one "|" after each cell. Each row must hold the same number
// of cells as lastColumn and follow the same order as rowCells, or captions stand over the wrong
// values. Ledgers with quantities get three header rows, the others two.
void frmMCLdg::buildHeaders() {
    const bool q = m_run.quantities;
    const bool bal = m_settings.balanceStyle;
    const int d = m_run.debitColumns, c = m_run.credits();
    const QString m = q ? QString() : QStringLiteral("$");
    auto colText = [&](int k) { return m_run.columns[std::size_t(k)]; };
    // Row 1.
    QString r1 = QStringLiteral("|||日期%1|凭证字号%1|摘      要%1|币别%1|汇率%1|").arg(m);
    r1 += bal ? QStringLiteral("借方金额%1|贷方金额%1|借%1|余    额%1|").arg(m) : QStringLiteral("原币金额%1|").arg(m);
    // A single column gets one cell. With d columns there are d cells marked "+" and one more for
    // the total, so d = 3 adds four cells, the same number that group2 adds to row 2.
    if (d == 1)
        r1 += u("借    方") + m + QStringLiteral("|");
    else if (d >= 2)
        r1 += u("借    方") + repeat(QStringLiteral("+|"), d) + QStringLiteral("|");
    // With debit columns present, row 1 names the sides and row 2 the columns. A ledger with
    // credit columns only has no side heading: its captions move up into row 1, and row 2 gets
    // empty cells to match.
    if (d > 0) {
        if (c == 1)
            r1 += u("贷    方") + m + QStringLiteral("|");
        else if (c >= 2)
            r1 += u("贷    方") + repeat(QStringLiteral("+|"), c) + QStringLiteral("|");
    } else {
        for (int k = 0; k < c; ++k) {
            const McColumn& col = colText(k);
            r1 += col.amount() ? col.caption + m + QStringLiteral("|") : QStringLiteral("+|");
        }
        if (c >= 2)
            r1 += u("合计") + m + QStringLiteral("|");
    }
    if (!bal)
        r1 += QStringLiteral("借%1|余    额%1|").arg(m);
    // Row 2.
    QString r2 = QStringLiteral("|||||||||");
    if (bal)
        r2 += u("|贷||");
    // Row 2 of one side: a caption for each amount column, "+" for the others, then the total. A
    // single column adds an empty cell, since row 1 already names it.
    auto group2 = [&](int from, int count) {
        QString s;
        if (count >= 2) {
            for (int k = from; k < from + count; ++k) {
                const McColumn& col = colText(k);
                s += col.amount() ? col.caption + QStringLiteral("|") : QStringLiteral("+|");
            }
            s += u("合计|");
        } else if (count == 1) {
            s += QStringLiteral("|");
        }
        return s;
    };
    r2 += group2(0, d);
    if (d > 0)
        r2 += group2(d, c);
    else
        r2 += repeat(QStringLiteral("|"), c >= 2 ? c + 1 : c);
    if (!bal)
        r2 += u("贷||");
    // Row 3.
    QString r3;
    if (q) {
        r3 = QStringLiteral("|||$|$|$|$|$|$|");
        if (bal)
            r3 += QStringLiteral("$|$|$|");
        // Row 3 of one side. An amount column is recognised by a quantity column two places before
        // it, as in 数量, 单价, 金额 at indexes 0, 1 and 2; the k >= 2 test keeps that look back inside
        // the list.
        auto group3 = [&](int from, int count) {
            QString s;
            if (count >= 2) {
                for (int k = from; k < from + count; ++k) {
                    const McColumn& col = colText(k);
                    if (col.quantity)
                        s += u("数量|");
                    else if (col.price)
                        s += u("单价|");
                    else if (k >= 2 && colText(k - 2).quantity)
                        s += u("金额|");
                    else
                        s += QStringLiteral("%|");
                }
                s += QStringLiteral("%|");
            } else if (count == 1) {
                s += QStringLiteral("$|");
            }
            return s;
        };
        r3 += group3(0, d);
        r3 += group3(d, c);
        if (!bal)
            r3 += QStringLiteral("$|$|");
    }
    // The composed strings are kept as they are in m_marks, while m_header receives the rows as
    // they are displayed, searched by noteFieldValue and used for export names.
    m_marks[0] = r1, m_marks[1] = r2, m_marks[2] = r3;
    ldg->unmergeAll();
    m_header[0] = common::FillTwoRowHeader(*ldg, 1, r1);
    if (q) {
        m_header[1] = common::FillThreeRowHeader(*ldg, 2, r2);
        m_header[2] = common::FillThreeRowHeader(*ldg, 3, r3);
    } else {
        m_header[1] = r2;
        m_header[0] = MergedHeading(*ldg, m_header[0], m_header[1]);
    }
}

QString frmMCLdg::headerRow(int row) const {
    return row >= 1 && row <= 3 ? m_header[row - 1] : QString();
}

// One-line caption of a column for the export. A column inside a group has an empty cell in row 1,
// so the search goes left to the nearest filled one, and the texts of the lower header rows are
// appended to it.
QString frmMCLdg::fullHeaderText(int col) const {
    const int rows = headerRows();
    auto cell = [&](int row, int c) { return m_header[row - 1].split(QLatin1Char('|')).value(c - 1).trimmed(); };
    QString top = cell(1, col);
    for (int c = col - 1; top.isEmpty() && c >= 1; --c)
        top = cell(1, c);
    QString text = top + cell(2, col).remove(QLatin1Char('+'));
    if (rows == 3)
        text += cell(3, col);
    return text;
}

// Needs m_settings, m_run and the ledger name label of the new run. Column count and fixed rows
// are set before the headers are filled, and the body rows are added after them.
void frmMCLdg::setUpGrid() {
    const int last = lastColumn();
    ldg->setCols(last);
    ldg->setFixedRows(headerRows());
    ldg->setRows(headerRows());
    for (int c = 1; c <= last; ++c) {
        ldg->setColHidden(c, false);
        if (c >= 8) {
            ldg->setColAlignment(c, 1);
            ldg->setColFormat(c, kAmountFormat);
        }
    }
    ldg->setColAlignment(4, 0);
    ldg->setColAlignment(last - 1, 2);
    buildHeaders();
    ldg->setRows(headerRows() + int(m_run.rows));
    // The layout is loaded after the columns exist; the hiding rules come later still, so a stored
    // layout cannot bring back a column that the current settings hide.
    if (!common::LoadLedgerLayout(db(), layoutId(), pageSettings(), *ldg))
        resetLayout();
    // Period, voucher group and voucher number stay in the grid as hidden data: column 3 decides
    // whether a row has a voucher to open.
    for (int c = 1; c <= 3; ++c)
        ldg->setColHidden(c, true);
    db::AccountSetCalendar calendar(db());
    m_title = lblLdgName->text();
    ldg->setTextLineText(1, m_title + common::UnclosedSuffix(calendar, m_settings.startPeriod));
    hideByRules();
}

// Hides columns that the settings make redundant. It only hides and never shows, so it has to run
// after every resetLayout, which makes the columns from 4 on visible again.
void frmMCLdg::hideByRules() {
    const int last = lastColumn();
    if (m_settings.cyMode == 0) {
        ldg->setColHidden(7, true);
        ldg->setColHidden(8, true);
        // Column 9 is the original-currency amount only outside the balance style; in the balance
        // style it is the debit amount and must stay.
        if (!m_settings.balanceStyle)
            ldg->setColHidden(9, true);
    } else if (m_settings.cyMode == 1) {
        ldg->setColHidden(7, true);
    }
    // ownColumn counts from 0 and is negative when there is none, while gridColumn counts from 1.
    // The column stays visible when either side has just one column.
    const int d = m_run.debitColumns, c = m_run.credits();
    if (d != 1 && c != 1 && m_run.ownColumn >= 0)
        ldg->setColHidden(gridColumn(m_run.ownColumn + 1), true);
    // The balance style already shows debit and credit in columns 9 and 10, so a side's single
    // column or its total would repeat them. With 1 debit and 3 credit columns, 13 and the credit
    // total 17 are hidden; with 3 debit and 1 credit, the debit total 16 and the credit column 17.
    if (m_settings.balanceStyle) {
        if (d == 1) {
            ldg->setColHidden(13, true);
            ldg->setColHidden(c == 1 ? 14 : last, true);
        } else if (d >= 2 && c == 1) {
            ldg->setColHidden(last, true);
            ldg->setColHidden(last - 1, true);
        }
        ldg->setColAlignment(11, 2);
    }
    // setUpGrid gave column 8 the amount format with the others; the exchange rate replaces it
    // here. exportLedger compares with this same pattern, so both places must change together.
    ldg->setColFormat(8, QStringLiteral("######0.00######"));
}

// Puts back the preset widths, measured in the grid's own width unit, and shows the columns from 4
// on. It knows nothing of the settings' hiding rules, so callers follow it with hideByRules.
void frmMCLdg::resetLayout() {
    const int w = WidthUnit(*ldg);
    const int last = lastColumn();
    ldg->setFrozenCols(1);
    for (int c = 1; c <= last; ++c) {
        ldg->setColHidden(c, c <= 3);
        int width = 14;
        if (c == 4 || c == 5)
            width = 8;
        else if (c == 6)
            width = 20;
        else if (c == 7 || c == 8)
            width = 7;
        else if (m_settings.balanceStyle && c == 11)
            width = 4;
        else if (!m_settings.balanceStyle && c == last - 1)
            width = 3;
        if (c > 3)
            ldg->setColWidth(c, width * w);
    }
}

// Takes fresh settings from the dialog. A refresh calls RebuildMultiColumnLedger directly and so
// repeats the last query, whatever the dialog holds by then.
void frmMCLdg::BuildMultiColumnLedger() {
    m_settings = m_dialog->settings();
    RebuildMultiColumnLedger();
}

// Runs the generator with m_settings and then refreshes everything that depends on the result:
// totals, labels, headers, layout and row lines, and at last the rows themselves.
void frmMCLdg::RebuildMultiColumnLedger() {
    db::AccountSetCalendar calendar(db());
    const QString range = common::PeriodRangeCaption(calendar, 0, m_settings.startPeriod, m_settings.endPeriod, true);
    lblPeriod->setProperty("Tag", range);
    lblPeriod->setText(u("会计期间：") + range);
    lblCy->setText(m_settings.cyMode == 3 ? u("币别：所有币别") : u("币别：") + m_settings.cyName);
    // An item range with both bounds blank selects nothing in particular, so it is switched off
    // both in the dialog, for the next query, and in the settings of this run.
    if (m_settings.itemFilter && m_settings.objLow.trimmed().isEmpty() && m_settings.objHigh.trimmed().isEmpty()) {
        m_dialog->clearItemRange();
        m_settings.itemFilter = false;
    }
    // The row query names the columns of the previous run and reads the table that the generator
    // is about to fill, so it is dropped here; rowCells prepares a new one when first asked.
    m_rowQuery.reset();
    McLedgerGenerator g(db(), m_temp, m_key);
    McLedgerRun run = g.run(m_settings);
    // The body is emptied down to the header rows, and m_run keeps the previous result.
    if (run.outcome == McOutcome::BadAccount) {
        ldg->setRows(ldg->fixedRows());
        return;
    }
    // A cancelled run is shown like a finished one, with the number of rows it reports. Other
    // outcomes leave the grid as it stands.
    if (run.outcome != McOutcome::Built && run.outcome != McOutcome::Cancelled)
        return;
    m_run = std::move(run);
    // A side's 合计 counts its amount columns (not the ledger account's own
    // one), each entry once: a column shown beside one that holds it as well
    // (its parent account's, or the same account or item again) is left out
    // of the sum.
    {
        const auto& cols = m_run.columns;
        const int n = int(cols.size());
        auto counted = [&](int k) {
            const McColumn& c = cols[std::size_t(k)];
            return c.amount() && k != m_run.ownColumn &&
                   (m_run.detailLedger || c.acct.compare(m_run.ledgerAcct, Qt::CaseInsensitive) != 0);
        };
        // Whether column o already holds all that column c holds. Without a class and with item
        // "*", o takes in its account and the accounts under it; otherwise account, class and item
        // must all be equal.
        auto covers = [](const McColumn& o, const McColumn& c) {
            const bool same = o.acct.compare(c.acct, Qt::CaseInsensitive) == 0;
            if (o.cls == 0 && o.obj == QLatin1String("*"))
                return same || db::IsUnderAccount(c.acct, o.acct);
            return same && o.cls == c.cls && o.obj == c.obj;
        };
        m_inTotal.assign(std::size_t(n), 0);
        // An item ledger sums the items of one class a side (the class of
        // its first column), as its opening takes one class: an entry names
        // an item of each class it is kept by.
        std::optional<std::int32_t> sideClass[2];
        for (int k = 0; k < n; ++k) {
            if (!counted(k))
                continue;
            const McColumn& c = cols[std::size_t(k)];
            auto& first = sideClass[c.dir == 0 ? 0 : 1];
            if (m_run.detailLedger) {
                if (!first)
                    first = c.cls;
                else if (*first != c.cls)
                    continue;
            }
            bool covered = false;
            // A column drops out of the total when another counted column of its side covers it.
            // Two equal columns cover each other, and then j < k lets only the first one count.
            // With account A, its child A1 and A again, the flags are 1, 0, 0.
            for (int j = 0; j < n && !covered; ++j)
                covered = j != k && counted(j) && cols[std::size_t(j)].dir == cols[std::size_t(k)].dir &&
                          covers(cols[std::size_t(j)], cols[std::size_t(k)]) &&
                          (!covers(cols[std::size_t(k)], cols[std::size_t(j)]) || j < k);
            m_inTotal[std::size_t(k)] = !covered;
        }
    }
    // The labels are filled before setUpGrid, which takes the ledger name from lblLdgName for the
    // title line.
    lblLdgName->setText(m_run.ledgerName);
    lblObj->setText(m_run.itemLabel);
    lblObj->setVisible(!m_run.itemLabel.isEmpty());
    const QString company = db().scalar(QStringLiteral("SELECT FCompany FROM GLPref")).valueOr(Value()).toText();
    ldg->setTextLineText(3, u("单位名称：") + company + QStringLiteral("|") + lblPeriod->text() + QStringLiteral("|") +
                                lblCy->text());
    ldg->setTextLineText(4, m_run.itemLabel);
    ldg->setForwardLines(m_settings.forwardLines);
    setUpGrid();
    groupRowLines();
    common::SaveLedgerLayout(db(), layoutId(), pageSettings(), *ldg);
    m_referenceRow = 0;
    ldg->reloadRows();
    ldg->setCurrentRow(headerRows() + 1);
    updateTools();
    ShowQueryRowCount(m_run.rows);
}

// The separator lines of the body rows, every QtyLedgerLineInterval rows
// counted from the last balance or opening row above; a period's total
// rows close their block: the line above "本期合计" (and "结转下年") is
// drawn, none under the total rows themselves.
void frmMCLdg::groupRowLines() {
    // At least 1, because the interval is used as a divisor below.
    const int n = std::max(1, QtyLedgerLineInterval);
    const int first = headerRows() + 1;
    for (int row = first; row <= ldg->rows(); ++row)
        ldg->setRowHideHorzLine(row, false);
    auto q = m_temp.prepare(QStringLiteral("SELECT FRID, FExp FROM GLMclData WHERE FUID = ? ORDER BY FRID"));
    if (!q)
        return;
    q->bind(1, m_key);
    int reference = 0;
    (void)q->forEach([&] {
        // The row numbers in the table start at 0, so with two header rows FRID 0 is grid row 3.
        // rowText does the reverse.
        const int row = first + int(q->getInt(0));
        if (row > ldg->rows())
            return;
        const QString exp = q->getText(1);
        if (exp == u(kMcBalanceText) || exp == u(kMcOpeningText) || exp == u(kMcCarriedInText))
            reference = row;
        // The line is drawn where the distance to the reference row is a multiple of n: with n = 5
        // and the reference at row 4, below rows 4, 9 and 14.
        ldg->setRowHideHorzLine(row, reference % n != row % n);
        if (exp.startsWith(u(kMcYearTotalText))) {
            ldg->setRowHideHorzLine(row, true);
        } else if (exp.startsWith(u(kMcPeriodTotalText)) || exp.startsWith(u(kMcCarryText))) {
            // Reaches back to the row before and overrides what was set for it, which works only
            // because the rows arrive in FRID order.
            if (row > first)
                ldg->setRowHideHorzLine(row - 1, false);
            ldg->setRowHideHorzLine(row, true);
        }
    });
}

// The cells of one body row, by its number from 0, in the order of the grid columns: cells[0]
// belongs to column 1. Returns an empty list when the query fails or the row does not exist. The
// query is prepared once and reused, since the grids ask row by row.
QStringList frmMCLdg::rowCells(std::int32_t rid) {
    if (!m_rowQuery) {
        QString cols;
        for (int k = 1; k <= int(m_run.columns.size()); ++k)
            cols += QStringLiteral(", FCol%1").arg(k);
        auto q = m_temp.prepare(QStringLiteral("SELECT FPeriod, FGroup, FNum, FDate, FExp, FCyID, FExchrate, FDebit, "
                                               "FCredit, FFcyAmt, FDC, FBal%1 FROM GLMclData WHERE FUID = ? AND FRID = ?")
                                    .arg(cols));
        if (!q)
            return {};
        m_rowQuery = std::move(*q);
    }
    Query& q = *m_rowQuery;
    q.reset();
    q.bindAll({m_key, rid});
    if (!q.next().valueOr(false))
        return {};
    const bool bal = m_settings.balanceStyle;
    const int d = m_run.debitColumns, c = m_run.credits(), n = int(m_run.columns.size());
    QStringList cells;
    const QString group = q.getText(1);
    const Value num = q.value(2);
    const QDate date = q.getDate(3);
    const QString exp = q.getText(4);
    cells << number(q.value(0)) << group << number(num) << (date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    // Blank without a voucher number, the bare number when the group is blank, otherwise group and
    // number joined, such as 记-12.
    cells << (num.isMissing() ? QString() : group.trimmed().isEmpty() ? number(num) : group + QLatin1Char('-') + number(num));
    cells << exp;
    const QString cy = q.getText(5).trimmed();
    // A row without a currency leaves name and rate blank. The base currency shows its name but no
    // rate, and another currency whose rate is null shows 1.
    if (cy.isEmpty())
        cells << QString() << QString();
    else
        cells << m_cyNames.value(cy.toUpper())
              << (cy.compare(m_baseCy, Qt::CaseInsensitive) == 0 ? QString()
                                                                 : (q.isNull(6) ? QStringLiteral("1") : number(q.value(6))));
    const Money debit = q.getMoney(7), credit = q.getMoney(8);
    const QString trimmed = exp.trimmed();
    // The opening, total, balance and carry rows state the balance in both
    // layouts; the entry rows only with 逐笔显示余额.
    const bool show = m_settings.balanceOnEveryRow || trimmed.contains(u(" 初 余 额")) || trimmed.contains(u("合 计")) ||
                      trimmed.contains(u("累 计")) || trimmed.contains(u("余       额")) ||
                      trimmed == u("上 年 结 转") || trimmed == u("结 转 下 年");
    if (bal) {
        cells << money(debit) << money(credit);
        cells << (show ? q.getText(10) : QString()) << (show ? number(q.value(11)) : QString());
    } else {
        cells << money(q.getMoney(9));
    }
    // The fixed fields take result columns 0 to 11, so FCol1 is at 12.
    auto value = [&](int k) { return q.value(11 + k); };  // k from 1
    // Adds the cells of one side, as many as the headers hold for it: none, one, or the columns
    // and a total. Only columns flagged in m_inTotal are summed, with missing values as zero, so
    // 100, 40 and 60 with the flags 1, 0, 1 give 160. With manyClasses the row's own debit or
    // credit stands in for the sum.
    auto side = [&](int from, int count, bool debitSide) {
        if (count >= 2) {
            Money total;
            for (int k = from; k < from + count; ++k) {
                cells << number(value(k));
                if (std::size_t(k - 1) < m_inTotal.size() && m_inTotal[std::size_t(k - 1)])
                    total += value(k).isMissing() ? Money() : value(k).toMoney();
            }
            cells << money(m_run.manyClasses ? (debitSide ? debit : credit) : total);
        } else if (count == 1) {
            if (debitSide) {
                cells << money(debit);
            } else {
                const McColumn& col = m_run.columns[std::size_t(from - 1)];
                // A single credit column on the ledger's own account shows the row's whole credit;
                // on another account it shows the column's own value.
                cells << (col.acct.compare(m_run.ledgerAcct, Qt::CaseInsensitive) == 0 ? money(credit) : number(value(from)));
            }
        }
    };
    side(1, d, true);
    side(d + 1, c, false);
    (void)n;
    if (!bal)
        cells << (show ? q.getText(10) : QString()) << (show ? number(q.value(11)) : QString());
    q.reset();
    return cells;
}

// Answers both grids. Rows up to the header count return the header strings, later ones the cells
// joined by null characters. The background starts from RowColor, and opening, balance, total and
// carry rows replace it with pale yellow.
QString frmMCLdg::rowText(int row, QColor* back) {
    if (back)
        *back = RowColor(row);
    const int headers = headerRows();
    if (row <= headers)
        return m_header[row - 1];
    const QStringList cells = rowCells(row - headers - 1);
    if (cells.isEmpty())
        return QString();
    const QString exp = cells.value(5);
    const QColor total(0xFF, 0xFF, 0xC0);
    if (exp == u(kMcBalanceText) || exp == u(kMcOpeningText) || exp == u(kMcCarriedInText)) {
        if (back)
            *back = total;
        m_referenceRow = row;
    } else if (exp.startsWith(u(kMcYearTotalText)) || exp.startsWith(u(kMcPeriodTotalText)) ||
               exp.startsWith(u(kMcCarryText))) {
        if (back)
            *back = total;
    }
    return JoinCells(cells, QChar(QChar::Null));
}

bool frmMCLdg::runContentCommand(const QString& tool) {
    return RunCommandTable(tool, {
        {"Filter", [this] { filterCommand(); }},
        {"Refresh",
         [this] {
             common::SaveLedgerLayout(db(), layoutId(), pageSettings(), *ldg);
             RebuildMultiColumnLedger();
             // The rebuild has loaded the saved layout, and this puts the preset widths back over
             // it. Since it also shows hidden columns again, hideByRules has to come after it.
             resetLayout();
             hideByRules();
         }},
        {"Voucher", [this] { openVoucher(); }},
        {"ColWidth",
         [this] {
             resetLayout();
             common::SaveLedgerLayout(db(), layoutId(), pageSettings(), *ldg);
             hideByRules();
         }},
        {"Export", [this] { exportLedger(); }},
    });
}

// The voucher tool needs a body row with a voucher number in hidden column 3, which switches it
// off on rows that carry none. Export needs the print right and a ledger that was chosen.
bool frmMCLdg::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("Voucher")) {
        const int row = ldg->currentRow();
        return row > ldg->fixedRows() && row <= ldg->rows() && !ldg->cellText(row, 3).trimmed().isEmpty();
    }
    if (tool == QLatin1String("Export"))
        return printRight() && m_settings.ldgId != 0;
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

void frmMCLdg::filterCommand() {
    // The tag still says "OK" from the previous query; without clearing it, a cancelled dialog
    // would count as accepted.
    m_dialog->setTag(QString());
    m_dialog->disableDefinitionButtons();
    m_dialog->exec();
    if (m_dialog->tag() != QLatin1String("OK"))
        return;
    // Saved before the build, because layoutId follows m_settings: afterwards the widths of the
    // old ledger would be stored under the newly chosen one.
    common::SaveLedgerLayout(db(), layoutId(), pageSettings(), *ldg);
    BuildMultiColumnLedger();
}

void frmMCLdg::openVoucher() {
    if (!admin::HasAccess(0, 1, 2, true))
        return;
    const int row = ldg->currentRow();
    if (row <= ldg->fixedRows() || ldg->cellText(row, 3).trimmed().isEmpty())
        return;
    OpenVoucherOfRow(db(), *ldg, btnVchNav);
}

// Steps to another voucher row for the voucher window. "EOF" is answered at once when the grid has
// no body rows; after a successful step the tools are set again for the new row.
QString frmMCLdg::navigate(const QString& step) {
    if (ldg->rows() <= ldg->fixedRows())
        return QStringLiteral("EOF");
    const QString answer = StepToVoucherRow(db(), *ldg, step);
    if (answer == QLatin1String("OK"))
        updateTools();
    return answer;
}

// Exports the columns visible at this moment, in grid order. The row callback holds its own copies
// of the column list and the number test, so it does not depend on the locals of this function.
void frmMCLdg::exportLedger() {
    std::vector<int> cols;
    for (int c = 1; c <= ldg->cols(); ++c)
        if (!ldg->colHidden(c) && ldg->colWidth(c) > 0)
            cols.push_back(c);
    auto numeric = [this](int c) {
        const QString f = ldg->colFormat(c);
        return ldg->colAlignment(c) == 1 &&
               (f == kAmountFormat || f == kWholeAmountFormat || f == QLatin1String("######0.00######"));
    };
    exportBook(m_run.ledgerName, QStringLiteral("F003045"),
               [&](common::ExpData& exp) {
                   exp.SetColumnCount(std::int32_t(cols.size()));
                   QStringList names;
                   for (std::size_t i = 0; i < cols.size(); ++i) {
                       const int field = int(i) + 1;
                       QString name = fullHeaderText(cols[i]);
                       // A caption already used is replaced by 字段 and the field number, for
                       // instance 字段7, so that two fields with equal headings can be told apart.
                       if (names.contains(name))
                           name = u("字段") + QString::number(field);
                       names << name;
                       exp.SetColumnCaption(field, name);
                       exp.SetColumnWidth(field, 80);
                       exp.SetColumnType(field, numeric(cols[i]) && name != u("借贷") ? common::ExportType::Double
                                                                                      : common::ExportType::Text);
                   }
                   exp.SetRowCount(std::max(0, ldg->rows() - ldg->fixedRows()));
               },
               [this, cols, numeric](std::int32_t nRow, common::ColData& data) {
                   const QStringList cells = rowCells(nRow - 1);
                   int field = 1;
                   for (int c : cols) {
                       const QString text = cells.value(c - 1);
                       // Amounts are always set, with blank or unreadable text as zero. The rate
                       // in column 8 is passed as text and left unset when blank, so a base
                       // currency row does not export a rate of 0.
                       if (numeric(c) && c != 8) {
                           data.setValue(field, Money::parse(text.isEmpty() ? QStringLiteral("0") : text).value_or(Money()));
                       } else if (!text.isEmpty()) {
                           data.setValue(field, text);
                       }
                       ++field;
                   }
               });
}

void frmMCLdg::buildAllPages() {
    MirrorGrid(*ldg, *ldgPrint);
}

// The title suffix is worked out again from the calendar as it is at printing, which may have
// moved on since the ledger was built.
void frmMCLdg::beforeGridPrint(LedgerGrid& source, bool preview) {
    (void)preview;
    db::AccountSetCalendar calendar(db());
    source.setTextLineText(1, m_title + common::UnclosedSuffix(calendar, m_settings.startPeriod));
    source.setForwardLines(m_settings.forwardLines);
}

// Picks the form by the column counts: "016" when a side has no column or just one, "017" when
// both have two or more, such as 3 and 2. Empty for all currencies together and before a ledger is
// built.
QString frmMCLdg::noteDocumentType() const {
    if (m_settings.cyMode == 3 || m_run.columns.empty())
        return QString();
    const int d = m_run.debitColumns, c = m_run.credits();
    return d == 1 || c == 1 || d == 0 || c == 0 ? QStringLiteral("016") : QStringLiteral("017");
}

// The note printer is made at the first use and belongs to the window, which its callbacks
// capture. Period text and forwarding lines are set at each call, since a new query may have
// changed them.
bool frmMCLdg::printOnNote(int action, LedgerGrid&) {
    if (!m_note) {
        m_note = new BalanceNotePrint(db(), this);
        m_note->bodyRows = [this] { return int(m_run.rows); };
        m_note->answer = [this](const QString& name, int bodyRow) { return noteFieldValue(name, bodyRow); };
        m_note->carryAnswer = [this](const QString& name, int, bool carryIn, int rows) {
            return noteCarryValue(name, carryIn, rows);
        };
    }
    // The property holds the bare period range; the label's text has the 会计期间 heading in front of
    // it.
    m_note->periodText = lblPeriod->property("Tag").toString();
    m_note->forwardLines = m_settings.forwardLines;
    return m_note->run(action == PrintAction::Preview ? common::PrintActionPreview : common::PrintActionPrint);
}

// One header cell without its "+" marks, taken from the given row only; unlike fullHeaderText it
// does not look left for a group heading. Rows outside the header give an empty text.
QString frmMCLdg::headerCell(int row, int col) const {
    if (row < 1 || row > headerRows())
        return QString();
    return m_header[row - 1].split(QLatin1Char('|')).value(col - 1).remove(QLatin1Char('+')).trimmed();
}

// Value of a named form field. An empty text means the name is known but has nothing to show;
// nullopt means it was not answered here. Names that do not depend on a row are handled before the
// check of bodyRow, which counts from 1.
std::optional<QString> frmMCLdg::noteFieldValue(const QString& name, int bodyRow) {
    const QString key = name.trimmed().toUpper();
    const bool bal = m_settings.balanceStyle;
    const int d = m_run.debitColumns, c = m_run.credits(), n = int(m_run.columns.size());
    const int base = bal ? 12 : 9;
    if (key == QLatin1String("ACCOUNTNAME"))
        return lblLdgName->text();
    if (key == QLatin1String("YEAR"))
        return db().scalar(QStringLiteral("SELECT FCurrYear FROM GLPref")).valueOr(Value()).toText();
    if (key == QLatin1String("CDIR"))
        return d == 1 ? u("贷") : u("借");
    // Skips the three characters of "币别：" in front of the name.
    if (key == QLatin1String("CYNAME"))
        return lblCy->text().mid(3);
    // "NAME" + n: a column number after the name.
    auto numbered = [&](const QString& prefix, int* k) {
        // Accepts a name only if all that follows the prefix is a number from 1 up. That keeps the
        // short prefix "C" from catching "CREDIT2", whose rest is not a number.
        if (!key.startsWith(prefix) || key.size() == prefix.size())
            return false;
        bool ok = false;
        *k = key.mid(prefix.size()).toInt(&ok);
        return ok && *k >= 1;
    };
    int k = 0;
    const bool nameOfC = numbered(QStringLiteral("CNAME"), &k) || numbered(u("栏目名称"), &k);
    if (nameOfC) {
        if (k > n || (n == 2 && d == 1))
            return QString();
        // A single debit column is stepped over, so the numbers start at the credit side: with 1
        // debit and 3 credit columns outside the balance style, CNAME1 is grid column 11 and
        // CNAME4 the credit total at 14. The field "C" with a number uses the same offset for the
        // values.
        return headerCell(d > 0 && c > 0 ? 2 : 1, base + k + (d == 1 ? 1 : 0));
    }
    if (numbered(QStringLiteral("DEBITNAME"), &k))
        return k <= d ? headerCell(2, gridColumn(k)) : QString();
    if (numbered(QStringLiteral("CREDITNAME"), &k))
        return k <= c ? headerCell(2, gridColumn(d + k)) : QString();

    if (bodyRow < 1 || bodyRow > m_run.rows)
        return std::nullopt;
    const QStringList cells = rowCells(bodyRow - 1);
    auto cell = [&](int col) { return col >= 1 ? cells.value(col - 1) : QString(); };
    if (numbered(QStringLiteral("C"), &k))
        return k <= n ? cell(base + k + (d == 1 ? 1 : 0)) : QString();
    if (numbered(QStringLiteral("DEBIT"), &k))
        return k <= d ? cell(gridColumn(k)) : QString();
    if (numbered(QStringLiteral("CREDIT"), &k))
        return k <= c ? cell(gridColumn(d + k)) : QString();
    if (key == QLatin1String("MONTH") || key == QLatin1String("DAY")) {
        const QDate date = QDate::fromString(cell(4).trimmed(), QStringLiteral("yyyy/MM/dd"));
        if (!date.isValid())
            return QString();
        return QString::number(key == QLatin1String("MONTH") ? date.month() : date.day());
    }
    if (key == QLatin1String("VCHNO"))
        return cell(5);
    if (key == QLatin1String("EXP"))
        return cell(6);
    // The balance style has the row's debit in column 9. Otherwise it is the single debit column
    // or the side's total, and empty when there is no debit column.
    if (key == QLatin1String("DEBIT")) {
        if (bal)
            return cell(9);
        return d == 1 ? cell(gridColumn(1)) : cell(debitTotalColumn());
    }
    if (key == QLatin1String("CREDIT")) {
        if (bal)
            return cell(10);
        return c == 1 ? cell(gridColumn(d + 1)) : cell(creditTotalColumn());
    }
    const int last = lastColumn();
    if (key == QLatin1String("DC") || name.trimmed() == u("借贷方向"))
        return cell(bal ? 11 : last - 1);
    if (key == QLatin1String("BALANCE") || name.trimmed() == u("余额"))
        return cell(bal ? 12 : last);
    return std::nullopt;
}

// Value for a carry line, where rows is the number, from 1, of the body row it stands for. The
// balance is simply that row's balance; debit and credit are summed, and carrying in or out gives
// the same answer.
std::optional<QString> frmMCLdg::noteCarryValue(const QString& name, bool carryIn, int rows) {
    const QString key = name.trimmed().toUpper();
    if (key == QLatin1String("BALANCE"))
        return noteFieldValue(name, rows);
    if (key != QLatin1String("DEBIT") && key != QLatin1String("CREDIT"))
        return std::nullopt;
    // The entry rows' totals from the line's row back to the first row of
    // its sheet, within the row's month.
    int first = 1;
    const note::NotePrinter& p = m_note->printer();
    for (int i = 0; i < p.pageCount(); ++i) {
        const note::NoteSheet& sheet = p.sheet(i);
        // firstEntry counts the rows before the sheet. With firstEntry 20 and 20 entries the sheet
        // holds rows 21 to 40, so for rows = 35 the sum reaches back to row 21.
        if (sheet.firstEntry < rows && rows <= sheet.firstEntry + sheet.entries) {
            first = sheet.firstEntry + 1;
            break;
        }
    }
    (void)carryIn;
    auto dateOf = [this](int row) {
        return QDate::fromString(rowCells(row - 1).value(3).trimmed(), QStringLiteral("yyyy/MM/dd"));
    };
    const QDate month = dateOf(rows);
    Money sum;
    // Goes backwards so that it can stop at the first row dated in another month. Rows without a
    // readable date do not stop it, and if the starting row has none, only the top of the sheet
    // does.
    for (int r = rows; r >= first; --r) {
        const QStringList cells = rowCells(r - 1);
        const QDate date = QDate::fromString(cells.value(3).trimmed(), QStringLiteral("yyyy/MM/dd"));
        if (month.isValid() && date.isValid() && (date.year() != month.year() || date.month() != month.month()))
            break;
        if (cells.value(2).trimmed().isEmpty())
            continue;  // no voucher number: not an entry row
        // The amount comes through noteFieldValue, so the carried sum uses the same column as the
        // DEBIT or CREDIT field printed on the rows; text that is no amount adds nothing.
        if (const auto m = Money::parse(noteFieldValue(key, r).value_or(QString())))
            sum += *m;
    }
    return sum.toString(4);
}

}  // namespace qb::books
