/*
 * Lists the statement lines of one bank account and currency and lets the user add, modify,
 * delete, import and export them. The window holds only line ids in m_ids; the text of a row is
 * fetched by id through m_reader when the grid asks for it. rebuild() is the centre: it brings the
 * running balances up to date, lists the ids again and redraws, and adding, modifying and deleting
 * a line end in it. The account comes from the confirmed filter or, for opening items, from
 * setOpeningItems(), which must be called before firstActivation().
 */
#include "cashier/frmBankChkNote.h"

#include "admin/rights.h"
#include "books/balances/balance_books.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_settings.h"
#include "cashier/cashier_windows.h"
#include "cashier/cashier_prefs.h"
#include "cashier/dlgBankJnlFilter.h"
#include "cashier/dlgEditBankChkNote.h"
#include "cashier/statement_files.h"
#include "common/date_helpers.h"
#include "common/file_dialogs.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/current_error.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QApplication>

#include <algorithm>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// One runner serves all windows of the process. It is returned by reference so that
// InstallEditorRunner() can replace it, and being a local static it is constructed at first use.
frmBankChkNote::EditorRunner& editorRunner() {
    static frmBankChkNote::EditorRunner runner;
    return runner;
}

books::BookWindowSetup statementSetup() {
    return CashierBookSetup("frmBankChkNote", books::BookPrintRight::none(), "F006043", "F006047", "F006048", "F006049");
}

// The headings, kColumns and the cells from StatementLineCells() must keep the same 15 columns in
// the same order.
constexpr const char* kHeader =
    "勾对|结算日期|序号|期间|摘要|结算方式|结算号|银行借方|银行贷方|方向|余额|经手人|凭证期间|凭证字号|分录号|";
struct Shape {
    int alignment;  // 0 left, 1 right, 2 centre
    int units;
    bool amount;
};
constexpr Shape kColumns[] = {{2, 4, false},  {0, 10, false}, {1, 4, false}, {1, 4, false},  {0, 20, false},
                              {0, 8, false},  {1, 8, false},  {1, 14, true}, {1, 14, true},  {2, 4, false},
                              {1, 14, true},  {0, 8, false},  {1, 4, false}, {0, 8, false},  {1, 4, false}};

}  // namespace

// Gives each column the larger of its unit width and the width its heading needs. `units` sets the
// number of columns; `dateColumn` counts from 1, and 0 means none.
void SetDefaultColumnWidths(LedgerGrid& grid, const QString& headings, const std::vector<int>& units, int dateColumn) {
    const int unit = books::WidthUnit(grid);
    const QFontMetrics metrics(grid.font());
    // Column widths are in twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so a heading 40
    // pixels wide, with the 10 added below, needs 750. The max() keeps a reported resolution of 0
    // from dividing by zero.
    const double twipsPerPixel = 1440.0 / std::max(1, grid.logicalDpiX());
    const QStringList names = headings.split(QLatin1Char('|'));
    // A sample date is measured in the program's own format, so the date column fits its content
    // even when the heading is shorter.
    const int dateWidth = metrics.horizontalAdvance(common::FormatDate(QDate(2000, 12, 28)));
    for (int c = 1; c <= int(units.size()); ++c) {
        // value() gives an empty string past the last heading, so a short heading list leaves the
        // unit width in force.
        int pixels = metrics.horizontalAdvance(names.value(c - 1)) + 10;
        if (c == dateColumn)
            pixels = std::max(pixels, dateWidth + 10);
        grid.setColWidth(c, std::max(units[size_t(c - 1)] * unit, int(pixels * twipsPerPixel + 0.5)));
    }
}

