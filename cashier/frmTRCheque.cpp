/*
 * Shows cheques in a grid and runs the commands that edit, write off, return, delete, export and
 * print them. RebuildChequeList turns the filter's result into the snapshot m_rows; painting, tool
 * states and commands work from that snapshot by row index. Commands on an existing cheque first
 * go through checkedCurrent, which compares the snapshot with the database, and those that change
 * data rebuild the list at the end. firstActivation sets up the columns, colours and layout before
 * the first list is built. The launchers at the end share one window slot between the two opening
 * modes.
 */
#include "cashier/frmTRCheque.h"

#include "admin/rights.h"
#include "books/balances/balance_books.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_launcher.h"
#include "cashier/cashier_windows.h"
#include "cashier/cashier_prefs.h"
#include "cashier/dlgChequeFilter.h"
#include "cashier/dlgEditCheque.h"
#include "cashier/window_launch.h"
#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The index is shared with kLegendCaptions, the clr labels and rowColor: 0 open, 1 open and filled
// from a voucher, 2 written off, 3 returned. Reordering one of them means reordering the others.
const std::array<QColor, 4>& designColors() {
    static const std::array<QColor, 4> c{QColor(255, 255, 255), QColor(224, 224, 255), QColor(255, 255, 224),
                                         QColor(224, 224, 224)};
    return c;
}

const char* kLegendCaptions[] = {"未核销", "报销数据来自凭证", "已核销", "退票"};

QString settingsApp() {
    return u(common::kPrintSettingsApp);
}

// Empty until InstallEditorRunner sets it; while it is empty runEditor shows the editor modally
// itself.
std::function<void(dlgEditCheque&)>& editorRunner() {
    static std::function<void(dlgEditCheque&)> r;
    return r;
}

// A QPointer turns null when the window is destroyed, so the next launch builds a new one instead
// of touching a dead pointer.
QPointer<frmTRCheque>& openWindow() {
    static QPointer<frmTRCheque> w;
    return w;
}

// The print logs itself (a preview logs nothing, the colour print only its
// own id), so the shell logs no print.
books::BookWindowSetup setupOf() {
    return CashierBookSetup("frmTRCheque", books::BookPrintRight::none(), "", "F006070", "F006071", "F006072");
}

QString dateText(const QDate& d) {
    return d.isValid() ? common::FormatDate(d) : QString();
}

}  // namespace

void frmTRCheque::InstallEditorRunner(std::function<void(dlgEditCheque&)> runner) {
    editorRunner() = std::move(runner);
}

// The mode affects only the title here: "Cheque" in whatever letter case, with or without outer
// blanks, gives 支票核销, and other modes give 领用与报销. The columns and data wait for firstActivation.
frmTRCheque::frmTRCheque(Db& db, const QString& mode, QWidget* parent)
    : books::BookWindow(db, setupOf(), parent), m_mode(mode) {
    m_title = u(mode.trimmed().compare(QStringLiteral("CHEQUE"), Qt::CaseInsensitive) == 0 ? "支票核销" : "领用与报销");
    setWindowTitle(m_title);
    m_filter = new dlgChequeFilter(db, this);
    m_filter->setWindowFlag(Qt::Dialog);

    bar()->addBand(QLatin1String(kEditBand), u("编辑(&E)"), CommandBar::BandKind::Menu);
    addContentTool(QLatin1String(kEditBand), QStringLiteral("Detail"), u("查看详细内容(&T)"));
    addContentTool(QLatin1String(kEditBand), QStringLiteral("Unpost"), u("核销(&C)"));
    addContentTool(QLatin1String(kEditBand), QStringLiteral("Return"), u("退票(&R)"));
    addContentTool(QLatin1String(kEditBand), QStringLiteral("Undo"), u("取消核销/退票(&U)"));
    addContentTool(QLatin1String(kEditBand), QStringLiteral("GenVchData"), u("从凭证获取报销数据"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("PrintColor"), u("彩色打印"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("Export"), u("引出..."));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ResetColor"), u("恢复预设颜色(&C)"));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&R)"));

    books::BookRowCommands rows;
    rows.add = [this] { newCheque(); };
    rows.modify = [this] { modifyCheque(); };
    rows.remove = [this] { deleteCheque(); };
    rows.enabled = [this](const QString& command) {
        if (command == QLatin1String("Add"))
            return true;
        // With nothing listed only Add stays available, since the other row commands need a cheque
        // to act on.
        if (m_rows.empty())
            return false;
        // A written-off or returned cheque cannot be deleted.
        const int i = ldg->currentRow() - ldg->fixedRows() - 1;
        if (command == QLatin1String("Delete") && i >= 0 && i < int(m_rows.size()))
            return m_rows[size_t(i)].state == 0;
        return true;
    };
    setRowCommands(rows);
    onRowDrill([this] { modifyCheque(); }, [this] { modifyCheque(); });
    connect(ldg, &LedgerGrid::rowChanged, this, [this] { updateEditTools(); });
    // The right button released over a data row pops the Edit menu up.
    ldg->viewport()->installEventFilter(this);
    // Both grids paint through the same rowText, which counts rows by ldg's fixed rows. The print
    // grid therefore needs the same header count, or its rows would be shifted against m_rows.
    auto request = [this](int row, QString& text, QColor& back) { text = rowText(row, &back); };
    ldg->setRowRequest(request);
    ldgPrint->setRowRequest(request);

    for (int i = 0; i < 4; ++i) {
        clr[size_t(i)] = new QLabel(this);
        clr[size_t(i)]->setObjectName(QStringLiteral("clr%1").arg(i));
        clr[size_t(i)]->setFixedSize(28, 14);
        clr[size_t(i)]->setFrameShape(QFrame::Box);
        clr[size_t(i)]->setAutoFillBackground(true);
        clr[size_t(i)]->installEventFilter(this);
        clr[size_t(i)]->setToolTip(u("双击更改颜色"));
        // Each legend takes three places in the row: swatch, caption, gap. Legend 2, for example,
        // goes to places 6, 7 and 8, ahead of whatever the row already held.
        topRow()->insertWidget(3 * i, clr[size_t(i)]);
        topRow()->insertWidget(3 * i + 1, new QLabel(u(kLegendCaptions[i]), this));
        topRow()->insertSpacing(3 * i + 2, 16);
    }
    // rowColor reads m_colors, so it is filled here already; firstActivation later puts the stored
    // colours over it.
    m_colors = designColors();
}

