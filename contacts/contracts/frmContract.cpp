/*
 * Shows contracts and their entries as the rows of one grid and runs the menu, tool band and row
 * commands on them. RefreshLdg takes the filter's query, has BuildContractJournal build the rows
 * in the scratch database under m_key and keeps them in m_rows; the grids then ask rowText for
 * their text, and the export reads the same rows. Commands arrive in runContentCommand. Those that
 * open a contract put its number and mode in the shared ContractToOpen() key and install navigate
 * as the document's way to step through the journal, then restore both. SetCloseInit has to follow
 * the creation of the bands, and unload gives up the scratch rows and the launcher's hold.
 */
#include "contacts/contracts/frmContract.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/commands/command_table.h"
#include "common/dlgNoteEdit.h"
#include "common/export/export_protocol.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "contacts/contact_windows.h"
#include "contacts/contracts/contract_commands.h"
#include "contacts/contracts/contract_files.h"
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/contract_rules.h"
#include "contacts/contracts/contract_windows.h"
#include "contacts/contracts/dlgFindVct.h"
#include "contacts/openitems/grid_units.h"
#include "db/current_db.h"
#include "db/db_utils.h"
#include "db/glpref.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qb::contacts {

namespace {

// The Chinese captions are UTF-8 literals, so they must pass through here; QLatin1String would
// turn each byte into a character of its own.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Ends each cell of a data row in rowText, where the heading rows use '|' instead.
const QChar kNul(QChar::Null);
constexpr int kFrozen = 6;

books::BookWindowSetup JournalSetup() {
    return ContractWindowSetup(QStringLiteral("frmContract"), QStringLiteral("CT04004"), u("引出序时薄(&E)"));
}

// The 编辑 menu, in its order; the document's tools only while a document
// window is installed.
const struct {
    // The name is the command that runContentCommand compares, so a rename must also be made
    // there, and in contentToolEnabled and SetCloseInit where they mention the tool.
    const char* name;
    const char* caption;
    bool document;
} kEditTools[] = {
    {"EndInit", "结束初始化", false},     {"New", "新增(&N)", true},
    {"Modify", "修改(&O)...", true},      {"View", "查看(&V)", true},
    {"Delete", "删除合同", false},        {"Check", "审核合同(&C)", true},
    {"btnTreasurer", "出纳签字(&T)", true}, {"CheckAll", "成批审核(&K)", false},
    {"BatchUnCheck", "成批销章(&U)", false}, {"btnCash", "兑现合同(&A)", true},
    {"btnExitCT", "结束合同(&X)", true},
};

constexpr char kToolBand[] = "ContractToolBar";

// The tool band, in its order; the document's tools only while a document
// window is installed.  打印, 预览, 新增, 删除, 修改 and 过滤 are the frame's
// tool bar's, which runs them here: the band does not repeat them.
const struct {
    // PageSetup and Close have no branch in runContentCommand, which returns false for them.
    const char* name;
    const char* caption;
    bool document;
} kBandTools[] = {
    {"PageSetup", "页面", false},  {"Check", "审核", true},       {"btnTreasurer", "签字", true},
    {"CheckAll", "批审", false},   {"btnCash", "兑现", true},     {"btnExitCT", "结束", true},
    {"Refresh", "刷新", false},    {"Close", "关闭", false},
};

}  // namespace

// Copies the state of each tool to the band button of the same name. It runs once at the end of
// construction and again whenever the commands notifier reports a change, so a new condition
// belongs in contentToolEnabled, not here.
void frmContract::updateToolBand() {
    for (const QString& name : bar()->toolNames(QLatin1String(kToolBand)))
        bar()->setEnabled(QLatin1String(kToolBand), name, toolEnabled(name));
}

// A current database must be set, because its pointer is dereferenced. The dialog gets no parent,
// so no Qt parent deletes it.
dlgFindVct* frmContract::makeFilterDialog() {
    return new dlgFindVct(*db::CurrentDb(), nullptr);
}

