/*
 * Matches a bank account's journal against the bank's statement in two lists, by hand or
 * automatically; two small dialogs supply the conditions for automatic matching and for erasing
 * marks. The rows and marks live in m_recon and the grids only display them, so handlers change
 * m_recon first and then refresh through showLists() or fillRow(). activate() has to run first,
 * since it sets m_loadedAccount, which the loads use, and clears m_loading. Hand marks are
 * confirmed with confirmManual(), okClicked() saves, and leaving the window any other way calls
 * cancel().
 */
#include "cashier/dlgBankCheck.h"

#include "cashier/cashier_combos.h"
#include "cashier/dlgBankChkSort.h"
#include "cashier/reconciliation_sorter.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
#include "common/messages.h"
#include "common/progress.h"
#include "platform/current_error.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"
#include "platform/text/vb_format.h"
#include "voucher/store/voucher_record.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Returns the widget it names, so that creating, naming and storing a widget fit in one
// expression.
template <typename T>
T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Holds one replaceable runner shared by all the dialogs here. While it is empty the dialogs run
// through exec(); once installed, it is called in place of exec(). The function-local static is
// built on first use, so it does not depend on initialization order.
dlgBankCheck::SubDialogRunner& subRunner() {
    static dlgBankCheck::SubDialogRunner runner;
    return runner;
}

DateBox* dateBox(QWidget* parent, const char* name) {
    auto* b = named(new DateBox(parent), name);
    b->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    b->setMayBeEmpty(false);
    return b;
}

// An amount of the two lists' debit and credit columns, with thousands
// separators; blank for 0.
QString amountCell(Money m) {
    return m.isZero() ? QString() : VbFormat(m, QStringLiteral("#,##0.00"));
}

// The mark number that links setMarkColor() in the constructor with setMark() in fillRow(); 0
// there means an unmarked cell.
constexpr int kMarkedColor = 1;

}  // namespace

// --- 自动对账 -------------------------------------------------------------------

dlgAutoCheckingFilter::dlgAutoCheckingFilter(Db& db, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAutoCheckingFilter"));
    setWindowTitle(u("自动对账"));
    chkSettleDate = named(new QCheckBox(u("结算日期相同"), this), "chkSettleDate");
    chkDate = named(new QCheckBox(u("日期"), this), "chkDate");
    txtDeffDays = named(new QSpinBox(this), "txtDeffDays");
    txtDeffDays->setRange(0, 365);
    chkSettleCode = named(new QCheckBox(u("结算方式相同"), this), "chkSettleCode");
    chkSettleNo = named(new QCheckBox(u("结算号相同"), this), "chkSettleNo");
    chkAmt = named(new QCheckBox(u("借贷方向相反,金额相等"), this), "chkAmt");
    for (QCheckBox* c : {chkSettleDate, chkDate, chkSettleCode, chkSettleNo, chkAmt})
        c->setChecked(true);
    // The amount condition is shown ticked but cannot be changed, and settings() does not read it.
    chkAmt->setEnabled(false);
    txtEndDate = dateBox(this, "txtEndDate");
    // Only a starting value: dlgBankCheck::activate() replaces it with the reconciliation date.
    txtEndDate->setDate(voucher::DefaultVoucherDate(db));
    ClearCurrentError();
    btnOK = named(new QPushButton(u("确定"), this), "btnOK");
    btnCancel = named(new QPushButton(u("取消"), this), "btnCancel");
    btnOK->setDefault(true);

    auto* frame = new QGroupBox(u("对账条件"), this);
    auto* grid = new QGridLayout(frame);
    auto* before = new QLabel(u("允许相差"), this);
    auto* after = new QLabel(u("天"), this);
    grid->addWidget(chkSettleDate, 0, 0, 1, 4);
    grid->addWidget(chkDate, 1, 0);
    grid->addWidget(before, 1, 1);
    grid->addWidget(txtDeffDays, 1, 2);
    grid->addWidget(after, 1, 3);
    grid->addWidget(chkSettleCode, 2, 0, 1, 4);
    grid->addWidget(chkSettleNo, 3, 0, 1, 4);
    grid->addWidget(chkAmt, 4, 0, 1, 4);
    auto* end = new QHBoxLayout;
    end->addWidget(new QLabel(u("截止日期："), this));
    end->addWidget(txtEndDate);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(frame);
    main->addLayout(end);
    main->addLayout(buttons);
    // The day count matters only with the date condition, so its box and both labels follow the
    // tick. They start enabled, which agrees with chkDate being ticked above.
    connect(chkDate, &QCheckBox::toggled, this, [this, before, after](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{txtDeffDays, before, after})
            w->setEnabled(on);
    });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("OK");
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// The answer is read from m_tag, not from the runner's or exec()'s result, so an installed runner
// has to go through btnOK to get true.
bool dlgAutoCheckingFilter::run() {
    // The dialog object is kept between runs, so an "OK" from an earlier run would otherwise count
    // as the answer to this one.
    m_tag.clear();
    const bool answered = subRunner() ? subRunner()(*this) : exec() == QDialog::Accepted;
    (void)answered;
    return m_tag == QLatin1String("OK");
}