frmTRCheque::~frmTRCheque() = default;

// Runs its body once, however often the window is activated. The display choice has to be taken
// before the list is built, because RebuildChequeList uses the captions, the ticks and the setting
// name.
void frmTRCheque::firstActivation() {
    if (m_activated)
        return;
    m_activated = true;
    common::SetLedgerFooter(*ldg, 0);
    common::SetLedgerFooter(*ldgPrint, 0);
    ldg->setFixedRows(0);
    ldg->setCols(18);
    ldg->setRows(1);
    ldg->setFixedRows(1);
    for (int c = 1; c <= 18; ++c) {
        // Position among the displayed columns, counted from 0 after the ID column. Grid column 11
        // gives 9, which in the default order is the planned amount and is aligned right.
        const int source = c - 2;
        const bool right = source == 5 || source == 9 || source == 10 || source == 12 || source == 13 || source == 14 ||
                           source == 16;
        ldg->setColAlignment(c, right ? 1 : 0);
        ldg->setColFormat(c, QString());
    }
    for (int i = 0; i < 4; ++i) {
        const QString stored = GetSetting(settingsApp(), QStringLiteral("Cheque"), QStringLiteral("COLOR%1").arg(i));
        bool ok = false;
        // Colours are stored as the decimal form of the whole QRgb, alpha included. White is
        // 4294967295, which does not fit a signed int, hence toUInt; text that does not parse
        // leaves the design colour.
        const uint rgb = stored.toUInt(&ok);
        m_colors[size_t(i)] = ok ? QColor::fromRgb(QRgb(rgb)) : designColors()[size_t(i)];
        setLegendColor(i, m_colors[size_t(i)]);
    }
    m_colorPrint = GetSetting(settingsApp(), QStringLiteral("Cheque"), QStringLiteral("PRINTCOLOR"), QStringLiteral("0"))
                       .toInt() != 0;
    ldg->setColorPrint(m_colorPrint);
    ldgPrint->setColorPrint(m_colorPrint);
    bar()->setChecked(QLatin1String(books::kFileBand), QStringLiteral("PrintColor"), m_colorPrint);
    // The default widths apply only when no saved layout could be loaded, so a user's own widths
    // survive.
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg))
        resetColumnWidths();
    takeDisplayChoice();
    RebuildChequeList();
}

// Copied at the first activation and after a confirmed filter, so the painted captions, hidden
// columns and title do not follow a dialog that the user cancelled.
void frmTRCheque::takeDisplayChoice() {
    m_captions = m_filter->displayCaptions();
    m_shown = m_filter->displayTicks();
    m_settingName = m_filter->settingName();
}

void frmTRCheque::resetColumnWidths() {
    const int w = books::WidthUnit(*ldg);
    const int units[] = {4, 8, 8, 16, 8, 16, 10, 8, 8, 16, 12, 10, 10, 10, 10, 8, 8, 10};
    for (int c = 1; c <= 18; ++c)
        ldg->setColWidth(c, units[c - 1] * w);
    // The frozen count includes the hidden ID column, so at most two visible columns stay in place
    // while scrolling.
    ldg->setFrozenCols(3);
    ldg->setColHidden(1, true);
}