// Sets up the bands, the row commands and the grid, but reads no contracts: the grid has its
// headings alone until RefreshLdg runs.
frmContract::frmContract(Db& db, Db& temp, QWidget* parent)
    : BookWindow(db, JournalSetup(), parent), m_temp(temp) {
    setWindowTitle(u(kContractJournalCaption));
    setProperty("Tag", QStringLiteral("CT"));
    lblVctCount = new QLabel(u("合同张数："), this);
    lblVctCount->setObjectName(QStringLiteral("lblVctCount"));
    topRow()->insertWidget(0, lblVctCount);
    lblPeriod->hide();
    lblCy->hide();

    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ImportVct"), u("引入合同(&I)"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ExportVct"), u("引出合同(&O)"));
    addContentTool(QLatin1String(books::kFileBand), QStringLiteral("ExportJnl"), setup().exportCaption);
    bar()->addBand(QStringLiteral("mnuEdit"), u("编辑(&E)"), CommandBar::BandKind::Menu);
    for (const auto& t : kEditTools)
        if (!t.document || HasContractDocument())
            addContentTool(QStringLiteral("mnuEdit"), QLatin1String(t.name), u(t.caption));
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复初始列宽"));
    // The tool band: its buttons run the tools of the same names.
    bar()->addBand(QLatin1String(kToolBand), u("合同单据序时簿工具条"), CommandBar::BandKind::ToolBar);
    for (const auto& t : kBandTools)
        if (!t.document || HasContractDocument())
            bar()->addTool(QLatin1String(kToolBand), QLatin1String(t.name), u(t.caption));
    // Passing this as the context ends the connection with the window, so the lambda cannot run on
    // a destroyed journal.
    connect(commandsNotifier(), &common::ChildCommandsNotifier::enabledChanged, this, [this] { updateToolBand(); });

    books::BookRowCommands rowCommands;
    // Deleting works on the journal itself and is offered without a document window; adding and
    // modifying below need one.
    rowCommands.remove = [this] { deleteSelected(); };
    // Modify and delete need a row; an empty journal offers only the new contract.
    rowCommands.enabled = [this](const QString& command) { return command == QLatin1String("Add") || !m_rows.empty(); };
    if (HasContractDocument()) {
        rowCommands.add = [] { OpenNewContract(); };
        rowCommands.modify = [this] { OpenSelectedContract(ContractMode::Modify); };
    }
    setRowCommands(rowCommands);
    // A drill asks for Modify even on another preparer's contract; modeFor then decides whether it
    // opens for viewing.
    if (HasContractDocument())
        onRowDrill([this] { OpenSelectedContract(ContractMode::Modify); }, {});

    btnVctNav = new QPushButton(this);
    btnVctNav->setObjectName(QStringLiteral("btnVctNav"));
    btnVctNav->hide();

    // The key marks this window's rows in the scratch database. RefreshLdg builds under it and
    // unload deletes by it, so it must stay the same for the window's life.
    m_key = db::NewScratchKey(QStringLiteral("VctFilter"), m_temp);
    m_types = ContractTypeNames(db);
    // The columns must exist before a stored layout is applied to them. The default widths are set
    // when no layout could be loaded.
    shapeGrid(*ldg);
    if (!common::LoadLedgerLayout(db, layoutId(), m_page, *ldg))
        InitLdgColWidth(*ldg);
    ldg->setLedgerName(u("合同序时簿"));
    ldg->setTextLineText(1, u("合同序时簿"));
    ldg->setTextLineText(3, u("单位名称：") + db::GetPrefOfDatabase(db, 2).toText() + QStringLiteral("|"));
    common::SetLedgerFooter(*ldg, 0);
    common::SetLedgerFooter(*ldgPrint, 0);
    // Both grids draw from rowText and so from m_rows; the row count given to a grid has to match
    // that vector.
    SetContractRowRequest(*ldg, *ldgPrint, [this](int row, QColor* back) { return rowText(row, back); });
    // Hides or shows btnCash by name on both bands, so it comes after the tools were added.
    SetCloseInit();
    updateToolBand();
}

frmContract::~frmContract() {
    // Covers a window destroyed without a close event; after a normal close the call does nothing.
    unload();
}

