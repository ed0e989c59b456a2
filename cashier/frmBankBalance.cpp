/*
 * Builds and shows two bank reports on a shared base window: the balance statement of an account,
 * and the journal or statement items still outstanding. The choice passes from the filter dialog
 * through takeFilter() into the base's members, and build() reads only those. build() sizes the
 * grid, and the grid then asks rowText() for each row through the callback set in the base
 * constructor. The balance window keeps its rows in a scratch table under its own key, the
 * outstanding list in m_items. firstActivation() lays out the grid, takes the filter's starting
 * choice and builds; later calls of it do nothing.
 */
#include "cashier/frmBankBalance.h"

#include "books/balances/balance_books.h"
#include "books/balances/balance_window_helpers.h"
#include "books/shell/book_settings.h"
#include "cashier/cashier_windows.h"
#include "cashier/cashier_prefs.h"
#include "cashier/dlgBankBalFilter.h"
#include "cashier/frmBankChkNote.h"
#include "common/date_helpers.h"
#include "common/ledger_headers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

books::BookWindowSetup reportSetup(const char* name, const char* print, const char* page, const char* title,
                                   const char* font) {
    return CashierBookSetup(name, books::BookPrintRight::access(114, 0, 256), print, page, title, font);
}

// A failed read gives an empty name, and the error it left is cleared so that no later step takes
// it for its own.
QString companyName(Db& db) {
    auto prefs = ReadCashierPrefs(db);
    ClearCurrentError();
    return prefs ? prefs->company : QString();
}

}  // namespace

// --- what both share -------------------------------------------------------------

BankReportWindow::BankReportWindow(Db& db, books::BookWindowSetup setup, const char* caption, QWidget* parent)
    : books::BookWindow(db, std::move(setup), parent) {
    setWindowTitle(u(caption));
    m_filter = new dlgBankBalFilter(db, this);
    m_filter->setWindowFlag(Qt::Dialog);
    lblBankAcctID = new QLabel(this);
    lblBankAcctID->setObjectName(QStringLiteral("lblBankAcctID"));
    topRow()->insertWidget(0, lblBankAcctID);
    addSeparator(QLatin1String(books::kViewBand));
    addContentTool(QLatin1String(books::kViewBand), QStringLiteral("ColWidth"), u("恢复预设列宽(&W)"));
    // The shown grid and the print grid use one callback. It ends in the virtual rowText(), so
    // each derived window supplies the text for both.
    auto request = [this](int row, QString& text, QColor& back) { text = rowText(row, &back); };
    ldg->setRowRequest(request);
    ldgPrint->setRowRequest(request);
}

BankReportWindow::~BankReportWindow() = default;

void BankReportWindow::takeFilter() {
    m_account = m_filter->account();
    m_currency = m_filter->currency();
    m_date = m_filter->closingDate();
    m_days = m_filter->days();
}

void BankReportWindow::filterCommand() {
    m_filter->setTag(filterTag());
    if (!m_filter->run())
        return;
    // The old choice is kept because build() reads the members, not arguments. If account A is
    // shown and B is chosen with a refused date, build() returns false and the members go back to
    // A, so a later Refresh builds A again.
    const QString account = m_account, currency = m_currency;
    const QDate date = m_date;
    const int days = m_days;
    takeFilter();
    if (!build()) {
        m_account = account;
        m_currency = currency;
        m_date = date;
        m_days = days;
    }
}

bool BankReportWindow::contentToolEnabled(const QString& tool) const {
    return tool == QLatin1String("Filter") || tool == QLatin1String("Refresh") || tool == QLatin1String("ColWidth");
}

bool BankReportWindow::runContentCommand(const QString& tool) {
    if (tool == QLatin1String("Filter")) {
        filterCommand();
    } else if (tool == QLatin1String("Refresh")) {
        saveLayout();
        build();
    } else if (tool == QLatin1String("ColWidth")) {
        // The default widths are saved at once, replacing the user's stored ones without waiting
        // for the window to close.
        resetColumnWidths();
        saveLayout();
    } else {
        // False tells the caller that the command is none of this window's.
        return false;
    }
    return true;
}