// The cell order is a contract: index 0 is the id, 5 the cheque number, 10 and 13 the amounts, 17
// the last date. sourceColumn, VerifyChequeRow and the export address cells by these numbers, and
// VerifyChequeRow sees changes only in what is listed here. Dates and amounts are already
// formatted as text.
QStringList frmTRCheque::chequeCells(const Cheque& c) {
    return {QString::number(c.id),
            ChequeStateWord(c.state),
            c.bankName,
            c.bankAccount,
            c.currency,
            c.number,
            dateText(c.useDate),
            c.deptName,
            c.useEmpName,
            c.application,
            c.planAmount.toString(2),
            dateText(c.planDate),
            c.closeEmpName,
            c.closeAmount.toString(2),
            dateText(c.closeDate),
            c.creater,
            c.checker,
            dateText(c.lastDate)};
}

// Replaces the snapshot and tries to stay on the same cheque. The current id must be read first,
// as rowId looks it up in m_rows, which is cleared below. Pointers into m_rows are invalid after
// this call.
void frmTRCheque::RebuildChequeList() {
    const std::int64_t keep = rowId(ldg->currentRow());
    ldg->setRows(ldg->fixedRows());
    ldg->reloadRows();
    m_rows.clear();
    const ChequeFilter& f = m_filter->filter();
    // A filter that is not ok lists nothing, yet the titles and columns below are still brought up
    // to date.
    if (f.ok) {
        auto listed = ListCheques(db(), f.where.sql, f.where.params, f.orderBy);
        if (!listed) {
            // Reported once; the list stays empty.
            ClearCurrentError();
            common::ReportError(listed.error().text);
        } else {
            m_rows.reserve(listed->size());
            for (const Cheque& c : *listed)
                m_rows.push_back({c.id, c.state, c.fromVoucher, chequeCells(c)});
        }
    }
    const QString& name = m_settingName;
    const QString title = name.isEmpty() ? u(kChequeRegisterTitle) : u(kChequeRegisterTitle) + u("(") + name + u(")");
    // If the preferences cannot be read, the company name stays blank and the list is built all
    // the same.
    auto prefs = ReadCashierPrefs(db());
    ClearCurrentError();
    for (LedgerGrid* grid : {ldg, ldgPrint}) {
        grid->setLedgerName(title);
        grid->setTextLineText(1, title);
        grid->setTextLineText(3, u("单位名称：") + (prefs ? prefs->company : QString()) + u("||打印日期：") +
                                     common::FormatDate(QDate::currentDate()));
    }
    ldg->setColHidden(1, true);
    // Grid column c follows tick c - 2, so column 5 follows m_shown[3]. A column beyond the end of
    // the ticks stays visible. The loop also shows columns again that an earlier choice had
    // hidden.
    for (int c = 2; c <= 18; ++c)
        ldg->setColHidden(c, size_t(c - 2) < m_shown.size() && !m_shown[size_t(c - 2)]);
    ldg->setRows(ldg->fixedRows() + int(m_rows.size()));
    ldg->reloadRows();
    // When the former cheque is no longer listed, rowOfId gives 0 and the header row is asked for.
    // Its index works out at -1, so no command takes some other cheque by accident.
    const int at = rowOfId(keep);
    ldg->setCurrentRow(at > 0 ? at : ldg->fixedRows());
    updateEditTools();
}

// Maps a grid column to an index in chequeCells through its caption, because the display choice
// can reorder columns. If grid column 4 shows the caption at place 5 of the default list, the
// result is cell 6, the use date. An unknown caption falls back to the default order, where column
// 4 reads cell 3. Captions must be distinct, since indexOf stops at the first match.
int frmTRCheque::sourceColumn(int gridCol) const {
    if (gridCol <= 1)
        return 0;
    const QString caption = m_captions.value(gridCol - 2);
    const int i = ChequeDisplayCaptions().indexOf(caption);
    return i < 0 ? gridCol - 1 : i + 1;
}

// The voucher origin matters only while the cheque is open; once it is written off or returned,
// the state alone decides the colour.
QColor frmTRCheque::rowColor(const Row& row) const {
    switch (row.state) {
    case 0: return m_colors[row.fromVoucher ? 1 : 0];
    case 1: return m_colors[2];
    case 2: return m_colors[3];
    default: return m_colors[0];
    }
}