// Gives the screen grid and the print grid the same columns. Setting the rows to 2 leaves just the
// headings, so a caller has to set the row count again afterwards.
void frmContract::shapeGrid(LedgerGrid& grid) {
    grid.setFixedRows(2);
    grid.setCols(kJournalColumns);
    grid.setRows(2);
    for (int c = 1; c <= kJournalColumns; ++c) {
        grid.setColAlignment(c, 0);
        grid.setColFormat(c, QString());
        // Every column's heading spans both heading rows, which is why rowText puts captions in
        // row 1 alone.
        grid.merge(1, c, 2, c);
    }
    // Columns 12 to 18 hold amounts. exportJournal names the same range, and the two must change
    // together.
    for (int c = 12; c <= 18; ++c) {
        grid.setColFormat(c, QLatin1String(common::kAmountFormat));
        grid.setColAlignment(c, 1);
    }
    for (int c = 2; c <= 4; ++c)
        grid.setColAlignment(c, 2);
    grid.setFrozenCols(kFrozen);
}

// Sets the default widths and the hidden columns. It serves a first opening without a stored
// layout and the command that restores the initial widths.
void frmContract::InitLdgColWidth(LedgerGrid& grid) {
    const int unit = GridWidthUnit(grid);
    const int standard = grid.colWidth(1) > 0 ? 1200 : 1200;
    for (int c = 1; c <= kJournalColumns; ++c) {
        int w = 0;
        if (c == 1) w = 9;
        else if (c <= 4) w = 2;
        else if (c == 5 || c == 7) w = 10;
        else if (c == 6 || c == 8) w = 12;
        else if (c <= 11) w = 8;
        else if (c <= 18) w = 12;
        else if (c <= 20) w = 5;
        else if (c == 21) w = 6;
        else if (c <= 23) w = 10;
        else if (c == 24) w = 14;
        else if (c >= 27 && c <= 30) w = 6;
        // A column without a width of its own keeps w at 0 and takes the standard: these are 25,
        // 26 and 31 onwards. Column 5, for example, gets 10 units.
        grid.setColWidth(c, w > 0 ? w * unit : standard);
    }
    // The narrow mark columns (结束, 审核, 签字) are at least as wide as their
    // headings, so that the headings are not cut.
    const QStringList captions = ContractJournalCaptions();
    const QFontMetricsF metrics(grid.bodyFont(), &grid);
    // Grid widths are in twips, 1440 to the inch, while font metrics give pixels. At 96 dots per
    // inch a pixel is 15 twips; qMax avoids a division by zero.
    const double twipsPerPixel = 1440.0 / qMax(1, grid.logicalDpiX());
    for (int c = 2; c <= 4; ++c) {
        // The captions count from 0 and the columns from 1. Two average characters are added as
        // margin, so a heading of 30 pixels with 5-pixel characters needs 40 pixels, or 600 twips
        // at 96 dots per inch.
        const double pixels = metrics.horizontalAdvance(captions.value(c - 1)) + metrics.averageCharWidth() * 2;
        const int need = int(pixels * twipsPerPixel + 0.5);
        // Widens only; a column already broad enough keeps its default.
        if (grid.colWidth(c) < need)
            grid.setColWidth(c, need);
    }
    for (int c = 1; c <= kJournalColumns; ++c) {
        // Hidden columns keep their place and their number, so cell positions in rowText and in
        // the export do not shift.
        const bool hidden = c == 4 || c == 25 || c == 26 || c == 28 || c >= 32;
        grid.setColHidden(c, hidden);
    }
    grid.setFrozenCols(kFrozen);
}

// Rebuilds the journal from the database with the query last used, then brings the label, the grid
// and the tool states into line with the new rows.
void frmContract::RefreshLdg() {
    // The filter is read here just once, if no query is held yet. Later refreshes repeat that
    // query until RefreshFromFilter replaces it.
    if (!m_query)
        m_query = ContractJournalLauncher::filter().query();
    auto built = BuildContractJournal(db(), &m_temp, m_key, *m_query);
    m_types = ContractTypeNames(db());
    // After a failure the old rows are dropped, so the grid does not go on showing contracts that
    // the failed query did not return.
    if (!built) {
        m_rows.clear();
        m_contracts = 0;
        common::ReportError(u("生成合同序时簿失败。"));
    } else {
        m_rows = std::move(built->rows);
        m_contracts = built->contracts;
    }
    lblVctCount->setText(u("合同张数：") + QString::number(m_contracts));
    // The row count comes first: the current row set next must already exist, and the reload asks
    // rowText for as many rows as the grid has.
    ldg->setRows(ldg->fixedRows() + int(m_rows.size()));
    if (!m_rows.empty())
        ldg->setCurrentRow(ldg->fixedRows() + 1);
    ldg->reloadRows();
    // Deleting, batch checking and exporting depend on whether m_rows is empty, so their states
    // are worked out again.
    updateTools();
}