frmBankChkNote::frmBankChkNote(Db& db, QWidget* parent) : books::BookWindow(db, statementSetup(), parent) {
    setWindowTitle(u(kStatementCaption));
    m_reader = std::make_unique<StatementLineReader>(db);
    m_filter = new dlgBankJnlFilter(db, this);
    m_filter->setWindowFlag(Qt::Dialog);
    m_filter->setTag(QStringLiteral("1"));

    lblBankAcctID = new QLabel(this);
    lblBankAcctID->setObjectName(QStringLiteral("lblBankAcctID"));
    topRow()->insertWidget(0, lblBankAcctID);
    lblPeriod->setText(u("期间："));

    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ImportStd"), u("引入银行对账单记录(&I)..."));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ExportStd"), u("导出银行对账单记录(&O)..."));
    // The older import is on the edit menu.
    bar()->addBand(QLatin1String(kEditBand), u("编辑(&E)"), CommandBar::BandKind::Menu);
    // The tool needs the band added just above.
    addContentTool(QLatin1String(kEditBand), QStringLiteral("ImpBankChkNote"), u("引入银行对账单(&C)"));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));

    books::BookRowCommands rows;
    rows.add = [this] { addLine(); };
    rows.modify = [this] { modifyLine(); };
    rows.remove = [this] { deleteLine(); };
    // Add needs no row. The other commands need the current row to be a line: with one heading
    // row, row 2 is index 0, while the heading itself gives -1 and switches them off.
    rows.enabled = [this](const QString& command) {
        if (command == QLatin1String("Add"))
            return true;
        const int i = ldg->currentRow() - ldg->fixedRows() - 1;
        return i >= 0 && i < int(m_ids.size());
    };
    setRowCommands(rows);

    auto request = [this](int row, QString& text, QColor& back) { text = rowText(row, &back); };
    ldg->setRowRequest(request);
    ldgPrint->setRowRequest(request);
    onRowDrill([this] { modifyLine(); }, [this] { modifyLine(); });
    // The row commands depend on the current row, so the tools are checked again whenever it
    // moves.
    connect(ldg, &LedgerGrid::rowChanged, this, [this] { updateTools(); });
    layoutGrid();
}

frmBankChkNote::~frmBankChkNote() = default;

// The caller gets the previous runner back and can install it again when done.
frmBankChkNote::EditorRunner frmBankChkNote::InstallEditorRunner(EditorRunner runner) {
    EditorRunner previous = editorRunner();
    editorRunner() = std::move(runner);
    return previous;
}

// Only stores the choice. firstActivation() looks at m_openingItems to decide whether to take the
// filter's account, so a later call would leave the wrong mode's caption and list on show.
void frmBankChkNote::setOpeningItems(const QString& account, const QString& currency) {
    m_openingItems = true;
    m_account = account;
    m_currency = currency;
}

// Either the flag from keyPressEvent() or the present keyboard state will do. The comparison is
// exact: Ctrl together with Shift does not count.
bool frmBankChkNote::ctrlHeld() const {
    return m_ctrlFlag || QApplication::keyboardModifiers() == Qt::ControlModifier;
}

void frmBankChkNote::logState(const char* id, int state) {
    db::WriteLog(db(), QString::fromLatin1(id), state);
}

void frmBankChkNote::layoutGrid() {
    // The reset leaves a single row, so it is done only when the shape is wrong; the call from
    // firstActivation(), after the constructor's, just sets the column properties again.
    if (ldg->cols() != 15 || ldg->fixedRows() != 1) {
        ldg->setFixedRows(0);
        ldg->setCols(15);
        ldg->setRows(1);
        ldg->setFixedRows(1);
    }
    ldg->setFrozenCols(3);
    ldg->setLedgerName(u(kStatementCaption));
    for (int c = 1; c <= 15; ++c) {
        ldg->setColHidden(c, false);
        ldg->setColAlignment(c, kColumns[c - 1].alignment);
        ldg->setColFormat(c, kColumns[c - 1].amount ? books::kAmountFormat : QString());
    }
}

void frmBankChkNote::resetColumnWidths() {
    std::vector<int> units;
    for (const Shape& s : kColumns)
        units.push_back(s.units);
    SetDefaultColumnWidths(*ldg, u(kHeader), units, 2);
}

void frmBankChkNote::beforeGridPrint(LedgerGrid& source, bool) {
    // As the print grid keeps no rows of its own choosing, it is copied from the shown one just
    // before printing and then pointed at rowText() again.
    if (&source == ldgPrint) {
        books::MirrorGrid(*ldg, *ldgPrint);
        ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    }
}

// Turns a grid row into its line. The heading, a row past the end and a failed read all give
// nullopt, so callers have one case to test.
std::optional<StatementLine> frmBankChkNote::lineAt(int r) {
    const int i = r - ldg->fixedRows() - 1;
    if (i < 0 || i >= int(m_ids.size()))
        return std::nullopt;
    auto line = m_reader->line(m_ids[size_t(i)]);
    ClearCurrentError();
    return line;
}

// Reads every listed line anew. A line that yields nothing, such as one deleted elsewhere since
// the last rebuild(), is left out, so the result can be shorter than m_ids.
std::vector<StatementLine> frmBankChkNote::lines() {
    std::vector<StatementLine> out;
    out.reserve(m_ids.size());
    for (std::int64_t id : m_ids)
        if (auto l = m_reader->line(id))
            out.push_back(std::move(*l));
    ClearCurrentError();
    return out;
}