void BankReportWindow::afterGridPrint(LedgerGrid&) {
    db::WriteLog(db(), printStepLogId(), db::LogState::Succeeded);
}

void BankReportWindow::beforeGridPrint(LedgerGrid& source, bool) {
    db::WriteLog(db(), printStepLogId(), db::LogState::Started);
    // The shown grid is copied only when the print grid is the source. The callback is set again
    // after the copy, so the print grid asks this window for its rows whatever the copy carried
    // over.
    if (&source == ldgPrint) {
        books::MirrorGrid(*ldg, *ldgPrint);
        ldgPrint->setRowRequest([this](int row, QString& text, QColor& back) { text = rowText(row, &back); });
    }
}

// Both grids get the lines at every build, so a printout made later carries the same account and
// date as the screen.
void BankReportWindow::setReportLines(const QString& title, const QString& account, const QString& date) {
    const QString company = companyName(db());
    for (LedgerGrid* grid : {ldg, ldgPrint}) {
        grid->setTextLineText(1, title);
        grid->setTextLineText(3, u("单位名称：") + company + u("|"));
        grid->setTextLineText(4, account + u("|"));
        grid->setTextLineText(5, date + u("||"));
    }
}

// --- 银行存款余额调节表 ------------------------------------------------------------

frmBankBalance::frmBankBalance(Db& db, Db& scratch, QWidget* parent)
    : BankReportWindow(db, reportSetup("frmBankBalance", "F006052", "F006053", "F006054", "F006055"),
                       kBalanceCaption, parent),
      m_scratch(scratch) {
    // The key must exist before the reader, which is bound to it. The window keeps only a
    // reference to the scratch database, which therefore has to outlive it, as the destructor
    // still deletes rows there.
    m_key = NewBalanceReportKey(scratch);
    m_reader = std::make_unique<BalanceReportReader>(scratch, m_key);
    lblIndicator = new QLabel(this);
    lblIndicator->setObjectName(QStringLiteral("lblIndicator"));
    lblIndicator->hide();
    // Position 0 holds the account label from the base constructor, so the gap goes to 1 and the
    // verdict to 2.
    topRow()->insertSpacing(1, 24);
    topRow()->insertWidget(2, lblIndicator);
}

// closeEvent() deletes the rows too; doing it here covers a window destroyed without being closed.
// A failure cannot be reported at this point, so the result is dropped.
frmBankBalance::~frmBankBalance() {
    (void)DeleteBalanceReport(m_scratch, m_key);
    ClearCurrentError();
}

void frmBankBalance::layoutGrid() {
    // The grid is reset only when its shape is wrong. The fixed row is taken away first and put
    // back once the one row exists, so that the fixed rows never exceed the rows.
    if (ldg->cols() != 5 || ldg->fixedRows() != 1) {
        ldg->setFixedRows(0);
        ldg->setCols(5);
        ldg->setRows(1);
        ldg->setFixedRows(1);
    }
    ldg->setLedgerName(u(kBalanceCaption));
    const int align[] = {0, 0, 1, 0, 1};
    // Grid columns count from 1 and the array from 0. Column 1 stays hidden; columns 3 and 5 hold
    // the amounts, right-aligned and in amount format.
    for (int c = 1; c <= 5; ++c) {
        ldg->setColHidden(c, c == 1);
        ldg->setColAlignment(c, align[c - 1]);
        ldg->setColFormat(c, c == 3 || c == 5 ? books::kAmountFormat : QString());
    }
}

void frmBankBalance::resetColumnWidths() {
    // The last argument 0 means no date column, since columns count from 1.
    SetDefaultColumnWidths(*ldg, u("|项目|金额|项目|金额|"), {4, 28, 16, 38, 16}, 0);
}