// Serves the header as well as the data rows; back may be null when only the text is wanted. The
// header is joined with "|", data with the null character, so a "|" inside a cheque's text does
// not split its cell.
QString frmTRCheque::rowText(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    if (r <= ldg->fixedRows()) {
        QString header = QStringLiteral("ID|");
        // A caption missing from the display choice is replaced by the default one at the same
        // place.
        for (int c = 2; c <= 18; ++c)
            header += m_captions.value(c - 2, ChequeDisplayCaptions().value(c - 2)) + QLatin1Char('|');
        return header;
    }
    const int i = r - ldg->fixedRows() - 1;
    if (i < 0 || i >= int(m_rows.size()))
        return QString();
    const Row& row = m_rows[size_t(i)];
    // A cheque deleted since the list was built.
    auto exists = db().scalar(QStringLiteral("SELECT 1 FROM TRCheque WHERE FID = ?"), {Value(row.id)});
    ClearCurrentError();
    if (exists && exists->isMissing()) {
        QStringList gone;
        for (int c = 0; c < 18; ++c)
            gone << u(kRowDeletedText);
        return books::JoinCells(gone, QChar(QChar::Null));
    }
    if (back)
        *back = rowColor(row);
    QStringList cells{row.cells.value(0)};
    for (int c = 2; c <= 18; ++c)
        cells << row.cells.value(sourceColumn(c));
    return books::JoinCells(cells, QChar(QChar::Null));
}

// Gives 0 for the header and for rows outside the list. With one fixed row, grid row 2 is index 0
// of m_rows.
std::int64_t frmTRCheque::rowId(int r) const {
    const int i = r - ldg->fixedRows() - 1;
    return i >= 0 && i < int(m_rows.size()) ? m_rows[size_t(i)].id : 0;
}

// The reverse of rowId: index 0 is grid row 2 when one row is fixed. A result of 0 means not
// listed, which cannot be mistaken for a data row.
int frmTRCheque::rowOfId(std::int64_t id) const {
    if (id <= 0)
        return 0;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return int(i) + ldg->fixedRows() + 1;
    return 0;
}

// Compares the snapshot with a fresh read and tells the user when they differ, so that a command
// does not act on outdated values. Rows outside the list pass as true; callers that need a cheque
// must test the range themselves.
bool frmTRCheque::VerifyChequeRow(int r) {
    const int i = r - ldg->fixedRows() - 1;
    if (i < 0 || i >= int(m_rows.size()))
        return true;
    const Row& row = m_rows[size_t(i)];
    const QString number = row.cells.value(5);
    auto fresh = ReadCheque(db(), row.id);
    ClearCurrentError();
    if (!fresh || !*fresh) {
        common::ShowInfo(u("支票 ") + number + u(" 已被其他用户删除。"));
        return false;
    }
    const QStringList now = chequeCells(**fresh);
    // The tab keeps neighbouring cells apart: "AB", "C" and "A", "BC" would be equal if simply run
    // together. A difference in letter case alone does not count as a change.
    if (now.join(QLatin1Char('\t')).compare(row.cells.join(QLatin1Char('\t')), Qt::CaseInsensitive) != 0) {
        common::ShowInfo(u("支票 ") + number + u(" 已被其他用户修改。"));
        return false;
    }
    return true;
}

// Returns a pointer into m_rows, or null when there is no data row or the check failed, in which
// case the user has already been told. The pointer lives only until the next rebuild, so callers
// use it before that or copy the id.
const frmTRCheque::Row* frmTRCheque::checkedCurrent() {
    const int r = ldg->currentRow();
    const int i = r - ldg->fixedRows() - 1;
    if (i < 0 || i >= int(m_rows.size()))
        return nullptr;
    if (!VerifyChequeRow(r))
        return nullptr;
    return &m_rows[size_t(i)];
}

// State 0 views, 1 modifies and 2 creates, the last with id 0. State, id and the two callbacks are
// set before LoadRecord, and if that fails the editor is not shown.
void frmTRCheque::runEditor(int state, std::int64_t id) {
    dlgEditCheque editor(db(), this);
    editor.State = state;
    editor.CurID = id;
    // Lets the editor walk through the list: 0 first, 1 previous, 2 next, anything else last. The
    // grid's current row moves along, and the id of the new row is returned, or 0 for an empty
    // list.
    editor.moveTo = [this](int which) -> std::int64_t {
        if (m_rows.empty())
            return 0;
        // With one fixed row and five cheques the rows run from 2 to 6; previous on row 2 stays on
        // 2, and next on row 6 stays on 6.
        const int first = ldg->fixedRows() + 1, last = ldg->fixedRows() + int(m_rows.size());
        int r = ldg->currentRow();
        switch (which) {
        case 0: r = first; break;
        case 1: r = qMax(first, r - 1); break;
        case 2: r = qMin(last, r + 1); break;
        default: r = last; break;
        }
        ldg->setCurrentRow(r);
        return rowId(r);
    };
    editor.atEdge = [this](bool first) {
        const int r = ldg->currentRow();
        return first ? r <= ldg->fixedRows() + 1 : r >= ldg->fixedRows() + int(m_rows.size());
    };
    if (!editor.LoadRecord())
        return;
    if (editorRunner())
        editorRunner()(editor);
    else
        editor.exec();
}