QString frmBankChkNote::rowText(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    if (r <= ldg->fixedRows()) {
        const bool mask = books::OptionValue(db(), "GL_MasOverLongNumInLdg", 0).toInt() != 0;
        // These are the amount columns of kColumns; both places must change together.
        for (int c : {8, 9, 11})
            ldg->setColMaskOverflow(c, mask);
        return u(kHeader);
    }
    const std::optional<StatementLine> line = lineAt(r);
    if (!line)
        return QString();
    return books::JoinCells(StatementLineCells(*line, m_start), QChar(QChar::Null));
}

// Uses the account label and the period caption, so rebuild() calls it only after setting them.
void frmBankChkNote::setTextLines() {
    auto prefs = ReadCashierPrefs(db());
    ClearCurrentError();
    for (LedgerGrid* grid : {ldg, ldgPrint}) {
        grid->setTextLineText(1, u(kStatementCaption));
        grid->setTextLineText(3, u("单位名称：") + (prefs ? prefs->company : QString()) + u("|"));
        grid->setTextLineText(4, u("银行账号：") + lblBankAcctID->text() + u("|"));
        grid->setTextLineText(5, u("期    间：") + m_periodCaption + u("           币    别：") + m_currency + u("|"));
    }
}

void frmBankChkNote::firstActivation() {
    if (m_activated)
        return;
    m_activated = true;
    common::SetLedgerFooter(*ldg, 1);
    common::SetLedgerFooter(*ldgPrint, 1);
    layoutGrid();
    // The default widths and page orientation are set only when no layout is stored; otherwise
    // they would overwrite what the user saved.
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg)) {
        resetColumnWidths();
        ldg->setPageOrientation(2);
    }
    if (m_openingItems) {
        setWindowTitle(u(kStatementOpeningCaption));
    } else {
        // The first list takes the filter's choice without the run() that filterCommand() waits
        // for. For opening items the filter is left out, as the account was given by
        // setOpeningItems().
        m_filter->activate();
        m_confirmed = m_filter->filter();
        m_account = m_confirmed.account;
        m_currency = m_confirmed.currency;
    }
    // rowText() passes this date into every row, so it must be read before rebuild() draws.
    m_start = CashierStartOrNone(db());
    rebuild();
}

void frmBankChkNote::rebuild() {
    common::BeginWait();
    lblBankAcctID->setText(m_account + u(" - ") + db::AccountNamePath(db(), m_account));
    // Works on a copy: kind, account and currency are set to this window's, while the confirmed
    // filter stays as the user left it.
    JournalFilter f = m_confirmed;
    f.kind = JournalKind::Statement;
    f.account = m_account;
    f.currency = m_currency;
    bool passed = true;
    // The balances are written before the ids are listed, because the rows read them from the
    // database when drawn. Opening items get zero balances; other lines are recalculated from the
    // range's balanceFrom.
    if (m_openingItems) {
        passed = ZeroOpeningLineBalances(db(), m_account, m_currency).ok();
    } else {
        const JournalRange range = ResolveJournalRange(db(), f);
        m_periodCaption = range.caption;
        lblPeriod->setText(m_periodCaption);
        common::BeginProgress(u(kCheckingBalancesText), 0, 1);
        passed = RunStatementBalancePass(db(), m_account, m_currency, range.balanceFrom).ok();
        common::EndProgress();
    }
    if (!passed) {
        // The wait state is ended before the message, so the box does not come up under a wait
        // cursor.
        ClearCurrentError();
        common::EndWait();
        common::ShowInfo(u(kStatementBuildFailedText));
        return;  // the list shown stays
    }
    auto ids = ListStatementLineIds(db(), f, m_openingItems);
    // If the listing fails, the earlier ids stay, and the grid below is sized from them.
    if (ids)
        m_ids = std::move(*ids);
    ClearCurrentError();
    lblCy->setText(m_currency);
    // The grid is reloaded only after m_ids is replaced, since every row it draws looks up its id
    // there.
    ReloadKeepingRow(*ldg, int(m_ids.size()));
    setTextLines();
    common::EndWait();
    updateTools();
}