QString frmBankBalance::rowText(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    if (r <= ldg->fixedRows()) {
        // The option is read whenever the heading is asked for, so a changed setting takes effect
        // at the next redraw without a rebuild.
        const bool mask = books::OptionValue(db(), "GL_MasOverLongNumInLdg", 0).toInt() != 0;
        ldg->setColMaskOverflow(3, mask);
        ldg->setColMaskOverflow(5, mask);
        return u("|项目|金额|项目|金额|");
    }
    // With one heading row, grid row 2 is statement row 0. The heading and rows past the end give
    // no text.
    const int i = r - ldg->fixedRows() - 1;
    if (i < 0 || i >= m_rowCount)
        return QString();
    // The last row of the statement is set off by a colour of its own.
    if (back && i == m_rowCount - 1)
        *back = QColor(255, 255, 192);
    const std::optional<BalanceStatementRow> row = m_reader->row(i);
    ClearCurrentError();
    // A row that cannot be read is shown blank instead of raising a message in the middle of
    // drawing.
    if (!row)
        return QString();
    auto text = [](const Value& v) { return v.isMissing() ? QString() : v.toText(); };
    // The first cell is empty for the hidden column. A null character separates the cells, so a
    // "|" inside an item's text cannot split it.
    return books::JoinCells({QString(), text(row->item1), books::AmountText(row->amount1), text(row->item2),
                             books::AmountText(row->amount2)},
                            QChar(QChar::Null));
}

void frmBankBalance::firstActivation() {
    if (m_activated)
        return;
    // The order counts: the columns must exist before a stored layout is put on them, and
    // takeFilter() must run before build(), which would otherwise find no account or date.
    m_activated = true;
    common::SetLedgerFooter(*ldg, 1);
    common::SetLedgerFooter(*ldgPrint, 1);
    db::WriteLog(db(), QStringLiteral("TR001001"), db::LogState::Started);
    layoutGrid();
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg))
        resetColumnWidths();
    takeFilter();
    build();
}

bool frmBankBalance::build() {
    const QDate d = m_date;
    db::WriteLog(db(), QStringLiteral("F006013"), db::LogState::Started);
    common::BeginWait();
    // The statement is first made in memory. Members, labels and grid are changed only after both
    // the refusals below and the scratch write are passed.
    auto s = BuildBalanceStatement(db(), m_account, m_currency, d);
    common::EndWait();
    if (!s) {
        ClearCurrentError();
        common::ReportError(u("生成余额调节表时发生错误。"));
        return false;
    }
    if (s->beforeSetStart) {
        common::ShowInfo(common::WrapText(u(kBalanceBeforeSetStartText), 34));
        db::WriteLog(db(), QStringLiteral("F006013"), db::LogState::Failed);
        return false;  // the statement shown stays, with its account and date
    }
    if (auto w = WriteBalanceReport(m_scratch, m_key, *s); !w) {
        ClearCurrentError();
        common::ReportError(u("生成余额调节表时发生错误。"));
        return false;
    }
    lblBankAcctID->setText(u("银行账号：") + m_account + u(" - ") + db::AccountNamePath(db(), m_account) + u(" - ") +
                           m_currency);
    lblPeriod->setText(u("截止日期：") + common::FormatDate(d));
    // The count must be taken before the next line empties the rows; rowText() uses it as its
    // limit.
    m_rowCount = int(s->rows.size());
    s->rows = {};  // shown from the scratch table from here on
    lblIndicator->setText(u(s->balanced ? kBalancedText : kNotBalancedText));
    lblIndicator->setStyleSheet(s->balanced ? QStringLiteral("color: rgb(0, 128, 0);")
                                            : QStringLiteral("color: rgb(255, 0, 0);"));
    lblIndicator->show();
    // Twelve statement rows and one heading row make 13 grid rows; rowText() turns row 13 into
    // index 11, the last one.
    ldg->setRows(ldg->fixedRows() + m_rowCount);
    ldg->reloadRows();
    // The account line is taken from the label, so the label has to be set before this call.
    setReportLines(u(kBalanceCaption), lblBankAcctID->text(), u("截止日期：") + common::FormatDate(d));
    updateTools();
    return true;
}

void frmBankBalance::closeEvent(QCloseEvent* event) {
    saveLayout();
    (void)DeleteBalanceReport(m_scratch, m_key);
    ClearCurrentError();
    books::BookWindow::closeEvent(event);
}