void frmTRCheque::viewCheque() {
    const Row* row = checkedCurrent();
    if (!row)
        return;
    db::WriteLog(db(), QStringLiteral("C002013"), db::LogState::Started);
    const std::int64_t id = row->id;
    runEditor(0, id);
    // Viewing changes nothing, so the list is rebuilt only when the cheque can no longer be read.
    // valueOr treats a failed read like a missing cheque.
    if (!ReadCheque(db(), id).valueOr(std::nullopt))
        RebuildChequeList();
    ClearCurrentError();
}

void frmTRCheque::modifyCheque() {
    const Row* row = checkedCurrent();
    if (!row)
        return;
    db::WriteLog(db(), QStringLiteral("C002004"), db::LogState::Started);
    runEditor(1, row->id);
    RebuildChequeList();
}

// Needs no current row, so it skips checkedCurrent and also works on an empty list.
void frmTRCheque::newCheque() {
    db::WriteLog(db(), QStringLiteral("C002003"), db::LogState::Started);
    runEditor(2, 0);
    RebuildChequeList();
}

void frmTRCheque::deleteCheque() {
    const Row* row = checkedCurrent();
    if (!row)
        return;
    db::WriteLog(db(), QStringLiteral("C002008"), db::LogState::Started);
    const std::int64_t id = row->id;
    const int r = ldg->currentRow();
    const int last = ldg->fixedRows() + int(m_rows.size());
    // Moves to a neighbour first, so that the rebuild, which keeps the current cheque, ends up
    // next to the deleted one. With rows 2 to 6, row 4 moves to 5 and row 6 moves back to 5. A
    // single cheque has no neighbour and stays current.
    ldg->setCurrentRow(r < last ? r + 1 : qMax(ldg->fixedRows() + 1, r - 1));
    // The refusal rule is applied to the cheque as it stands in the database now, not to the
    // listed copy.
    auto c = ReadCheque(db(), id);
    ClearCurrentError();
    if (!c || !*c) {
        db::WriteLog(db(), QStringLiteral("C002008"), db::LogState::Cancelled);
    } else if (const QString refusal = DeleteRefusal(**c); !refusal.isEmpty()) {
        common::ShowInfo(refusal);
    } else if (common::AskYesNo(u("是否删除支票(") + (*c)->number + u(")?"), 0)) {
        // Two things are tested: that the call did not fail, and that it reports a deletion. Only
        // both together are logged as success.
        auto gone = DeleteCheque(db(), id);
        ClearCurrentError();
        if (gone && *gone)
            db::WriteLog(db(), QStringLiteral("C002008"), db::LogState::Succeeded);
        else
            db::WriteLog(db(), QStringLiteral("C002008"), db::LogState::Cancelled);
    }
    RebuildChequeList();
}

void frmTRCheque::writeOff() {
    const Row* row = checkedCurrent();
    if (!row)
        return;
    db::WriteLog(db(), QStringLiteral("C002005"), db::LogState::Started);
    // A Row holds only display texts and flags, while WriteOffRefusal needs the complete cheque,
    // so it is read again here.
    auto c = ReadCheque(db(), row->id);
    ClearCurrentError();
    if (!c || !*c)
        return;
    if (const QString refusal = WriteOffRefusal(**c); !refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return;
    }
    (void)SetChequeState(db(), row->id, ChequeState::WrittenOff, common::CurrentSession.userName);
    ClearCurrentError();
    db::WriteLog(db(), QStringLiteral("C002005"), db::LogState::Succeeded);
    RebuildChequeList();
}

// Asks no refusal rule of its own; the limit to open cheques comes from contentToolEnabled, which
// offers Return only for state 0.
void frmTRCheque::returnCheque() {
    const Row* row = checkedCurrent();
    if (!row)
        return;
    db::WriteLog(db(), QStringLiteral("C002006"), db::LogState::Started);
    (void)SetChequeState(db(), row->id, ChequeState::Returned, common::CurrentSession.userName);
    ClearCurrentError();
    db::WriteLog(db(), QStringLiteral("C002006"), db::LogState::Succeeded);
    RebuildChequeList();
}

// Written-off and returned cheques both go back to Open by the same step; only the menu caption,
// set in updateEditTools, tells them apart.
void frmTRCheque::undo() {
    const Row* row = checkedCurrent();
    if (!row)
        return;
    db::WriteLog(db(), QStringLiteral("C002007"), db::LogState::Started);
    (void)SetChequeState(db(), row->id, ChequeState::Open, common::CurrentSession.userName);
    ClearCurrentError();
    db::WriteLog(db(), QStringLiteral("C002007"), db::LogState::Succeeded);
    RebuildChequeList();
}