// Grid rows count from 1 and the headings come first, so data row r shows m_rows[r - h - 1]: with
// two heading rows, row 3 is m_rows[0]. A row past the end gives an empty string and leaves the
// colour untouched.
QString frmContract::rowText(int row, QColor* back) const {
    const int h = ldg->fixedRows();
    if (row <= h) {
        if (back)
            *back = Qt::white;
        if (row == 1)
            return ContractJournalCaptions().join(QLatin1Char('|')) + QLatin1Char('|');
        return QString(kJournalColumns - 1 - 6, QLatin1Char('|'));
    }
    const int i = row - h - 1;
    if (i < 0 || i >= int(m_rows.size()))
        return QString();
    const ContractShowRow& r = m_rows[std::size_t(i)];
    // Contract rows take one colour, entries from the initialisation another, and the remaining
    // entries a fixed ivory. The contract test comes first, so an initial contract is coloured as
    // a contract.
    if (back)
        *back = r.isContract() ? RowColor(common::RowBackColor(2))
                : r.FIsInit    ? RowColor(common::RowBackColor(1))
                               : QColor(0xFF, 0xFF, 0xF0);
    QString text;
    for (const QString& c : ContractJournalCells(r, m_types))
        text += c + kNul;
    return text;
}

// Finds the contract that a row belongs to. The optional result is empty for a contract row and
// holds FEntry for an entry row; for a row outside the data it is not written.
QString frmContract::contractOfRow(int row, std::optional<int>* entry) const {
    const int h = ldg->fixedRows();
    int i = row - h - 1;
    if (i < 0 || i >= int(m_rows.size()))
        return QString();
    if (entry)
        *entry = m_rows[std::size_t(i)].isContract() ? std::nullopt
                                                     : std::optional<int>(m_rows[std::size_t(i)].FEntry);
    // Entries follow their contract, so the walk goes up to the nearest contract row. With a
    // contract at index 2 and entries at 3 and 4, a start at 4 stops at 2 and returns that FID.
    while (i >= 0 && !m_rows[std::size_t(i)].isContract())
        --i;
    return i >= 0 ? m_rows[std::size_t(i)].FID : QString();
}

void frmContract::deleteSelected() {
    const int row = ldg->currentRow();
    if (row <= ldg->fixedRows())
        return;
    // Left empty for a contract row, set for an entry row: this is what tells
    // DeleteContractOrEntry which of the two is meant.
    std::optional<int> entry;
    const QString number = contractOfRow(row, &entry);
    if (number.isEmpty())
        return;
    db::WriteLog(db(), QStringLiteral("F001013"), db::LogState::Started);
    if (DeleteContractOrEntry(db(), number, entry)) {
        RefreshLdg();
        // RefreshLdg moves to the first data row, so the old position is restored, limited to the
        // rows left. If row 12 was the last and 11 remain, row 11 becomes current.
        ldg->setCurrentRow(qMin(row, ldg->rows()));
    }
}

void frmContract::batchCheck(bool check) {
    if (check && !admin::HasAccess(3, 0, 8, true))
        return;
    if (!check && !admin::HasAccess(3, 0, 8, true))
        return;
    const QString kind = check ? u("批量审核") : u("批量销章");
    const QString id = check ? QStringLiteral("F001024") : QStringLiteral("F001025");
    if (!common::AskYesNo(kind + u("序时簿中的合同吗？"), 1))
        return;
    db::WriteLog(db(), id, db::LogState::Started);
    // The batch covers the contracts the current filter shows, not the whole database; entry rows
    // are passed over.
    QStringList numbers;
    for (const ContractShowRow& r : m_rows)
        if (r.isContract())
            numbers << r.FID;
    auto* report = new common::dlgNoteEdit(this);
    // The report is shown without blocking and stays open after this method ends, so it deletes
    // itself when closed.
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setTag(QStringLiteral("BatCheck"));
    report->setReportCaption(kind + u("报告"));
    report->setProgressRange(int(numbers.size()));
    report->show();
    // Lets the report paint before the long run starts, while keeping clicks and keys from
    // starting another command.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    common::BeginWait();
    const BatchCheckOutcome out =
        BatchCheckContractList(db(), numbers, check, [report](int i) { report->setProgress(i); });
    common::EndWait();
    report->setProgressVisible(false);
    report->setReportText(out.report);
    common::ShowNotice(kind + u("完成! 请查看") + kind + u("报告!"));
    // One success is enough to log the batch as succeeded and rebuild the rows. With none, no
    // contract changed and the grid stays as it is.
    if (out.successes == 0) {
        db::WriteLog(db(), id, db::LogState::Failed);
    } else {
        db::WriteLog(db(), id, db::LogState::Succeeded);
        RefreshLdg();
    }
    report->raise();
    report->activateWindow();
    report->btnCancel->setFocus();
}