// --- 长期未达账 -----------------------------------------------------------------

namespace {

// The headings, the column shapes below and the cells from OutstandingItemCells() must keep the
// same order and number: 14 for the journal, 15 for the statement.
constexpr const char* kJournalHeader = "勾对|日期|序号|期间|摘要|凭证字号|分录号|结算方式|结算号|借方|贷方|方向|余额|经手人|";
constexpr const char* kStatementHeader =
    "勾对|日期|序号|期间|摘要|结算方式|结算号|银行借方|银行贷方|方向|余额|经手人|凭证期间|凭证字号|分录号|";
// Alignment is 0 left, 1 right, 2 centre; units is the least width in multiples of the grid's
// width unit; amount selects the amount format.
struct Shape {
    int alignment;
    int units;
    bool amount;
};
constexpr Shape kJournalColumns[] = {{2, 4, false}, {0, 10, false}, {1, 4, false}, {1, 4, false},  {0, 20, false},
                                     {0, 8, false}, {1, 4, false},  {0, 8, false}, {1, 8, false},  {1, 14, true},
                                     {1, 14, true}, {2, 4, false},  {1, 14, true}, {0, 8, false}};
constexpr Shape kStatementColumns[] = {{2, 4, false}, {0, 10, false}, {1, 4, false},  {1, 4, false}, {0, 20, false},
                                       {0, 8, false}, {1, 8, false},  {1, 14, true},  {1, 14, true}, {2, 4, false},
                                       {1, 14, true}, {0, 8, false},  {1, 4, false},  {0, 8, false}, {1, 4, false}};

}  // namespace

frmBankNotReach::frmBankNotReach(Db& db, QWidget* parent)
    : BankReportWindow(db, reportSetup("frmBankNotReach", "F006080", "F006081", "F006082", "F006083"),
                       kNotReachCaption, parent) {
    // This tag stands until the first filterCommand(), which replaces it with the type number from
    // filterTag().
    m_filter->setTag(QStringLiteral("BANKNOTREACH"));
    lstType = new QComboBox(this);
    lstType->setObjectName(QStringLiteral("lstType"));
    lstType->addItem(u("银行日记账"), 0);
    lstType->addItem(u("银行对账单"), 1);
    topRow()->addWidget(lstType);
    lblPeriod->setText(u("期间："));
    // F1: the window's topic until a list is chosen, then the chosen list's.
    setHelpTopic(QString::fromLatin1(kNotReachHelpTopic));
    // The signal "activated" comes only from a user's choice, so the setCurrentIndex() in
    // setType() does not come back here. Choosing the same list again still sets the help topic,
    // while setType() returns at once.
    connect(lstType, &QComboBox::activated, this, [this](int index) {
        setHelpTopic(QString::fromLatin1(index == 0 ? kNotReachJournalHelpTopic : kNotReachStatementHelpTopic));
        setType(index);
    });
}

frmBankNotReach::~frmBankNotReach() = default;

QString frmBankNotReach::layoutId() const {
    return m_type == 0 ? QStringLiteral("TRNotReach0") : QStringLiteral("TRNotReach1");
}

void frmBankNotReach::layoutGrid() {
    const int cols = m_type == 0 ? 14 : 15;
    // The grid is reset every time, as the two lists differ in their columns: column 8 is text in
    // the journal but an amount in the statement. Hiding, alignment and format are therefore set
    // anew for each column.
    ldg->setFixedRows(0);
    ldg->setCols(cols);
    ldg->setRows(1);
    ldg->setFixedRows(1);
    ldg->setFrozenCols(m_type == 0 ? 4 : 3);
    ldg->setLedgerName(u(m_type == 0 ? "银行日记账" : "银行对账单"));
    for (int c = 1; c <= cols; ++c) {
        const Shape& s = m_type == 0 ? kJournalColumns[c - 1] : kStatementColumns[c - 1];
        ldg->setColHidden(c, false);
        ldg->setColAlignment(c, s.alignment);
        ldg->setColFormat(c, s.amount ? books::kAmountFormat : QString());
    }
}