// Goes through the listed cheques, not the whole table, and tries to fill each open one from the
// vouchers. Without a settlement code it ends before the wait state begins. The rebuild has to
// wait until after the loop, which walks m_rows by index.
void frmTRCheque::FillChequesFromVouchers() {
    db::WriteLog(db(), QStringLiteral("C002009"), db::LogState::Started);
    auto code = FindChequeSettleCode(db());
    ClearCurrentError();
    if (!code || code->isEmpty()) {
        common::ShowInfo(u(kNoChequeSettleText));
        return;
    }
    auto prefs = ReadCashierPrefs(db());
    ClearCurrentError();
    const QString base = prefs ? prefs->baseCurrency : common::CurrentSession.baseCurrency;
    common::BeginWait();
    common::BeginProgress(u("正在从凭证中获取报销数据..."), 0, int(m_rows.size()));
    int count = 0;
    bool stale = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        common::SetProgress(int(i) + 1);
        const int r = int(i) + ldg->fixedRows() + 1;
        if (!VerifyChequeRow(r)) {
            stale = true;
            continue;
        }
        // Tested after VerifyChequeRow, which has just confirmed that the listed state still
        // matches the database.
        if (m_rows[i].state != 0)
            continue;
        auto filled = FillChequeFromVoucher(db(), m_rows[i].id, *code, base);
        ClearCurrentError();
        // Other outcomes and failures are passed over without a message, so one cheque does not
        // stop the rest.
        if (filled && *filled == VoucherFill::Filled)
            ++count;
    }
    common::EndProgress();
    common::EndWait();
    if (count > 0) {
        common::ShowInfo(u("共找到") + QString::number(count) + u("张支票的数据。"));
        db::WriteLog(db(), QStringLiteral("C002009"), db::LogState::Succeeded);
    } else {
        common::ShowInfo(u(kNoVoucherChequesText));
        db::WriteLog(db(), QStringLiteral("C002009"), db::LogState::Cancelled);
    }
    (void)stale;
    RebuildChequeList();
}

// Keeps the colour, the swatch and the grid in step. The palette's Window colour shows on the
// label because the constructor turned on autoFillBackground. Nothing is stored until the window
// closes.
void frmTRCheque::setLegendColor(int legend, const QColor& colour) {
    m_colors[size_t(legend)] = colour;
    QPalette p = clr[size_t(legend)]->palette();
    p.setColor(QPalette::Window, colour);
    clr[size_t(legend)]->setPalette(p);
    ldg->reloadRows();
}

void frmTRCheque::resetColors() {
    for (int i = 0; i < 4; ++i)
        setLegendColor(i, designColors()[size_t(i)]);
}

// Watches the grid's viewport and the four colour swatches. Returning true consumes the event; a
// right click with Shift held goes on to the base class.
bool frmTRCheque::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ldg->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && !(mouse->modifiers() & Qt::ShiftModifier)) {
            popUpEditMenu(mouse->position().toPoint());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 4; ++i) {
            if (watched == clr[size_t(i)]) {
                const QColor chosen = QColorDialog::getColor(m_colors[size_t(i)], this);
                // getColor returns an invalid colour when the user cancels, and then the old one
                // stays.
                if (chosen.isValid())
                    setLegendColor(i, chosen);
                return true;
            }
        }
    }
    return books::BookWindow::eventFilter(watched, event);
}

// Takes the position in viewport coordinates and opens the menu only if it lies on the current
// data row, so a click on the empty area below the list does nothing. checkedCurrent may show a
// message, in which case no menu follows.
bool frmTRCheque::popUpEditMenu(const QPoint& at) {
    // The press made the row under the mouse current when it is a data row.
    const int r = ldg->currentRow();
    const int i = r - ldg->fixedRows() - 1;
    if (i < 0 || i >= int(m_rows.size()))
        return false;
    bool over = false;
    // Only the height matters, so the first column that has a non-empty rectangle at the right
    // height decides; columns with empty rectangles are skipped.
    for (int c = 1; c <= ldg->cols() && !over; ++c) {
        const QRect cell = ldg->cellRect(r, c);
        over = !cell.isEmpty() && at.y() >= cell.top() && at.y() <= cell.bottom();
    }
    if (!over)
        return false;
    updateEditTools();
    if (!checkedCurrent())
        return false;
    QMenu* menu = bar()->menu(QLatin1String(kEditBand));
    if (!menu)
        return false;
    menu->popup(ldg->viewport()->mapToGlobal(at));
    return true;
}

void frmTRCheque::updateEditTools() {
    const int i = ldg->currentRow() - ldg->fixedRows() - 1;
    const bool data = i >= 0 && i < int(m_rows.size());
    // -1 stands for no data row and matches no real state, so the neutral caption is chosen.
    const int state = data ? m_rows[size_t(i)].state : -1;
    bar()->setCaption(QLatin1String(kEditBand), QStringLiteral("Undo"),
                      u(state == 1 ? "取消核销(&U)" : state == 2 ? "取消退票(&U)" : "取消核销/退票(&U)"));
    updateTools();
}