void frmContract::endInit() {
    if (m_initClosed)
        return;
    if (!common::AskYesNo(u("您是否真的要结束合同的初始化工作？"), 1))
        return;
    // The state is read back from the database by SetCloseInit rather than assumed here.
    if (CloseContractInit())
        SetCloseInit();
}

void frmContract::SetCloseInit() {
    m_initClosed = ContractInitClosed(db());
    // 兑现 is there, in the menu and on the tool band, only once the
    // initialisation is over.
    for (const char* band : {"mnuEdit", kToolBand})
        bar()->setVisible(QLatin1String(band), QStringLiteral("btnCash"), m_initClosed);
    updateTools();
}

// Hides the window and lets that take effect before the close work begins; user input is held back
// so that no command reaches the hidden journal.
void frmContract::closeJournal() {
    hide();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    close();
}

// Opens the contract of the current row, whether the row is the contract or one of its entries.
// Headings and an empty journal are ignored.
void frmContract::OpenSelectedContract(int mode, bool atEntries) {
    if (!HasContractDocument())
        return;
    const int row = ldg->currentRow();
    if (row <= ldg->fixedRows())
        return;
    const QString number = contractOfRow(row);
    if (number.trimmed().isEmpty())
        return;
    // A copy, since ContractToOpen() returns the shared key itself and the next lines overwrite
    // it. Stepping changes it further while the document is shown, and the copy undoes all of
    // that.
    const ContractKey saved = ContractToOpen();
    ContractToOpen().number = number;
    // Keeps what was asked for, as modeFor may lower it to View. navigate needs the original
    // request to return to Modify on the user's own contract.
    m_requestedMode = mode;
    ContractToOpen().mode = modeFor(number, mode, true);
    SetContractNavigator([this](const QString& step) { return navigate(step); });
    ShowContractDocument(atEntries);
    // The navigator holds this window's pointer, so it is removed as soon as the document call
    // returns.
    SetContractNavigator({});
    books::BringBookWindowForward(this);
    ContractToOpen() = saved;
}

// Another preparer's contract asked for to be modified is only viewed
// without (0, 1, 1024), after the message when asked for; other modes stay.
int frmContract::modeFor(const QString& number, int requested, bool withMessage) {
    if (requested != ContractMode::Modify)
        return requested;
    // Stays empty when the number is not among the rows; unless the user name is blank too, the
    // contract then counts as another preparer's.
    QString preparer;
    for (const ContractShowRow& r : m_rows)
        if (r.isContract() && r.FID == number)
            preparer = r.FPreparer;
    // The right is looked up only when the names differ, so preparers can modify their own
    // contracts without it.
    if (preparer.trimmed() != common::CurrentSession.userName.trimmed() && !admin::HasAccess(0, 1, 1024, false)) {
        if (withMessage)
            common::ShowInfo(u("没有修改其他用户合同的权限，只能查看合同的内容。"));
        return ContractMode::View;
    }
    return requested;
}

// Works on a contract row alone: unlike OpenSelectedContract it does not climb from an entry to
// its contract, so an entry row is logged as failed.
void frmContract::cashierSignature() {
    if (!HasContractDocument())
        return;
    db::WriteLog(db(), QStringLiteral("F001013"), db::LogState::Started);
    const int i = ldg->currentRow() - ldg->fixedRows() - 1;
    QString number;
    if (i >= 0 && i < int(m_rows.size()) && m_rows[std::size_t(i)].isContract())
        number = m_rows[std::size_t(i)].FID;
    // The rows may be older than the database, so the contract is looked up again before the
    // document opens.
    auto found = db().scalar(QStringLiteral("SELECT 1 FROM Contract WHERE FID = ?"), {number});
    if (number.isEmpty() || !found || found->isEmpty()) {
        db::WriteLog(db(), QStringLiteral("F001013"), db::LogState::Failed);
        return;
    }
    const ContractKey saved = ContractToOpen();
    ContractToOpen() = {ContractMode::Cashier, number};
    m_requestedMode = ContractMode::Cashier;
    SetContractNavigator([this](const QString& step) { return navigate(step); });
    ShowContractDocument(false);
    SetContractNavigator({});
    ContractToOpen() = saved;
    db::WriteLog(db(), QStringLiteral("F001013"), db::LogState::Succeeded);
}