// The day count is handed over even when chkDate is off; withinDays tells whether it applies. With
// chkDate ticked and 3 in the box, the result has withinDays true and days 3.
AutoMatchSettings dlgAutoCheckingFilter::settings() const {
    AutoMatchSettings s;
    s.sameSettleDate = chkSettleDate->isChecked();
    s.withinDays = chkDate->isChecked();
    s.days = txtDeffDays->value();
    s.sameSettleCode = chkSettleCode->isChecked();
    s.sameSettleNo = chkSettleNo->isChecked();
    s.endDate = txtEndDate->date();
    return s;
}

// --- 取消对账 -------------------------------------------------------------------

dlgEraseCheckFilter::dlgEraseCheckFilter(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgEraseCheckFilter"));
    setWindowTitle(u("取消对账"));
    optEraseCheckByDate = named(new QRadioButton(u("取消日期："), this), "optEraseCheckByDate");
    optEraseCheckBySel =
        named(new QRadioButton(u("取消所选记录 (按住CTRL或SHIFT键，再用鼠标选择）"), this), "optEraseCheckBySel");
    optEraseCheckByDate->setChecked(true);
    txtStartDate = dateBox(this, "txtStartDate");
    txtEndDate = dateBox(this, "txtEndDate");
    txtStartDate->setDate(QDate::currentDate());
    txtEndDate->setDate(QDate::currentDate());
    btnOK = named(new QPushButton(u("确认"), this), "btnOK");
    btnCancel = named(new QPushButton(u("取消"), this), "btnCancel");
    btnOK->setDefault(true);
    auto* dates = new QHBoxLayout;
    dates->addWidget(optEraseCheckByDate);
    dates->addWidget(txtStartDate);
    dates->addWidget(new QLabel(u("至"), this));
    dates->addWidget(txtEndDate);
    dates->addWidget(new QLabel(u("所对的账"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(dates);
    main->addWidget(optEraseCheckBySel);
    main->addLayout(buttons);
    // The two dates belong to the first option only. That option is ticked before this connection
    // is made, and the boxes start enabled, so both agree from the beginning.
    connect(optEraseCheckByDate, &QRadioButton::toggled, this, [this](bool on) {
        txtStartDate->setEnabled(on);
        txtEndDate->setEnabled(on);
    });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("OK");
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// As in the automatic filter, only btnOK sets the tag, so closing the dialog in any other way
// gives false.
bool dlgEraseCheckFilter::run() {
    m_tag.clear();
    if (subRunner())
        subRunner()(*this);
    else
        exec();
    return m_tag == QLatin1String("OK");
}

// --- 银行存款对账 ---------------------------------------------------------------

dlgBankCheck::dlgBankCheck(Db& db, QWidget* parent) : QDialog(parent), m_db(db), m_recon(db) {
    setObjectName(QStringLiteral("dlgBankCheck"));
    setWindowTitle(u("银行存款对账"));
    lstAcctID = named(new QComboBox(this), "lstAcctID");
    lstAcctID->setMinimumWidth(160);
    // The account may be chosen from the list or typed.
    lstAcctID->setEditable(true);
    // Typed text must not become a new entry of the list; accountTyped() decides what it means.
    lstAcctID->setInsertPolicy(QComboBox::NoInsert);
    txtCheckDate = dateBox(this, "txtCheckDate");
    // The date may be left blank because checkDate() then falls back to today.
    txtCheckDate->setMayBeEmpty(true);
    chkIncludeCheck = named(new QCheckBox(u("包括已勾对记录"), this), "chkIncludeCheck");
    lstSorter = named(new QComboBox(this), "lstSorter");
    btnEditSort = named(new QPushButton(u("编辑"), this), "btnEditSort");
    btnCheck = named(new QPushButton(u("手工对账"), this), "btnCheck");
    btnAutoCheck = named(new QPushButton(u("自动对账"), this), "btnAutoCheck");
    btnEraseCheck = named(new QPushButton(u("取消对账"), this), "btnEraseCheck");
    btnOK = named(new QPushButton(u("确定"), this), "btnOK");
    btnCancel = named(new QPushButton(u("取消"), this), "btnCancel");
    // Otherwise Enter in a field, such as the account being typed, would press one of these
    // buttons through QDialog's default handling.
    for (QPushButton* b : {btnEditSort, btnCheck, btnAutoCheck, btnEraseCheck, btnOK, btnCancel})
        b->setAutoDefault(false);
    // Created once and kept, so the conditions chosen for one automatic match are still there for
    // the next; the dialog is its Qt parent and deletes it.
    autoFilter = new dlgAutoCheckingFilter(db, this);

    const char* headings[2][13] = {
        {"勾对", "结算日期", "凭证字号", "结算方式", "结算号", "币别", "借方    ", "贷方    ", "", "", "", "勾对日期",
         "凭证日期"},
        {"勾对", "结算日期", "银行账号", "结算方式", "结算号", "币别", "银行借方", "银行贷方", "", "", "勾对日期", "",
         ""}};
    // These counts must agree with the headings above and with the cells that fillRow() builds: 13
    // for the journal and 11 for the statement. The blank headings belong to the hidden columns.
    const int cols[2] = {13, 11};
    QGroupBox* frames[2];
    for (int l = 0; l < 2; ++l) {
        EntryGrid* g = new EntryGrid(this);
        g->setObjectName(QStringLiteral("lst%1").arg(l));
        g->setCols(cols[l]);
        g->setMultiRowSelection(true);
        g->setMarkColor(kMarkedColor, QColor(255, 255, 192));
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const int unit = 12 * 9 * 20 / 12;  // 12 x the font size in points, in twips
        // Grid columns count from 1, while c0 counts from 0 like the headings and the cell lists
        // in fillRow().
        for (int c = 1; c <= cols[l]; ++c) {
            g->setColHeading(c, u(headings[l][c - 1]));
            g->setColType(c, EntryCellType::StaticText);
            const int c0 = c - 1;
            const bool wide = l == 0 ? (c0 == 1 || c0 == 2 || c0 == 6 || c0 == 7 || c0 == 11 || c0 == 12)
                                     : (c0 == 1 || c0 == 2 || c0 == 6 || c0 == 7 || c0 == 10);
            // The journal hides grid columns 9 to 11 and the statement columns 9 and 10. fillRow()
            // still fills them, so a column added before them shifts these numbers as well.
            const bool hidden = l == 0 ? (c0 >= 8 && c0 <= 10) : (c0 == 8 || c0 == 9);
            // unit works out to 180, so the mark column is 720 wide, the wide ones 1800 and the
            // rest 1440.
            g->setColWidth(c, c0 == 0 ? 4 * unit : wide ? 10 * unit : 8 * unit);
            g->setColHidden(c, hidden);
            g->setColAlignment(c, c0 == 6 || c0 == 7 ? 1 : (c0 == (l == 0 ? 11 : 10) || c0 == 0) ? 2 : 0);
        }
        // Fills the block of rows the grid asks for and returns how many it filled. With 120 rows,
        // a request for 50 from row 101 stops at row 120 and returns 20; a request starting past
        // the end returns 0.
        g->setRowRequest([this, l](int first, int count, bool& atEnd) {
            const int last = qMin(first + count - 1, m_recon.rowCount(ReconList(l)));
            for (int row = first; row <= last; ++row)
                fillRow(l, row);
            atEnd = false;
            return qMax(0, last - first + 1);
        });
        connect(g, &EntryGrid::cellDoubleClicked, this, [this, l](int row, int) { toggleRow(l, row); });
        // Enter on a row toggles its mark, as a double click does (the grid
        // would move to the next cell).
        connect(
            g, &EntryGrid::keyDown, this,
            [this, l](int& key, Qt::KeyboardModifiers) {
                // key is a reference into the grid's own handling: setting it to 0 swallows the
                // key. That works only with a direct connection, where this runs before the grid
                // goes on.
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    key = 0;
                    toggleRow(l, lst[l]->activeRow());
                }
            },
            Qt::DirectConnection);
        lst[l] = g;
        frames[l] = new QGroupBox(u(l == 0 ? "银行日记账" : "银行对账单"), this);
        auto* box = new QVBoxLayout(frames[l]);
        box->addWidget(g);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u("银行存款科目："), this));
    top->addWidget(lstAcctID);
    top->addWidget(new QLabel(u("本次对账日期："), this));
    top->addWidget(txtCheckDate);
    top->addWidget(chkIncludeCheck);
    top->addStretch();
    auto* sorter = new QGroupBox(u("排序器"), this);
    auto* sorterRow = new QHBoxLayout(sorter);
    sorterRow->addWidget(lstSorter);
    sorterRow->addWidget(btnEditSort);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sorter);
    buttons->addStretch();
    for (QPushButton* b : {btnCheck, btnAutoCheck, btnEraseCheck, btnOK, btnCancel})
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(frames[0], 1);
    main->addWidget(frames[1], 1);
    main->addLayout(buttons);
    resize(900, 620);

    // Enter on a typed code that the list holds also activates the entry:
    // it is still a typed account.
    connect(lstAcctID, &QComboBox::activated, this, [this] {
        if (m_accountTyped)
            accountTyped();
        else
            accountChosen();
    });
    // textEdited comes only from the user's typing, not from setCurrentIndex() or setEditText(),
    // so the flag separates a typed account from a chosen one.
    connect(lstAcctID->lineEdit(), &QLineEdit::textEdited, this, [this] { m_accountTyped = true; });
    connect(lstAcctID->lineEdit(), &QLineEdit::editingFinished, this, [this] { accountTyped(); });
    connect(chkIncludeCheck, &QCheckBox::toggled, this, [this] { includeToggled(); });
    connect(lstSorter, &QComboBox::activated, this, [this] { sorterChosen(); });
    connect(btnEditSort, &QPushButton::clicked, this, [this] { editSorter(); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { manualMatch(); });
    connect(btnAutoCheck, &QPushButton::clicked, this, [this] { autoMatch(); });
    connect(btnEraseCheck, &QPushButton::clicked, this, [this] { eraseMarks(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { cancelClicked(); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

dlgBankCheck::~dlgBankCheck() = default;

// Hands back the runner that was in place, so that the caller can put it back when done.
dlgBankCheck::SubDialogRunner dlgBankCheck::InstallSubDialogRunner(SubDialogRunner runner) {
    SubDialogRunner previous = subRunner();
    subRunner() = std::move(runner);
    return previous;
}

// Goes through the installed runner if there is one, as the run() methods of the two small dialogs
// do, but passes its answer on.
bool dlgBankCheck::runSub(QDialog& dialog) {
    if (subRunner())
        return subRunner()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

void dlgBankCheck::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

QDate dlgBankCheck::checkDate() const {
    const QDate d = txtCheckDate->date();
    return d.isValid() ? d : QDate::currentDate();
}

// With nothing selected the orders are requested for id -1. If they cannot be read, default orders
// are used and the error is dropped, so the lists can still load.
ReconOrders dlgBankCheck::currentOrders() {
    const int id = lstSorter->currentIndex() < 0 ? -1 : lstSorter->currentData(common::kItemDataRole).toInt();
    auto orders = SorterOrders(m_db, id);
    ClearCurrentError();
    return orders ? *orders : ReconOrders();
}

// Does the first loading once, however often the window is shown. The order matters: the account
// and sorter must be selected before loadLists() reads them, and the reconciliation date must be
// set before it is copied to the automatic filter.
void dlgBankCheck::activate() {
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    (void)FillBankAccountCombo(lstAcctID, m_db);
    if (lstAcctID->count() > 0)
        lstAcctID->setCurrentIndex(0);
    (void)FillBankSorterCombo(lstSorter, m_db, true, true);
    ClearCurrentError();
    // The account, sorter and include handlers return early while this is set; from here on they
    // react to the user.
    m_loading = false;
    m_loadedAccount = lstAcctID->currentText().trimmed();
    loadLists();
    const QString today = QDate::currentDate().toString(u("yyyy年MM月dd日"));
    auto typed = common::InputTextWithParent(u("本次对账日期"), u("请输入本次对账日期:"), 14, false, Value(today),
                                             objectName());
    // The prompt is prefilled in the 年月日 form, so text that ParseDateText() cannot read is tried
    // in that form as well. For example 2024年03月05日 becomes 5 March 2024. A cancelled prompt or
    // unreadable text gives today.
    QDate date = typed ? common::ParseDateText(*typed) : QDate();
    if (!date.isValid() && typed)
        date = QDate::fromString(typed->trimmed(), u("yyyy年MM月dd日"));
    txtCheckDate->setDate(date.isValid() ? date : QDate::currentDate());
    // The automatic match reaches up to the reconciliation date (the rows
    // after it are not reconciled at it); the user may change it there.
    autoFilter->txtEndDate->setDate(checkDate());
    // Nothing has been marked by the user yet, so changing the account now must not ask about
    // saving.
    m_recon.setModified(false);
}

// Replaces the recorded error with one fixed message. The callers go on to showLists() even after
// a failure, so the grids follow whatever m_recon holds.
void dlgBankCheck::report(const Result<void>& r) {
    if (!r) {
        ClearCurrentError();
        common::ReportError(u("读取对账数据时发生错误。"));
    }
}

void dlgBankCheck::loadLists() {
    common::BeginWait();
    report(m_recon.load(m_loadedAccount, chkIncludeCheck->isChecked(), currentOrders()));
    showLists();
    common::EndWait();
}

// Copies one row from m_recon into the grid. The grid's rows count from 1 and those of m_recon
// from 0, hence row - 1.
void dlgBankCheck::fillRow(int list, int row) {
    EntryGrid* g = lst[list];
    const ReconRow r = m_recon.row(ReconList(list), row - 1);
    QStringList cells;
    // A journal line shows one side only: the credit appears just when the debit is zero, whereas
    // a statement line shows each amount that is not zero. The plain debit, or the balance for a
    // statement, goes into a hidden column without separators.
    if (list == 0) {
        cells = {r.mark,
                 common::FormatDate(r.settleDate),
                 r.voucherText(),
                 r.settleCode,
                 r.settleNo,
                 r.key.currency,
                 amountCell(r.debit),
                 r.debit.isZero() ? amountCell(r.credit) : QString(),
                 r.debit.toString(2),
                 QString::number(r.key.order),
                 EntryNumberText(r.number, r.entry),
                 common::FormatDate(r.checkedDate),
                 common::FormatDate(r.key.date)};
    } else {
        cells = {r.mark,
                 common::FormatDate(r.key.date),
                 r.key.account,
                 r.settleCode,
                 r.settleNo,
                 r.key.currency,
                 amountCell(r.debit),
                 amountCell(r.credit),
                 r.balance.toString(2),
                 QString::number(r.key.order),
                 common::FormatDate(r.checkedDate)};
    }
    for (int c = 0; c < cells.size(); ++c) {
        g->setText(row, c + 1, cells[c]);
        // Both branches are needed because a row may lose its mark; without the 0 the old colour
        // would stay.
        g->setMark(row, c + 1, r.mark.isEmpty() ? 0 : kMarkedColor);
    }
}

// Used when many rows may have changed. It resets the row count, makes the grid ask for its rows
// again and returns to the first cell, which an empty list does not have.
void dlgBankCheck::showLists() {
    // The grids read the rows they paint (a block at a time) from the
    // reconciliation, which holds only the keys and marks.
    for (int l = 0; l < 2; ++l) {
        EntryGrid* g = lst[l];
        const int rows = m_recon.rowCount(ReconList(l));
        g->setRows(rows);
        g->reloadRows();
        if (rows > 0)
            g->setActiveCell(1, 1);
    }
}

// Changes the mark of one row. A row that m_recon reports as automatically matched is released
// only after the user agrees; on No, neither the mark nor the grid changes.
void dlgBankCheck::toggleRow(int list, int row) {
    // Rows count from 1, so a row below 1 means that no line is active, as in an empty list.
    if (list < 0 || list > 1 || row < 1)
        return;
    auto answer = m_recon.toggle(ReconList(list), row - 1);
    if (answer == BankReconciliation::Toggle::AskReleaseAuto) {
        if (!common::AskYesNo(u(kAskReleaseAutoText), 0))
            return;
        m_recon.releaseAuto(ReconList(list), row - 1);
    }
    // Only this row changed: the others keep their cells and the selection.
    if (row <= lst[list]->rows()) {
        fillRow(list, row);
        lst[list]->setActiveCell(row, 1);
    }
}

// Works in two steps: checkManual() judges the marks and supplies the text, and confirmManual()
// acts only after the user says Yes. The second step can still fail with an error or refuse with
// its own message, and then the lists are not refreshed.
void dlgBankCheck::manualMatch() {
    const auto check = m_recon.checkManual();
    if (check.kind == BankReconciliation::ManualCheck::Kind::Nothing)
        return;
    if (check.kind == BankReconciliation::ManualCheck::Kind::Refused) {
        common::ShowInfo(check.message);
        return;
    }
    if (!common::AskYesNo(check.message, 1))
        return;
    common::BeginWait();
    auto done = m_recon.confirmManual(checkDate());
    common::EndWait();
    ClearCurrentError();
    if (!done) {
        common::ReportError(u("对账时发生错误，本次手工对账未能保存。"));
        return;
    }
    if (!done->ok) {
        common::ShowInfo(done->message);
        return;
    }
    showLists();
}

void dlgBankCheck::autoMatch() {
    // A match needs a line on each side, so with either list empty the filter is not even shown.
    if (m_recon.rowCount(ReconList::Journal) == 0 || m_recon.rowCount(ReconList::Statement) == 0)
        return;
    if (!autoFilter->run())
        return;
    common::BeginWait();
    auto pairs = m_recon.autoMatch(autoFilter->settings());
    common::EndWait();
    ClearCurrentError();
    if (!pairs) {
        common::ReportError(u("自动对账时发生错误。"));
        return;
    }
    // Pairs made are the outcome the user asked for; none is a warning.
    if (*pairs > 0)
        common::ShowNotice(BankReconciliation::autoMatchText(*pairs));
    else
        common::ShowInfo(BankReconciliation::autoMatchText(*pairs));
    if (*pairs > 0)
        btnOK->setEnabled(true);
    showLists();
}

// Erases either by a date range or by the rows selected in the grids. The filter is created anew
// each time, so it always opens with today's date and the first option.
void dlgBankCheck::eraseMarks() {
    dlgEraseCheckFilter erase(this);
    if (!erase.run())
        return;
    if (erase.optEraseCheckByDate->isChecked()) {
        m_recon.eraseByDate(erase.txtStartDate->date(), erase.txtEndDate->date());
    } else {
        // One set for each list, with indexes from 0 as m_recon counts them: selected grid rows 3
        // and 5 become 2 and 4.
        std::set<int> rows[2];
        for (int l = 0; l < 2; ++l)
            for (int r = 1; r <= lst[l]->rows(); ++r)
                if (lst[l]->isRowSelected(r))
                    rows[l].insert(r - 1);
        m_recon.eraseSelected(rows[0], rows[1]);
    }
    showLists();
}

void dlgBankCheck::editSorter() {
    dlgBankChkSort sorter(m_db, this);
    // No selection and the first entry both open the editor with -1; any later entry passes its
    // own id.
    const int id = lstSorter->currentIndex() <= 0 ? -1 : lstSorter->currentData(common::kItemDataRole).toInt();
    sorter.setSorter(id);
    runSub(sorter);
    // The tag decides, not the result of runSub(); without "OK" the combo and the lists are left
    // alone.
    if (sorter.tag() != QLatin1String("OK"))
        return;
    // The tag is set before the combo is filled again. sorterChosen() must then be called by hand,
    // since filling the combo in code does not emit activated.
    lstSorter->setProperty("Tag", QString::number(sorter.savedSortId()));
    (void)FillBankSorterCombo(lstSorter, m_db, true, true);
    ClearCurrentError();
    sorterChosen();
}

void dlgBankCheck::sorterChosen() {
    if (m_loading)
        return;
    // Loads by m_loadedAccount and not by the combo's text, which may hold an account still being
    // typed.
    report(m_recon.load(m_loadedAccount, chkIncludeCheck->isChecked(), currentOrders()));
    showLists();
}

void dlgBankCheck::includeToggled() {
    if (m_loading)
        return;
    report(m_recon.load(m_loadedAccount, chkIncludeCheck->isChecked(), currentOrders()));
    showLists();
}

// Switches to the account picked from the list. m_loadedAccount remains the old account until its
// marks are saved or given up, because stay() needs it to put the combo back.
void dlgBankCheck::accountChosen() {
    if (m_loading)
        return;
    const QString chosen = lstAcctID->currentText().trimmed();
    if (m_loadedAccount.isEmpty() || chosen.compare(m_loadedAccount, Qt::CaseInsensitive) == 0) {
        m_loadedAccount = chosen;
        return;
    }
    // Stays on the old account's lists (their marks kept) when its save
    // cannot be made.
    auto stay = [this] {
        const int old = lstAcctID->findText(m_loadedAccount);
        if (old >= 0)
            lstAcctID->setCurrentIndex(old);
    };
    if (m_recon.modified()) {
        if (common::AskYesNo(u("您要保存科目") + m_loadedAccount + u("的对账信息吗？"), 1)) {
            // The marks by hand are confirmed as they stand (each line with
            // its period and voucher link), then the old lists are saved;
            // the lists' other changes survive the confirmation.
            common::BeginWait();
            auto done = m_recon.confirmManual(checkDate());
            Result<void> saved;
            // A refused confirmation skips the save and is reported below with its own message,
            // apart from real errors.
            if (done && done->ok)
                saved = m_recon.save(checkDate());
            common::EndWait();
            ClearCurrentError();
            if (!done || !saved) {
                common::ReportError(u("保存对账结果时发生错误，对账结果未能保存。"));
                stay();
                showLists();
                return;
            }
            if (!done->ok) {
                common::ShowInfo(done->message);
                stay();
                showLists();
                return;
            }
        }
        // On No the marks shown are dropped; the automatic pairs stay
        // provisional, with their own account, until 确定 or 取消.
    }
    // The old account's changes are settled by now, one way or the other, and must not raise the
    // question again for the new account.
    m_recon.setModified(false);
    m_loadedAccount = chosen;
    loadLists();
}

// Handles a typed account, which need not be in the list. editingFinished also comes when the
// field merely loses focus, so without an edit there is nothing to do.
void dlgBankCheck::accountTyped() {
    if (!m_accountTyped)
        return;
    // Cleared before any question is shown: the message box takes the focus, which can emit
    // editingFinished again, and that second call must return at once.
    m_accountTyped = false;
    if (m_loading)
        return;
    QString typed = lstAcctID->currentText().trimmed();
    // A code of the list in another letter case is that entry.
    const int listed = lstAcctID->findText(typed, Qt::MatchFixedString);
    if (listed >= 0) {
        lstAcctID->setCurrentIndex(listed);
        typed = lstAcctID->itemText(listed);
    }
    // Empty text or the account already loaded changes nothing; the field gets the loaded code
    // back, so it agrees with the lists shown.
    if (typed.isEmpty() || typed.compare(m_loadedAccount, Qt::CaseInsensitive) == 0) {
        lstAcctID->setEditText(m_loadedAccount);
        return;
    }
    // The marks by hand of the lists shown are confirmed on Yes; the lists
    // of the typed account come in either case.
    if (!m_loadedAccount.isEmpty() && common::AskYesNo(u("科目") + m_loadedAccount + u("的对账确认吗？"), 1)) {
        common::BeginWait();
        auto done = m_recon.confirmManual(checkDate());
        common::EndWait();
        ClearCurrentError();
        if (!done)
            common::ReportError(u("对账时发生错误，本次手工对账未能保存。"));
        else if (!done->ok)
            common::ShowInfo(done->message);
    }
    m_recon.setModified(false);
    m_loadedAccount = typed;
    loadLists();
}

// Closes only after a successful save. On failure the window stays open with m_closing unset, so
// closing it later still calls cancel().
void dlgBankCheck::okClicked() {
    common::BeginWait();
    const Result<void> saved = m_recon.save(checkDate());
    common::EndWait();
    if (!saved) {
        ClearCurrentError();
        common::ReportError(u("保存对账结果时发生错误，对账结果未能保存。"));
        return;
    }
    // Set before accept(), so that a close event cannot take back the pairs just saved.
    m_closing = true;
    accept();
}

// Shared by the cancel button and Escape. On No the window stays open and nothing is undone.
void dlgBankCheck::cancelClicked() {
    if (!common::AskYesNo(u(kAskCancelReconText), 1))
        return;
    m_recon.cancel();
    // cancel() has already run, so closeEvent() must not run it a second time.
    m_closing = true;
    reject();
}

void dlgBankCheck::closeEvent(QCloseEvent* event) {
    // Closed any other way: this window's automatic pairs go back.
    if (!m_closing)
        m_recon.cancel();
    QDialog::closeEvent(event);
}

void dlgBankCheck::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    // QDialog would reject on Escape without asking, so the key is sent through the same question
    // as the cancel button.
    if (event->key() == Qt::Key_Escape) {
        cancelClicked();
        return;
    }
    // Enter on a list row toggles its mark, as a double click does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (int l = 0; l < 2; ++l)
            if (lst[l]->hasFocus() || lst[l]->isAncestorOf(focusWidget())) {
                toggleRow(l, lst[l]->activeRow());
                return;
            }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qb::cashier