void frmBankNotReach::resetColumnWidths() {
    std::vector<int> units;
    const int cols = m_type == 0 ? 14 : 15;
    for (int c = 1; c <= cols; ++c)
        units.push_back((m_type == 0 ? kJournalColumns : kStatementColumns)[c - 1].units);
    SetDefaultColumnWidths(*ldg, u(m_type == 0 ? kJournalHeader : kStatementHeader), units, 2);
}

QString frmBankNotReach::rowText(int r, QColor* back) {
    if (back)
        *back = books::RowColor(r);
    if (r <= ldg->fixedRows()) {
        const bool mask = books::OptionValue(db(), "GL_MasOverLongNumInLdg", 0).toInt() != 0;
        // These numbers must match the columns marked as amounts in the two shape tables.
        const std::vector<int> money = m_type == 0 ? std::vector<int>{10, 11, 13} : std::vector<int>{8, 9, 11};
        for (int c : money)
            ldg->setColMaskOverflow(c, mask);
        return u(m_type == 0 ? kJournalHeader : kStatementHeader);
    }
    const int i = r - ldg->fixedRows() - 1;
    if (i < 0 || i >= int(m_items.size()))
        return QString();
    return books::JoinCells(OutstandingItemCells(m_type == 1, m_items[size_t(i)], m_start), QChar(QChar::Null));
}

void frmBankNotReach::firstActivation() {
    if (m_activated)
        return;
    m_activated = true;
    common::SetLedgerFooter(*ldg, 1);
    common::SetLedgerFooter(*ldgPrint, 1);
    takeFilter();
    // The start date goes into every row's cells, so it is read before build() has the rows drawn.
    m_start = CashierStartOrNone(db());
    layoutGrid();
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg))
        resetColumnWidths();
    build();
}

void frmBankNotReach::setType(int type) {
    if (type == m_type || type < 0 || type > 1)
        return;
    // layoutId() depends on m_type, so the layout must be saved before the type changes;
    // afterwards the journal's widths would be stored under the statement's name.
    if (m_activated)
        saveLayout();
    m_type = type;
    if (lstType->currentIndex() != type)
        lstType->setCurrentIndex(type);
    // Before the first activation only the type is recorded; firstActivation() then lays out and
    // builds for it.
    if (!m_activated)
        return;
    layoutGrid();
    if (!common::LoadLedgerLayout(db(), layoutId(), m_page, *ldg))
        resetColumnWidths();
    build();
}

bool frmBankNotReach::build() {
    const QDate cutOff = m_date;
    db::WriteLog(db(), QString::fromLatin1(m_type == 0 ? "F006001" : "F006007"), db::LogState::Started);
    common::BeginWait();
    auto items = BuildOutstandingItems(db(), m_type == 1, m_account, m_currency, cutOff, m_days);
    common::EndWait();
    // The outcome is held in items itself, so clearing the current error here loses nothing.
    ClearCurrentError();
    const bool built = items.ok();
    if (!built) {
        common::ReportError(u("生成长期未达账时发生错误。"));
    } else {
        m_items = std::move(*items);
        lblBankAcctID->setText(m_account + u(" - ") + db::AccountNamePath(db(), m_account) + u(" - ") + m_currency);
        lblPeriod->setText(u("截止日期：") + common::FormatDate(cutOff));
    }
    // The size comes from m_items, which a failed build leaves alone, so the row count and the
    // data agree in either case.
    ldg->setRows(ldg->fixedRows() + int(m_items.size()));
    ldg->reloadRows();
    // The label here has no "银行账号：" in front, unlike the balance window's, so it is added for the
    // report line.
    setReportLines(ldg->ledgerName(), u("银行账号：") + lblBankAcctID->text(), lblPeriod->text());
    updateTools();
    return built;
}

void frmBankNotReach::closeEvent(QCloseEvent* event) {
    saveLayout();
    ClearCurrentError();
    books::BookWindow::closeEvent(event);
}

}  // namespace qb::cashier