bool frmBankChkNote::contentToolEnabled(const QString& tool) const {
    // Opening items belong to the account they were opened for, so it cannot be changed here;
    // filterCommand() checks the same.
    if (tool == QLatin1String("Filter"))
        return !m_openingItems;
    return tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth") ||
           tool == QLatin1String("ImportStd") || tool == QLatin1String("ExportStd") ||
           tool == QLatin1String("ImpBankChkNote");
}

bool frmBankChkNote::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Filter")) {
        filterCommand();
    } else if (tool == QLatin1String("Refresh")) {
        saveLayout();
        rebuild();
    } else if (tool == QLatin1String("ColWidth")) {
        resetColumnWidths();
        saveLayout();
    } else if (tool == QLatin1String("ImportStd")) {
        logState("F006041", db::LogState::Started);
        importLines(false);
        rebuild();
        logState("F006041", db::LogState::Succeeded);
    } else if (tool == QLatin1String("ExportStd")) {
        exportLines();
    } else if (tool == QLatin1String("ImpBankChkNote")) {
        importLines(true);
    } else {
        return false;
    }
    return true;
}

void frmBankChkNote::filterCommand() {
    if (m_openingItems)
        return;
    m_filter->setTag(QStringLiteral("1"));
    // A cancelled dialog changes nothing: m_confirmed is taken only after OK, so Refresh keeps
    // using the last confirmed choice.
    if (!m_filter->run())
        return;
    m_confirmed = m_filter->filter();
    m_account = m_confirmed.account;
    m_currency = m_confirmed.currency;
    rebuild();
}

// The caller owns the dialog although the window is its Qt parent. Deleting a child takes it off
// its parent, so it is not deleted a second time.
std::unique_ptr<dlgEditBankChkNote> frmBankChkNote::makeEditor(bool modify) {
    auto d = std::make_unique<dlgEditBankChkNote>(db(), this);
    d->prepare(modify, m_account, m_currency);
    d->setMfInit(m_openingItems);
    return d;
}

bool frmBankChkNote::runEditor(dlgEditBankChkNote& dialog) {
    return RunTaggedDialog(editorRunner(), dialog);
}

void frmBankChkNote::addLine() {
    logState("F006044", db::LogState::Started);
    auto dialog = makeEditor(false);
    const bool saved = runEditor(*dialog);
    // The dialog is destroyed before the list is rebuilt, so it is no longer on the screen or
    // holding data while the balances are recalculated.
    dialog.reset();
    if (saved) {
        rebuild();
        logState("F006044", db::LogState::Succeeded);
    } else {
        logState("F006044", db::LogState::Cancelled);
    }
    // The dialog may have received the release of Ctrl in place of this window, so the flag is
    // cleared by hand; left set, it would make the next modify or delete act as if Ctrl were held.
    m_ctrlFlag = false;
    setFocus();
}

void frmBankChkNote::modifyLine() {
    const std::optional<StatementLine> shown = lineAt(ldg->currentRow());
    if (!shown)
        return;
    // Ctrl is read first and the flag cleared at once, because any message box below takes the
    // keyboard away and the release may never arrive here.
    const bool ctrl = ctrlHeld();
    m_ctrlFlag = false;
    logState("F006045", db::LogState::Started);
    if (!shown->mark().isEmpty()) {
        common::ShowInfo(u(kCannotModifyReconciledText));
        return;
    }
    const StatementKey key = shown->key;
    // Only the key is taken from the grid. The line is read from the database again, so the closed
    // state tested below is the present one and not the one last drawn.
    auto stored = ReadStatementLine(db(), key);
    ClearCurrentError();
    if (!stored || !*stored)
        return;
    bool show = true;
    // A line on a closed day needs both Ctrl and a Yes: without Ctrl there is only the message,
    // and Ctrl followed by No opens no editor either.
    if ((*stored)->closed) {
        if (!ctrl) {
            common::ShowInfo(u(kClosedNoModifyText));
            show = false;
        } else {
            show = common::AskYesNo(u(kAskModifyClosedText), 1);
        }
    }
    if (show) {
        auto dialog = makeEditor(true);
        // The date and order number together identify the line; they are handed to the editor as
        // tags on its own fields, after makeEditor() has prepared it.
        dialog->txtDate->setProperty("Tag", common::FormatDate(key.date));
        dialog->txtOrderID->setProperty("Tag", QString::number(key.order));
        if (runEditor(*dialog)) {
            dialog.reset();
            rebuild();
        }
    }
    logState("F006045", db::LogState::Succeeded);
    setFocus();
}