// Answers the document's request to step. It finds the next contract row in the given direction,
// passing over entries, and puts its number in the shared key. The result is OK when one was found
// and EOF or BOF at an end; an unknown step comes back unchanged.
QString frmContract::navigate(const QString& step) {
    const int h = ldg->fixedRows();
    const int last = h + int(m_rows.size());
    if (m_rows.empty())
        return QStringLiteral("EOF");
    auto isContract = [&](int row) { return m_rows[std::size_t(row - h - 1)].isContract(); };
    int found = 0;
    // A current row within the headings counts as the first data row, which keeps the index used
    // by isContract from going negative.
    const int current = qMax(ldg->currentRow(), h + 1);
    if (step == QLatin1String("First")) {
        for (int r = h + 1; r <= last && !found; ++r)
            if (isContract(r)) found = r;
    } else if (step == QLatin1String("Last")) {
        for (int r = last; r > h && !found; --r)
            if (isContract(r)) found = r;
    } else if (step == QLatin1String("Prev")) {
        for (int r = current - 1; r > h && !found; --r)
            if (isContract(r)) found = r;
    } else if (step == QLatin1String("Next")) {
        if (current >= last)
            return QStringLiteral("EOF");
        for (int r = current + 1; r <= last && !found; ++r)
            if (isContract(r)) found = r;
    } else {
        return step;
    }
    if (found) {
        ContractToOpen().number = m_rows[std::size_t(found - h - 1)].FID;
        // The contract stepped to is opened as the journal would open it:
        // asked for to be modified, another preparer's is viewed (said
        // when the document was open to modify), one's own modified again.
        int& mode = ContractToOpen().mode;
        // Say Modify was asked for and the user lacks the right to others' contracts. Stepping
        // from an own contract to another's turns the mode to View with the message; a further
        // foreign one stays View silently; the next own one returns to Modify.
        if (m_requestedMode == ContractMode::Modify &&
            (mode == ContractMode::Modify || mode == ContractMode::View))
            mode = modeFor(ContractToOpen().number, ContractMode::Modify, mode == ContractMode::Modify);
        // The grid follows the document, and the next step starts from this row.
        ldg->setCurrentRow(found);
        return QStringLiteral("OK");
    }
    if (step == QLatin1String("First"))
        return QStringLiteral("EOF");
    if (step == QLatin1String("Next"))
        return step;
    return QStringLiteral("BOF");
}

// The print grid is reduced to its headings before the screen is copied into it, so no rows of an
// earlier print remain.
void frmContract::buildAllPages() {
    shapeGrid(*ldgPrint);
    CopyScreenToPrintGrid(*ldg, *ldgPrint, u("合同序时簿"), false);
}

int frmContract::exportJournal() {
    const std::vector<int> columns = ExportedColumns(*ldg);
    const QStringList heads = ContractJournalCaptions();
    const int rows = ldg->rows() - ldg->fixedRows();
    const ShownColumnsExport e = ExportShownColumns(
        columns, heads, rows, [](int c) { return c >= 12 && c <= 18; },
        [this](std::int32_t row) -> std::optional<QStringList> {
            // Export rows count from 1. Row 0 would become a huge unsigned value, so the single
            // comparison below rejects it as well as a row past the end.
            const std::size_t i = std::size_t(row - 1);
            if (i >= m_rows.size())
                return std::nullopt;
            return ContractJournalCells(m_rows[i], m_types);
        });
    return exportBook(u("合同序时簿"), QStringLiteral("CT04001"), e.describe, e.load);
}

void frmContract::RefreshFromFilter() {
    // Replaces the query RefreshLdg holds; without this, the refresh would repeat the previous
    // filter.
    m_query = ContractJournalLauncher::filter().query();
    RefreshLdg();
}