bool frmTRCheque::contentToolEnabled(const QString& tool) const {
    const int i = ldg->currentRow() - ldg->fixedRows() - 1;
    const bool data = i >= 0 && i < int(m_rows.size());
    const int state = data ? m_rows[size_t(i)].state : -1;
    if (tool == QLatin1String("Detail"))
        return data;
    if (tool == QLatin1String("Unpost") || tool == QLatin1String("Return"))
        return data && state == 0;
    if (tool == QLatin1String("Undo"))
        return data && state != 0;
    if (tool == QLatin1String("GenVchData")) {
        // The const_cast is needed because db() is not a const method. The tool is offered only if
        // the preference exists and is not 0.
        const Value enabled = db::GetPrefOfDatabase(const_cast<frmTRCheque*>(this)->db(), 37);
        ClearCurrentError();
        return !m_rows.empty() && !enabled.isMissing() && enabled.toInt() != 0;
    }
    if (tool == QLatin1String("Export") || tool == QLatin1String("PrintColor"))
        return !m_rows.empty();
    // These stay available on an empty list, so the user can still change the filter that emptied
    // it. Unknown tools are disabled.
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth") ||
           tool == QLatin1String("ResetColor");
}

bool frmTRCheque::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Filter"))
        filterCommand();
    else if (tool == QLatin1String("Refresh"))
        RebuildChequeList();
    else if (tool == QLatin1String("ColWidth"))
        resetColumnWidths();
    else if (tool == QLatin1String("Detail"))
        viewCheque();
    else if (tool == QLatin1String("Unpost"))
        writeOff();
    else if (tool == QLatin1String("Return"))
        returnCheque();
    else if (tool == QLatin1String("Undo"))
        undo();
    else if (tool == QLatin1String("GenVchData"))
        FillChequesFromVouchers();
    else if (tool == QLatin1String("ResetColor"))
        resetColors();
    else if (tool == QLatin1String("PrintColor")) {
        db::WriteLog(db(), QStringLiteral("C002002"), db::LogState::Started);
        m_colorPrint = !m_colorPrint;
        bar()->setChecked(QLatin1String(books::kFileBand), QStringLiteral("PrintColor"), m_colorPrint);
        ldg->setColorPrint(m_colorPrint);
        ldgPrint->setColorPrint(m_colorPrint);
        // Tells beforeGridPrint to leave out the ordinary print log entry, and must be set before
        // Bar_Click starts the print. Both grids already have the new colour setting by then.
        m_colorPrinting = true;
        Bar_Click(QStringLiteral("Print"));
        m_colorPrinting = false;
        db::WriteLog(db(), QStringLiteral("C002002"), db::LogState::Succeeded);
    } else if (tool == QLatin1String("Export")) {
        // describeExport supplies the columns and the row count, ExpData_LoadData the values of
        // one row at a time.
        exportBook(u(kChequeRegisterTitle), QStringLiteral("C002011"),
                   [this](common::ExpData& exp) { describeExport(exp); },
                   [this](std::int32_t nRow, common::ColData& colData) { ExpData_LoadData(nRow, colData); });
    } else
        return false;
    return true;
}

void frmTRCheque::filterCommand() {
    m_filter->setTag(QString());
    if (!m_filter->run())
        return;
    takeDisplayChoice();
    RebuildChequeList();
}

QString frmTRCheque::columnCaption(int col) {
    return col <= 1 ? QStringLiteral("ID") : m_captions.value(col - 2);
}

// Columns are numbered as in chequeCells, not as in the grid. When the lookup fails or gives no
// positive width, 30 is used.
int frmTRCheque::exportTextWidth(int col) {
    // The text columns as wide as the listing's fields: the state word 10,
    // the others their column's declared width.
    struct Source {
        int col;
        const char* table;
        const char* column;
    };
    static const Source sources[] = {
        {2, "TRBankAccount", "FBankName"}, {3, "TRBankAccount", "FBankAccount"}, {4, "TRCheque", "FCyID"},
        {5, "TRCheque", "FChequeNo"},      {7, "GLObj", "FObjName"},             {8, "GLObj", "FObjName"},
        {9, "TRCheque", "FApplication"},   {12, "GLObj", "FObjName"},            {15, "TRCheque", "FCreater"},
        {16, "TRCheque", "FChecker"},
    };
    if (col == 1)
        return 10;
    for (const Source& s : sources)
        if (s.col == col) {
            auto info = db().columnInfo(QString::fromLatin1(s.table), QString::fromLatin1(s.column));
            ClearCurrentError();
            if (info && info->textWidth > 0)
                return info->textWidth;
        }
    return 30;
}