void frmBankChkNote::deleteLine() {
    const std::optional<StatementLine> shown = lineAt(ldg->currentRow());
    if (!shown)
        return;
    const bool ctrl = ctrlHeld();
    m_ctrlFlag = false;
    if (!shown->mark().isEmpty()) {
        common::ShowInfo(u(kCannotDeleteReconciledText));
        return;
    }
    const StatementKey key = shown->key;
    if (!common::AskYesNo(u(kAskDeleteLineText), 0))
        return;
    logState("F006046", db::LogState::Started);
    auto stored = ReadStatementLine(db(), key);
    ClearCurrentError();
    if (!stored || !*stored)
        return;
    // Becomes true only after Ctrl and a Yes to the second question, and is passed to the delete
    // as leave to remove a closed line.
    bool closedAllowed = false;
    if ((*stored)->closed) {
        if (!ctrl) {
            common::ShowInfo(u(kClosedNoDeleteText));
            logState("F006046", db::LogState::Cancelled);
            return;
        }
        if (!common::AskYesNo(u(kAskDeleteClosedText), 1)) {
            logState("F006046", db::LogState::Cancelled);
            return;
        }
        closedAllowed = true;
    }
    // Read again under the write: another workstation may have changed it
    // while the question was open.
    auto done = DeleteStatementLine(db(), key, closedAllowed);
    ClearCurrentError();
    if (!done) {
        common::ReportError(u(kLineSaveFailedText));
        logState("F006046", db::LogState::Failed);
        return;
    }
    // The delete decides on the state it finds itself. If the line was open when read above but
    // its day was closed while the user was answering, closedAllowed is still false and the answer
    // is Closed, not Deleted.
    switch (*done) {
    case LineDeletion::Deleted:
        rebuild();
        logState("F006046", db::LogState::Succeeded);
        break;
    case LineDeletion::Reconciled:
        common::ShowInfo(u(kCannotDeleteReconciledText));
        logState("F006046", db::LogState::Cancelled);
        break;
    case LineDeletion::Closed:
        common::ShowInfo(u(kClosedNoDeleteText));
        logState("F006046", db::LogState::Cancelled);
        break;
    case LineDeletion::Gone:
        // The line is already gone, so the list is only read again to drop its row.
        rebuild();
        break;
    }
    setFocus();
}

void frmBankChkNote::exportLines() {
    logState("F006042", db::LogState::Started);
    QString path;
    // Asks until the name is new or the user cancels. An existing file is refused, never
    // overwritten, which is why the dialog's own overwrite question is turned off.
    for (;;) {
        common::FileDialogRequest request;
        request.title = u(kExportTitle);
        request.filter = u(kStatementFileFilter);
        request.defaultExt = QStringLiteral("DBF");
        request.save = true;
        request.confirmOverwrite = false;
        const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
        if (answer.status != common::FileDialogAnswer::Status::Chosen) {
            logState("F006042", db::LogState::Cancelled);
            return;
        }
        path = answer.fileName;
        if (!QFileInfo::exists(path))
            break;
        common::ShowMessageBox(u("引出文件") + path + u("已经存在，请更换文件名。"), common::MsgStyle::Exclamation,
                               u("信息提示"));
    }
    common::BeginWait();
    common::SetStatusText(u("正在创建输出数据库..."));
    // The export covers the lines now listed, so the confirmed filter also decides what goes into
    // the file.
    auto done = ExportStatementFile(path, lines());
    common::EndWait();
    common::SetStatusText(QString());
    ClearCurrentError();
    if (!done) {
        common::ShowMessageBox(u(kExportFailedText), common::MsgStyle::Exclamation, u("信息提示"));
        logState("F006042", db::LogState::Failed);
        return;
    }
    common::ShowMessageBox(ExportDoneText(*done), common::MsgStyle::Information, u("信息提示"));
    logState("F006042", db::LogState::Succeeded);
}