void frmContract::filterCommand() {
    // A filter that was not confirmed leaves both the query and the rows as they were.
    if (!books::RunBookFilter(ContractJournalLauncher::filter()))
        return;
    RefreshFromFilter();
}

// True means the tool belongs to this window, even when a missing right or row kept it from doing
// anything; false leaves the command to the caller.
bool frmContract::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Refresh")) {
        RefreshLdg();
    } else if (tool == QLatin1String("Filter")) {
        filterCommand();
    } else if (tool == QLatin1String("ColWidth")) {
        InitLdgColWidth(*ldg);
        // Stores the restored widths at once, so the next window loads them instead of the former
        // layout.
        saveLayout();
    } else if (tool == QLatin1String("ExportJnl")) {
        exportJournal();
    } else if (tool == QLatin1String("ExportVct")) {
        // Hands over the rows now held, so the current filter decides which contracts are
        // exported.
        ExportContractFile(db(), m_rows);
    } else if (tool == QLatin1String("ImportVct")) {
        if (ImportContractFile(db()))
            RefreshLdg();
    } else if (tool == QLatin1String("EndInit")) {
        endInit();
    } else if (tool == QLatin1String("Delete")) {
        deleteSelected();
    } else if (tool == QLatin1String("CheckAll")) {
        batchCheck(true);
    } else if (tool == QLatin1String("BatchUnCheck")) {
        batchCheck(false);
    } else if (HasContractDocument() && (tool == QLatin1String("New") || tool == QLatin1String("Init"))) {
        OpenNewContract();
    } else if (HasContractDocument() && tool == QLatin1String("Modify")) {
        OpenSelectedContract(ContractMode::Modify);
    } else if (HasContractDocument() && tool == QLatin1String("View")) {
        OpenSelectedContract(ContractMode::View);
    } else if (HasContractDocument() && tool == QLatin1String("Check")) {
        if (admin::HasAccess(3, 0, 8, true))
            OpenSelectedContract(ContractMode::Check);
    } else if (HasContractDocument() && tool == QLatin1String("btnExitCT")) {
        if (admin::HasAccess(3, 0, 32, true))
            OpenSelectedContract(ContractMode::Close);
    } else if (HasContractDocument() && tool == QLatin1String("btnCash")) {
        // The right is asked for last, after the initialisation and the row have been tested. The
        // true argument opens the document at its entries.
        if (m_initClosed && ldg->currentRow() > ldg->fixedRows() && admin::HasAccess(3, 0, 16, true))
            OpenSelectedContract(ContractMode::Cashier, true);
    } else if (HasContractDocument() && tool == QLatin1String("btnTreasurer")) {
        if (admin::HasAccess(3, 0, 16, true))
            cashierSignature();
    } else {
        return false;
    }
    return true;
}

// Stepping is turned off here because the document does it through navigate. Tools not named are
// enabled, so a new tool that needs rows has to be added to the test on m_rows.
bool frmContract::contentToolEnabled(const QString& tool) const {
    if (tool == QLatin1String("First") || tool == QLatin1String("Prev") || tool == QLatin1String("Next") ||
        tool == QLatin1String("Last"))
        return false;
    if (tool == QLatin1String("EndInit"))
        return !m_initClosed;
    if (tool == QLatin1String("btnCash"))
        return m_initClosed;
    if (tool == QLatin1String("Delete") || tool == QLatin1String("CheckAll") ||
        tool == QLatin1String("BatchUnCheck") || tool == QLatin1String("ExportJnl"))
        return !m_rows.empty();
    return true;
}

// Runs from the close event and again from the destructor; the flag makes the second call a no-op.
void frmContract::unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    ContractJournalLauncher::unloadFilterLater();
    ContractJournalLauncher::forget(this);
    // The layout is read from the grid, so this must happen while the widgets still exist.
    saveLayout();
    DeleteContractShow(m_temp, m_key);
    // 合同初始化 gives way to 合同输入 once the initialisation is over.
    common::RefreshNavigator();
}

void frmContract::closeEvent(QCloseEvent* event) {
    // The cleanup comes before the base class handles the event, while the window is still whole.
    unload();
    BookWindow::closeEvent(event);
}

}  // namespace qb::contacts