// The export ignores the display choice: it has all columns in the default order. Column c carries
// cell c, so the id in cell 0 is left out, and the remarks, which the grid does not show, come
// last as column 18.
void frmTRCheque::describeExport(common::ExpData& exp) {
    exp.SetColumnCount(18);
    const QStringList captions = ChequeDisplayCaptions();
    for (int c = 1; c <= 17; ++c)
        exp.SetColumnCaption(c, captions.value(c - 1));
    exp.SetColumnCaption(18, u("备注"));
    for (int c = 1; c <= 18; ++c) {
        int type = common::ExportType::Text;
        if (c == 6 || c == 11 || c == 14 || c == 17)
            type = common::ExportType::Date;
        else if (c == 10 || c == 13)
            type = common::ExportType::Currency;
        else if (c == 18)
            type = common::ExportType::Memo;
        exp.SetColumnType(c, type);
        if (type == common::ExportType::Text)
            exp.SetColumnWidth(c, exportTextWidth(c));
    }
    exp.SetRowCount(int(m_rows.size()));
}

// Reads the cheque again, because the snapshot lacks the remarks and holds amounts only as text.
// nRow counts from 1. A cheque that can no longer be read leaves its row without values, so the
// announced row count still holds.
void frmTRCheque::ExpData_LoadData(std::int32_t nRow, common::ColData& colData) {
    const int i = nRow - 1;
    if (i < 0 || i >= int(m_rows.size()))
        return;
    auto c = ReadCheque(db(), m_rows[size_t(i)].id);
    ClearCurrentError();
    if (!c || !*c)
        return;
    const Cheque& k = **c;
    const QStringList cells = chequeCells(k);
    for (int col = 1; col <= 17; ++col) {
        const QString text = cells.value(col);
        if (col == 10)
            colData.setValue(col, k.planAmount);
        else if (col == 13)
            colData.setValue(col, k.closeAmount);
        else
            colData.setValue(col, text);
    }
    colData.setValue(18, k.remarks);
}

void frmTRCheque::beforeGridPrint(LedgerGrid& source, bool preview) {
    if (&source == ldgPrint)
        books::MirrorGrid(*ldg, *ldgPrint);
    // Remembered in a member because afterGridPrint is not told whether the run was a preview or a
    // colour print.
    m_printLogged = !preview && !m_colorPrinting;
    if (m_printLogged)
        db::WriteLog(db(), QStringLiteral("C002001"), db::LogState::Started);
}

void frmTRCheque::afterGridPrint(LedgerGrid&) {
    if (m_printLogged)
        db::WriteLog(db(), QStringLiteral("C002001"), db::LogState::Succeeded);
    m_printLogged = false;
}

// Writes the colours in the decimal form that firstActivation parses; the two must change
// together.
void frmTRCheque::storeSettings() {
    for (int i = 0; i < 4; ++i)
        SaveSetting(settingsApp(), QStringLiteral("Cheque"), QStringLiteral("COLOR%1").arg(i),
                    QString::number(m_colors[size_t(i)].rgb()));
    SaveSetting(settingsApp(), QStringLiteral("Cheque"), QStringLiteral("PRINTCOLOR"),
                m_colorPrint ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmTRCheque::closeEvent(QCloseEvent* event) {
    saveLayout();
    storeSettings();
    books::BookWindow::closeEvent(event);
}

// --- the launchers ----------------------------------------------------------------

namespace {

// The order matters: rights are checked even when the window is already open, and an open window
// comes forward without the cheque books being read. That one window serves both modes and keeps
// the mode it was opened with.
void openRegister(const QString& mode) {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    if (!admin::HasAccess(4, 0, 1024, true)) {
        db::WriteLog(*db, QStringLiteral("C001"), db::LogState::Cancelled);
        return;
    }
    if (openWindow()) {
        books::BringBookWindowForward(openWindow());
        return;
    }
    // No window without a cheque book: say so before the builder is shown.
    auto books = ReadChequeBooks(*db);
    ClearCurrentError();
    // Only a successful read that finds no books stops the launch; after a failed read the window
    // is still opened.
    if (books && books->empty()) {
        const bool issues = mode.compare(QStringLiteral("CHEQUE"), Qt::CaseInsensitive) == 0;
        common::ShowInfo(u(issues ? "支票核销" : "领用与报销") + u(kNoChequeBooksText));
        return;
    }
    LaunchCashierWindow(openWindow(), "F006065", "frmTRCheque", [db, mode] { return new frmTRCheque(*db, mode); });
}

}  // namespace

void OpenChequeIssues() {
    openRegister(QStringLiteral("Cheque"));
}

void OpenChequeRequests() {
    openRegister(QStringLiteral("Request"));
}

// Null while no register window exists.
frmTRCheque* OpenChequeRegisterWindow() {
    return openWindow().data();
}

}  // namespace qb::cashier
