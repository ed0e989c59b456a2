/*
 * Shows the cash count as a table of five rows and works out the differences as the counted amount
 * is entered. OpenCashCheck() runs the filter first and then hands the same filter object to the
 * dialog, which keeps a reference to it. fill() reads the account, currency and date from the
 * filter, stores the computed figures in m_count and writes them to the grid. counted() later
 * subtracts the typed amount from those stored figures without reading the database again. The
 * filter button runs the filter once more and refills.
 */
#include "cashier/dlgCashCheck.h"

#include "admin/rights.h"
#include "cashier/dlgBankBalFilter.h"
#include "cashier/journal_helpers.h"
#include "cashier/window_launch.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/entry_grid/entry_grid.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Grid rows and columns count from 1, in the order of the captions set in the constructor. Moving
// a caption means changing these too.
constexpr int kRowA = 1, kRowB = 2, kRowC = 3, kRowD = 4, kRowE = 5;
constexpr int kToday = 5;   // column of 今日余额
constexpr int kClosing = 9; // column of 期末余额

}  // namespace

// The filter must have been run already, because the constructor calls fill(), and it must outlive
// the dialog.
dlgCashCheck::dlgCashCheck(Db& db, dlgBankBalFilter& filter, QWidget* parent)
    : QDialog(parent), m_db(db), m_filter(filter) {
    setObjectName(QStringLiteral("dlgCashCheck"));
    setWindowTitle(u(kCashCountCaption));
    lblAcct = new QLabel(this);
    lblAcct->setObjectName(QStringLiteral("lblAcct"));
    lblCy = new QLabel(this);
    lblCy->setObjectName(QStringLiteral("lblCy"));
    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    auto* labels = new QGridLayout;
    labels->addWidget(new QLabel(u("现金科目："), this), 0, 0);
    labels->addWidget(lblAcct, 0, 1, 1, 3);
    labels->addWidget(new QLabel(u("币别："), this), 1, 0);
    labels->addWidget(lblCy, 1, 1);
    labels->addWidget(new QLabel(u("截止日期："), this), 1, 2);
    labels->addWidget(lblDate, 1, 3);

    grid = new EntryGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setCols(9);
    grid->setRows(5);
    const char* headings[] = {"", "昨日余额", "今日借方", "今日贷方", "今日余额", "期初余额", "本期借方", "本期贷方", "期末余额"};
    for (int c = 1; c <= 9; ++c) {
        grid->setColHeading(c, u(headings[c - 1]));
        if (c == 1) {
            grid->setColType(c, EntryCellType::StaticText);
            grid->setColWidth(c, 2100);
        } else {
            grid->setColType(c, EntryCellType::Number);
            grid->setColNumberRange(c, -99999999999.99, 99999999999.99, 2, true);
            grid->setColAlignment(c, 1);
            grid->setColWidth(c, 1250);
        }
    }
    const char* rows[] = {"现金实盘数(A)", "出纳日记账(B)", "账存差额(C=B-A)", "现金分类账(D)", "账账差额(E=D-B)"};
    for (int r = 1; r <= 5; ++r) {
        grid->setText(r, 1, u(rows[r - 1]));
        // Every cell is locked except the counted one, row A under 今日余额.
        for (int c = 1; c <= 9; ++c)
            grid->setLocked(r, c, !(r == kRowA && c == kToday));
    }
    grid->setEnterAction(EntryGrid::EnterAction::None);
    grid->setMinimumSize(1000, 170);
    // The amount is taken when editing of the counted cell ends, not at each keystroke.
    connect(grid, &EntryGrid::editModeChanged, this, [this](int row, int col, bool editing, bool) {
        if (!editing && row == kRowA && col == kToday)
            counted();
    });

    btnFilter = new QPushButton(u("过滤条件"), this);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    // Without autoDefault, Enter pressed in the dialog does not click this button; the same holds
    // for btnOk.
    btnFilter->setAutoDefault(false);
    btnOk = new QPushButton(u("退出"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFilter);
    buttons->addWidget(btnOk);
    auto* main = new QVBoxLayout(this);
    main->addLayout(labels);
    main->addWidget(grid);
    main->addLayout(buttons);
    connect(btnFilter, &QPushButton::clicked, this, [this] { filterCommand(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    common::PrepareForm(this, common::FormFlags::Dialog);
    fill();
    grid->setActiveCell(kRowA, kToday);
    grid->setFocus();
}

void dlgCashCheck::setAmount(int row, int col, Money amount) {
    grid->setText(row, col, amount.toString(2));
}

void dlgCashCheck::fill() {
    const QString account = m_filter.account();
    const QString currency = m_filter.currency();
    const QDate date = m_filter.closingDate();
    lblAcct->setText(account + u(" - ") + db::AccountNamePath(m_db, account));
    lblCy->setText(currency);
    lblDate->setText(date.toString(QStringLiteral("yyyy/MM/dd")));
    auto c = ComputeCashCount(m_db, account, currency, date);
    if (!c) {
        // A failed computation is not reported: the error is cleared and a default CashCount is
        // shown.
        ClearCurrentError();
        m_count = CashCount{};
    } else {
        m_count = *c;
    }
    const CashCountRow e = m_count.difference();
    // The eight figures fill columns 2 to 9, so index i belongs to column i + 2: index 3 is 今日余额
    // in column 5 and index 7 is 期末余额 in column 9.
    for (int i = 0; i < 8; ++i) {
        setAmount(kRowB, i + 2, m_count.journal[size_t(i)]);
        setAmount(kRowD, i + 2, m_count.ledger[size_t(i)]);
        setAmount(kRowE, i + 2, e[size_t(i)]);
    }
    // With no count taken off yet, the difference C = B - A starts as the whole journal balance.
    setAmount(kRowC, kToday, m_count.journal[3]);
    setAmount(kRowC, kClosing, m_count.journal[7]);
}

// Text that is not an amount counts as zero. With a journal balance of 1000.00 in both columns and
// 980.50 counted, row C shows 19.50 under 今日余额 and under 期末余额, and the count is copied to row A's
// closing cell.
void dlgCashCheck::counted() {
    const QString typed = grid->text(kRowA, kToday).trimmed();
    auto a = Money::parse(typed);
    const Money amount = a ? *a : Money();
    setAmount(kRowC, kToday, m_count.journal[3] - amount);
    setAmount(kRowA, kClosing, amount);
    setAmount(kRowC, kClosing, m_count.journal[7] - amount);
}

void dlgCashCheck::filterCommand() {
    // The tag is set before each run so that the filter works in its cash count mode. Cancelling
    // it leaves the figures on screen as they are.
    m_filter.setTag(QStringLiteral("CASHCHECK"));
    if (!m_filter.run())
        return;
    fill();
}

void dlgCashCheck::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    QDialog::keyPressEvent(event);
}

// The database, the right and the cashier are checked before the log is started, so a refusal
// there leaves no entry. Once started, the log is closed as cancelled when the filter is
// cancelled, else as succeeded after the dialog closes.
void OpenCashCheck() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(4, 0, 16, true))
        return;
    if (!CashierEnabledOrSay(*db))
        return;
    db::WriteLog(*db, QStringLiteral("F006028"), db::LogState::Started);
    // Declared before the dialog, so it is destroyed after it and the dialog's reference stays
    // valid.
    dlgBankBalFilter filter(*db, QApplication::activeWindow());
    filter.setTag(QStringLiteral("CASHCHECK"));
    if (!filter.run()) {
        db::WriteLog(*db, QStringLiteral("F006028"), db::LogState::Cancelled);
        return;
    }
    dlgCashCheck dialog(*db, filter, QApplication::activeWindow());
    dialog.exec();
    db::WriteLog(*db, QStringLiteral("F006028"), db::LogState::Succeeded);
}

}  // namespace qb::cashier