// Runs in four steps: read the file, plan what to do with each record, put all questions, write
// once. Any return before WriteStatementImport() leaves the stored lines unchanged. `older`
// selects the other file form, its messages and a simpler question.
void frmBankChkNote::importLines(bool older) {
    if (!admin::HasAccess(4, 0, 2048, true))
        return;
    QString path;
    if (!common::AskOpenFileName(path, u(older ? "DBF" : kImportTitle), u(kStatementFileFilter),
                                 QStringLiteral("DBF")))
        return;
    common::BeginWait();
    common::SetStatusText(u(older ? "正在打开软盘数据..." : "正在打开文件数据..."));
    auto records = ReadStatementFile(path, older);
    common::SetStatusText(QString());
    common::EndWait();
    // The reason is kept in records, so the current error can be cleared before the text is made
    // from it.
    if (!records) {
        ClearCurrentError();
        common::ShowInfo(ReadFailureText(records.error(), older));
        return;
    }
    if (records->empty()) {
        common::ShowInfo(u(older ? kDiskEmptyText : kImportEmptyFileText));
        if (!older)
            common::ShowInfo(ImportDoneText(0));
        return;
    }
    auto plans = PlanStatementImport(db(), *records, older);
    ClearCurrentError();
    if (!plans) {
        common::ShowInfo(ReadFailureText(plans.error(), older));
        return;
    }
    // Every question first, with nothing written; then one write.
    std::vector<StatementRecord> adds, overwrites;
    // One message covers all records on closed days, however many there are. If the closing date
    // cannot be read, the message appears without it.
    const auto closedDay = std::find_if(plans->begin(), plans->end(),
                                        [](const ImportPlan& p) { return p.action == ImportAction::Closed; });
    if (closedDay != plans->end()) {
        auto closed = CashierClosedDate(db());
        ClearCurrentError();
        common::ShowInfo(u("不能引入轧账日期 ") + (closed ? closed->toString(QStringLiteral("yyyy-MM-dd")) : QString()) +
                         u(" 以前的记录。"));
    }
    if (std::any_of(plans->begin(), plans->end(),
                    [](const ImportPlan& p) { return p.action == ImportAction::UnknownAccount; }))
        common::ShowInfo(u(kUnknownAccountText));
    // Reconciled records are gathered first so that a single message can cover the whole group.
    std::vector<StatementRecord> reconciled;
    for (const ImportPlan& p : *plans)
        if (p.action == ImportAction::Reconciled)
            reconciled.push_back(p.record);
    if (!reconciled.empty())
        common::ShowInfo(ReconciledLinesText(reconciled));
    // Only Add and confirmed Ask records reach the write; the other actions were dealt with by
    // message above. With three Add, one Ask answered Yes and one Reconciled, three are added and
    // one is overwritten.
    for (const ImportPlan& p : *plans) {
        if (p.action == ImportAction::Add) {
            adds.push_back(p.record);
        } else if (p.action == ImportAction::Ask) {
            if (older) {
                // No passes over this record alone; the older import offers no way to stop the
                // whole run here.
                if (common::AskYesNo(p.question, 1))
                    overwrites.push_back(p.record);
                continue;
            }
            // The second button, No, is the default, so pressing Enter does not overwrite a line.
            const int answer = common::ShowMessageBox(
                p.question, common::MsgStyle::YesNoCancel | common::MsgStyle::Question | common::MsgStyle::DefaultButton2,
                u("信息提示"));
            // Cancel ends the questions, not the import. For Add, Ask and Add with Cancel at the
            // Ask, the first record is still written and the last is not.
            if (answer == common::MsgResult::Cancel)
                break;
            if (answer == common::MsgResult::Yes)
                overwrites.push_back(p.record);
        }
    }
    common::BeginWait();
    // Called even when both lists are empty; the count then stays below 1 and the "0 records" text
    // is shown.
    auto written = WriteStatementImport(db(), adds, overwrites);
    common::EndWait();
    ClearCurrentError();
    if (!written) {
        common::ShowInfo(u(older ? kDiskErrorText : kReadErrorText));
        return;
    }
    if (!older) {
        if (*written < 1)
            common::ShowInfo(ImportDoneText(0));
        else
            common::ShowMessageBox(ImportDoneText(*written), common::MsgStyle::Information, u("信息提示"));
    }
}

// Remembers Ctrl for ctrlHeld(), so a command started from the keyboard still finds it. A key
// without Ctrl leaves the flag as it is.
void frmBankChkNote::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::ControlModifier)
        m_ctrlFlag = true;
    books::BookWindow::keyPressEvent(event);
}

// The release of any key clears the flag, even with Ctrl still down; ctrlHeld() then relies on the
// keyboard state.
void frmBankChkNote::keyReleaseEvent(QKeyEvent* event) {
    m_ctrlFlag = false;
    books::BookWindow::keyReleaseEvent(event);
}

void frmBankChkNote::closeEvent(QCloseEvent* event) {
    // The layout is saved before the base class handles the close, while the grid still has the
    // user's widths.
    saveLayout();
    ClearCurrentError();
    books::BookWindow::closeEvent(event);
}

}  // namespace qb::cashier
