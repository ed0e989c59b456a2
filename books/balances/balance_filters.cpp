/*
 * Builds the three filter dialogs and turns what the user enters into the settings objects the
 * books query with. The shared base holds the open set and its preferences and makes the account,
 * item, currency and order widgets. Each constructor fills its widgets before connecting their
 * signals; change handlers then keep boxes and captions in step, ok() completes or checks the
 * entries, and settings() reads the widgets afresh at each call. The two dialogs with a period
 * range share a rule for sets started mid-year: a start entered between period 1 and the start
 * period moves to one of those two.
 */
#include "books/balances/balance_filters.h"

#include "basedata/lookup_lists.h"
#include "books/shell/filter_rows.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The set was enabled in the current year at a period other than 1: the
// periods between 1 and the start period hold nothing of their own.
int MidYearStart(const BookPrefs& p) {
    // With startPeriod 5 in the starting year this gives 5. The result 0 means the rule does not
    // apply, which is why callers use it directly as a condition.
    return p.currYear == p.startYear && p.startPeriod > 1 ? p.startPeriod : 0;
}

}  // namespace

// The preferences are read once, here, so the period limits and defaults reflect the set as it
// stood when the dialog was built. The database is held by reference and must outlive the dialog.
BookFilterDialog::BookFilterDialog(Db& db, QWidget* parent)
    : FilterDialog(parent), m_db(db), m_prefs(ReadBookPrefs(db)) {
    setModal(true);
}

QHBoxLayout* BookFilterDialog::widgetRow(std::initializer_list<QWidget*> widgets) {
    return FilterRow(widgets);
}

int BookFilterDialog::boxValue(const IntegerBox* b) {
    return BoxValue(b);
}

int BookFilterDialog::midYearStart() const {
    return MidYearStart(m_prefs);
}

QPushButton* BookFilterDialog::lookButton(const char* name) {
    return MakeLookButton(this, name);
}

QLineEdit* BookFilterDialog::itemBox(const char* name, QPushButton* look, std::function<std::int32_t()> cls) {
    QLineEdit* box = ItemCodeBox(this, name, look, m_db, std::move(cls));
    addLookUp(box, look);
    return box;
}

QComboBox* BookFilterDialog::ledgerCurrencyList(bool allInColumns) {
    auto* list = new QComboBox(this);
    list->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(list, m_db, true, false);
    // The data value 4 is what dlgGLFilter::settings() tests for to choose BookCyMode::AllColumns,
    // so the two must stay equal.
    if (allInColumns && list->count() >= 2)
        common::AddComboItem(list, u("(所有币别多栏式)"), QString(), 4);
    list->setCurrentIndex(0);
    return list;
}

// The item data carries the meaning, not the position: dlgAcctBalFLT::settings() reads any
// non-zero value as account first.
QComboBox* BookFilterDialog::makeOrderList() {
    auto* list = new QComboBox(this);
    list->setObjectName(QStringLiteral("lstOrder"));
    list->addItem(u("期间,科目"), 0);
    list->addItem(u("科目,期间"), 1);
    return list;
}

QLineEdit* BookFilterDialog::accountBox(const char* name, QPushButton* look) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    addAccountLookUp(box, look);
    // Trimming waits until editing ends, so blanks are not removed under the user's cursor. The
    // text is set only when it differs, which avoids a needless change signal.
    connect(box, &QLineEdit::editingFinished, box, [box] {
        if (box->text() != box->text().trimmed())
            box->setText(box->text().trimmed());
    });
    return box;
}

// Both pointers are output parameters that receive the new boxes, normally the dialog's own
// members, and `row` moves on by one for the next grid line.
void BookFilterDialog::accountRangeRow(QGridLayout* grid, int& row, QLineEdit*& start, QLineEdit*& end,
                                       const char* between) {
    QPushButton* lookStart = lookButton("btnLookStartAcct");
    QPushButton* lookEnd = lookButton("btnLookEndAcct");
    start = accountBox("txtStartAcct", lookStart);
    end = accountBox("txtEndAcct", lookEnd);
    grid->addWidget(new QLabel(u("会计科目："), this), row, 0);
    grid->addLayout(FilterRow({start, lookStart, new QLabel(u(between), this), end, lookEnd}), row++, 1);
}

// --- dlgGLFilter -------------------------------------------------------------

dlgGLFilter::dlgGLFilter(Db& db, QWidget* parent) : BookFilterDialog(db, parent) {
    setObjectName(QStringLiteral("dlgGLFilter"));
    setEnterMovesOn(true);
    setWindowTitle(u("总账"));
    auto* grid = new QGridLayout;
    int row = 0;
    lstCy = ledgerCurrencyList(true);
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);

    txtPeriod = FilterNumberBox(this, "txtPeriod");
    txtPeriod2 = FilterNumberBox(this, "txtPeriod2");
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    int year = 0;
    const int periods = db::PeriodsInYear(db, year);
    // Both boxes accept 1 up to the number of periods in the year, with at least 1 so that the
    // range stays valid. They can be edited only once the set is enabled.
    for (IntegerBox* b : {txtPeriod, txtPeriod2}) {
        b->setRange(1, qMax(1, periods));
        b->setValue(m_prefs.currPeriod);
        b->setEnabled(m_prefs.enabled);
    }
    // In a set started at period 5, the end period may not be below 4; ok() tests the same bound
    // again before accepting.
    if (const int s = MidYearStart(m_prefs))
        txtPeriod2->setMinimum(s - 1);
    // startChanged() compares the next entry with this value to tell whether the user is moving
    // backwards or forwards, so it must match what the box shows.
    m_lastStart = m_prefs.currPeriod;
    grid->addWidget(new QLabel(u("会计期间："), this), row, 0);
    grid->addLayout(FilterRow({txtPeriod, new QLabel(u("至"), this), txtPeriod2}), row++, 1);
    grid->addWidget(new QLabel(u("日期范围："), this), row, 0);
    grid->addWidget(lblDateRange, row++, 1);

    accountRangeRow(grid, row, txtStartAcct, txtEndAcct);
    txtAcctLevel = FilterNumberBox(this, "txtAcctLevel");
    // The box admits 0, but ok() and settings() both raise a blank or 0 to level 1.
    txtAcctLevel->setRange(0, qMax(1, common::CurrentSession.codeLevels));
    txtAcctLevel->setValue(qMax(1, common::CurrentSession.codeLevels));
    grid->addWidget(new QLabel(u("科目级别："), this), row, 0);
    grid->addWidget(txtAcctLevel, row++, 1);

    optObj = FilterCheck(this, "optObj", "包括核算项目");
    chkAmount = FilterCheck(this, "chkAmount", "无发生额不显示");
    chkPrintByPage = FilterCheck(this, "chkPrintByPage", "按科目分页打印");
    optForwardNext = FilterCheck(this, "optForwardNext", "打印“承前页/过次页”");
    for (QCheckBox* c : {optObj, chkAmount, chkPrintByPage, optForwardNext})
        grid->addWidget(c, row++, 0, 1, 2);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(MakeOkCancelRow(this, [this] { ok(); }).row);
    // The period rules run when editing ends rather than at every keystroke, so a half-typed
    // number such as the 1 of 12 is not corrected early.
    connect(txtPeriod, &QLineEdit::editingFinished, this, [this] { startChanged(); });
    connect(txtPeriod2, &QLineEdit::editingFinished, this, [this] { endChanged(); });
    showDateRange();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Setting text from code does not emit editingFinished, so the handler is called by hand to apply
// the same rules as a user's entry.
void dlgGLFilter::setStartPeriod(int period) {
    txtPeriod->setText(QString::number(period));
    startChanged();
}

void dlgGLFilter::setEndPeriod(int period) {
    txtPeriod2->setText(QString::number(period));
    endChanged();
}

void dlgGLFilter::startChanged() {
    int v = boxValue(txtPeriod);
    if (const int s = MidYearStart(m_prefs); s > 0 && v >= 2 && v <= s - 1) {
        // The entry jumps over the periods without rows in the direction of travel. With s = 5,
        // typing 3 after 7 gives 1, and typing 3 after 1 gives 5.
        v = v < m_lastStart ? 1 : s;
        txtPeriod->setText(QString::number(v));
    }
    // The end is pulled up to the start, never the start down, because the start is what was just
    // edited. A blank start reads as 0 and leaves the end alone.
    if (v > 0 && boxValue(txtPeriod2) < v)
        txtPeriod2->setText(QString::number(v));
    m_lastStart = v;
    showDateRange();
}

// The mirror of startChanged(): with start 6, an end of 4 pulls the start down to 4. m_lastStart
// follows, so the next start entry is compared with the number now shown.
void dlgGLFilter::endChanged() {
    const int e = boxValue(txtPeriod2);
    if (e > 0 && boxValue(txtPeriod) > e) {
        txtPeriod->setText(QString::number(e));
        m_lastStart = e;
    }
    showDateRange();
}

void dlgGLFilter::showDateRange() {
    const int a = boxValue(txtPeriod);
    // A blank end, or one below the start, is treated as the start, so start 3 with no end shows
    // the dates of period 3 alone.
    const int b = qMax(boxValue(txtPeriod2), a);
    db::AccountSetCalendar calendar(m_db);
    lblDateRange->setText(common::PeriodDateRangeCaption(calendar, 0, a, b));
    lblDateRange->setVisible(true);
}

// Blanks are filled before the end period is tested. With a mid-year start at 5, an end of 3
// brings the message, the box is set to 4 and focused, and the return skips accepted(), so the
// user can look at the corrected value and confirm again.
void dlgGLFilter::ok() {
    if (boxValue(txtPeriod) <= 0)
        txtPeriod->setText(QString::number(m_prefs.currPeriod));
    if (boxValue(txtAcctLevel) <= 0)
        txtAcctLevel->setText(QStringLiteral("1"));
    if (const int s = MidYearStart(m_prefs); s > 0 && boxValue(txtPeriod2) < s - 1) {
        common::ShowInfo(u("本账套本年度总账查询终止期间必须大于等于：") + QString::number(s - 1) + u(" 。"));
        txtPeriod2->setText(QString::number(s - 1));
        txtPeriod2->setFocus();
        return;
    }
    accepted();
}

GeneralLedgerSettings dlgGLFilter::settings() const {
    GeneralLedgerSettings s;
    const int data = common::GetComboItemData(lstCy);
    // Data 4 is handled first because the clamp would turn it into 2. Everything else is held to 0
    // to 2, so this dialog never yields BookCyMode::All.
    s.mode = data == 4 ? BookCyMode::AllColumns : BookCyMode(qBound(0, data, 2));
    s.cyCode = common::ComboItemCode(lstCy);
    s.cyName = common::ComboItemName(lstCy);
    s.currencies = ListedCurrencies(lstCy);
    s.startPeriod = boxValue(txtPeriod);
    s.endPeriod = boxValue(txtPeriod2);
    s.fromAcct = txtStartAcct->text().trimmed();
    s.toAcct = txtEndAcct->text().trimmed();
    s.acctLevel = qMax(1, boxValue(txtAcctLevel));
    s.includeItems = optObj->isChecked();
    s.onlyWithAmounts = chkAmount->isChecked();
    s.printByPage = chkPrintByPage->isChecked();
    s.forwardLines = optForwardNext->isChecked();
    return s;
}

// --- dlgAcctBalFLT -------------------------------------------------------------

dlgAcctBalFLT::dlgAcctBalFLT(Db& db, QWidget* parent) : BookFilterDialog(db, parent) {
    setObjectName(QStringLiteral("dlgAcctBalFLT"));
    setWindowTitle(u("科目余额表"));
    auto* grid = new QGridLayout;
    int row = 0;
    txtPeriod[0] = FilterNumberBox(this, "txtPeriod0");
    txtPeriod[1] = FilterNumberBox(this, "txtPeriod1");
    // A current period read as 0 becomes 1, which keeps the ranges below valid. Unlike the general
    // ledger filter, this one goes no further than the current period.
    const int current = qMax(1, m_prefs.currPeriod);
    txtPeriod[0]->setRange(1, current);
    txtPeriod[0]->setValue(current);
    txtPeriod[1]->setRange(1, current);
    // The lower limit of the last period is set before its value, and only for a mid-year start:
    // with start period 5 it becomes 4.
    if (const int s = MidYearStart(m_prefs))
        txtPeriod[1]->setMinimum(s - 1);
    txtPeriod[1]->setValue(current);
    for (IntegerBox* b : txtPeriod)
        b->setEnabled(m_prefs.enabled);
    m_lastFirst = current;
    grid->addWidget(new QLabel(u("会计期间："), this), row, 0);
    grid->addLayout(FilterRow({txtPeriod[0], new QLabel(u("至："), this), txtPeriod[1]}), row++, 1);

    accountRangeRow(grid, row, txtStartAcct, txtEndAcct);
    txtAcctLevel = FilterNumberBox(this, "txtAcctLevel");
    txtAcctLevel->setRange(1, qMax(1, common::CurrentSession.codeLevels));
    txtAcctLevel->setValue(qMax(1, common::CurrentSession.codeLevels));
    grid->addWidget(new QLabel(u("科目级别："), this), row, 0);
    grid->addWidget(txtAcctLevel, row++, 1);
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, true, true);
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);
    lstOrder = makeOrderList();
    grid->addWidget(new QLabel(u("排序："), this), row, 0);
    grid->addWidget(lstOrder, row++, 1);

    // The options below the fold.
    m_lower = new QWidget(this);
    auto* lower = new QVBoxLayout(m_lower);
    lower->setContentsMargins(0, 0, 0, 0);
    optObj = FilterCheck(m_lower, "optObj", "包括核算项目");
    chkIncludeUnPostVoucher = FilterCheck(m_lower, "chkIncludeUnPostVoucher", "包括未过账凭证");
    chkIncNoEndBalDC = FilterCheck(m_lower, "chkIncNoEndBalDC", "包括余额和本期发生额均为零的科目");
    for (QCheckBox* c : {optObj, chkIncludeUnPostVoucher, chkIncNoEndBalDC})
        lower->addWidget(c);
    m_lower->setVisible(false);

    auto* buttons = MakeOkCancelRow(this, [this] { ok(); }).row;
    btnAdvanced = new QPushButton(u("高级"), this);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    buttons->insertWidget(0, btnAdvanced);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(m_lower);
    main->addLayout(buttons);
    // Unfolding works one way: the button disables itself on the first click, and nothing here
    // folds the options back.
    connect(btnAdvanced, &QPushButton::clicked, this, [this] {
        btnAdvanced->setEnabled(false);
        m_lower->setVisible(true);
    });
    connect(txtPeriod[0], &QLineEdit::editingFinished, this, [this] { firstChanged(); });
    connect(txtPeriod[1], &QLineEdit::editingFinished, this, [this] { lastChanged(); });
    // textEdited fires only for the user's typing, not for text set by code, so the constructor's
    // default level cannot bring up this message.
    connect(txtAcctLevel, &QLineEdit::textEdited, this, [this] {
        if (boxValue(txtAcctLevel) > 6) {
            common::Ui().beep();
            common::ShowInfo(u("科目级次超出范围。"));
        }
    });
    // These connections come after the list is filled and the check boxes exist. currencyChanged()
    // uses chkIncludeUnPostVoucher, which is still null while the list is being filled.
    connect(lstCy, &QComboBox::currentIndexChanged, this, [this] { currencyChanged(); });
    connect(chkIncludeUnPostVoucher, &QCheckBox::toggled, this, [this](bool on) { unpostedToggled(on); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// `i` must be 0 or 1, as it indexes the two-element array unchecked; 0 runs the rules of the first
// period and 1 those of the last.
void dlgAcctBalFLT::setPeriod(int i, int period) {
    txtPeriod[i]->setText(QString::number(period));
    i == 0 ? firstChanged() : lastChanged();
}

// A last period below the first pulls the first down with it: 6 to 4 becomes 4 to 4. A blank last
// period changes nothing.
void dlgAcctBalFLT::lastChanged() {
    const int last = boxValue(txtPeriod[1]);
    if (last > 0 && last < boxValue(txtPeriod[0])) {
        txtPeriod[0]->setText(QString::number(last));
        m_lastFirst = last;
    }
}

void dlgAcctBalFLT::firstChanged() {
    int v = boxValue(txtPeriod[0]);
    if (const int s = MidYearStart(m_prefs); s > 0 && v > 1 && v < s) {
        // With s = 5, typing 3 after 1 gives 5, and typing 3 after 7 gives 1. An entry equal to
        // the previous one goes to 1 here, whereas dlgGLFilter moves it to s.
        v = v > m_lastFirst ? s : 1;
        txtPeriod[0]->setText(QString::number(v));
    }
    if (v > 0 && boxValue(txtPeriod[1]) < v)
        txtPeriod[1]->setText(QString::number(v));
    m_lastFirst = v;
}

// All currencies (data 3) and unposted vouchers exclude each other, and the later choice wins.
// Clearing the box here runs unpostedToggled(false), which opens the period ranges again; that
// branch does not touch the currency list, so the two handlers do not loop.
void dlgAcctBalFLT::currencyChanged() {
    if (common::GetComboItemData(lstCy) == 3)
        chkIncludeUnPostVoucher->setChecked(false);
}

void dlgAcctBalFLT::unpostedToggled(bool on) {
    const int current = qMax(1, m_prefs.currPeriod);
    if (on) {
        // Unposted vouchers are shown for the current period only, so both boxes are pinned to it
        // by a range of one value.
        for (IntegerBox* b : txtPeriod) {
            b->setRange(current, current);
            b->setValue(current);
        }
        chkIncNoEndBalDC->setChecked(true);
        // Falling back to the first entry fires currencyChanged() in turn, which finds base
        // currency instead of 3 and leaves the check box on.
        if (common::GetComboItemData(lstCy) == 3)
            lstCy->setCurrentIndex(0);
    } else {
        // Only the limits come back: both periods stay at the current one, and the zero-rows box
        // stays checked. As setRange() puts the lower limit at 1 again, the mid-year minimum must
        // be applied once more after it.
        for (IntegerBox* b : txtPeriod)
            b->setRange(1, current);
        if (const int s = MidYearStart(m_prefs))
            txtPeriod[1]->setMinimum(s - 1);
    }
    // The first period was set here without passing through firstChanged(), so the value for its
    // next comparison is refreshed by hand.
    m_lastFirst = boxValue(txtPeriod[0]);
}

// A blank level is refused rather than defaulted, unlike in the other two dialogs. Blank periods
// are filled before the order check, so that it compares real numbers; if it fails, accepted() is
// not reached.
void dlgAcctBalFLT::ok() {
    if (txtAcctLevel->isBlank()) {
        common::ShowInfo(u("科目级别不能为空"));
        return;
    }
    FillBlankPeriods({txtPeriod[0], txtPeriod[1]}, m_prefs.currPeriod);
    if (!PeriodsInOrder(txtPeriod[0], txtPeriod[1]))
        return;
    accepted();
}

AccountBalanceSettings dlgAcctBalFLT::settings() const {
    AccountBalanceSettings s;
    // The clamp stops at 3, so this sheet can show all currencies as rows but never side by side
    // in columns.
    s.mode = BookCyMode(qBound(0, int(common::GetComboItemData(lstCy)), 3));
    s.cyCode = common::ComboItemCode(lstCy);
    s.cyName = common::ComboItemName(lstCy);
    s.firstPeriod = boxValue(txtPeriod[0]);
    s.lastPeriod = boxValue(txtPeriod[1]);
    s.startAcct = txtStartAcct->text().trimmed();
    s.endAcct = txtEndAcct->text().trimmed();
    s.acctLevel = boxValue(txtAcctLevel);
    s.includeItems = optObj->isChecked();
    s.includeUnposted = chkIncludeUnPostVoucher->isChecked();
    s.includeZeroRows = chkIncNoEndBalDC->isChecked();
    s.accountFirst = lstOrder->currentData().toInt() != 0;
    return s;
}

// --- dlgTBFilter -------------------------------------------------------------

dlgTBFilter::dlgTBFilter(Db& db, QWidget* parent) : BookFilterDialog(db, parent) {
    setObjectName(QStringLiteral("dlgTBFilter"));
    setWindowTitle(u("试算平衡表"));
    auto* grid = new QGridLayout;
    int row = 0;
    txtPeriod = FilterNumberBox(this, "txtPeriod");
    int year = 0;
    txtPeriod->setRange(1, qMax(1, db::PeriodsInYear(db, year)));
    txtPeriod->setValue(m_prefs.currPeriod);
    txtPeriod->setEnabled(m_prefs.enabled);
    lblDateRange = new QLabel(this);
    lblDateRange->setObjectName(QStringLiteral("lblDateRange"));
    grid->addWidget(new QLabel(u("会计期间："), this), row, 0);
    grid->addLayout(FilterRow({txtPeriod, lblDateRange}), row++, 1);
    txtAcctLevel = FilterNumberBox(this, "txtAcctLevel");
    txtAcctLevel->setRange(0, qMax(1, common::CurrentSession.codeLevels));
    txtAcctLevel->setValue(1);
    grid->addWidget(new QLabel(u("科目级别："), this), row, 0);
    grid->addWidget(txtAcctLevel, row++, 1);
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, true, false);
    // The last entry is preselected, unlike in the general ledger filter. For an empty list the
    // index is -1, which Qt takes as no selection.
    lstCy->setCurrentIndex(lstCy->count() - 1);
    grid->addWidget(new QLabel(u("币别："), this), row, 0);
    grid->addWidget(lstCy, row++, 1);
    optObj = FilterCheck(this, "optObj", "包括核算项目(&I)");
    grid->addWidget(optObj, row++, 0, 1, 2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(MakeOkCancelRow(this, [this] { ok(); }).row);
    // textChanged is used here, so the dates follow each keystroke and text set by code as well.
    // The value was set before the connection, hence the direct call below for the first display.
    connect(txtPeriod, &QLineEdit::textChanged, this, [this] { showPeriodDates(); });
    showPeriodDates();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// A blank period shows the dates of the current one, the same period ok() would fill in. In a set
// with natural monthly periods the label is cleared and hidden, as the period number already tells
// the month.
void dlgTBFilter::showPeriodDates() {
    const int period = boxValue(txtPeriod) > 0 ? boxValue(txtPeriod) : m_prefs.currPeriod;
    if (period > 0 && !db::IsNaturalYearMonthly(m_db)) {
        db::AccountSetCalendar calendar(m_db);
        lblDateRange->setText(QStringLiteral("(") + common::PeriodRangeCaption(calendar, 0, period, period, true) +
                              QStringLiteral(")"));
        lblDateRange->setVisible(true);
    } else {
        lblDateRange->clear();
        lblDateRange->setVisible(false);
    }
}

// Nothing is refused here: a blank or 0 period becomes the current period, a blank or 0 level
// becomes 1, and the dialog then accepts.
void dlgTBFilter::ok() {
    if (boxValue(txtPeriod) <= 0)
        txtPeriod->setText(QString::number(m_prefs.currPeriod));
    if (boxValue(txtAcctLevel) <= 0)
        txtAcctLevel->setText(QStringLiteral("1"));
    accepted();
}

TrialBalanceSettings dlgTBFilter::settings() const {
    TrialBalanceSettings s;
    s.period = boxValue(txtPeriod);
    s.acctLevel = qMax(1, boxValue(txtAcctLevel));
    // Only data 2 selects the composite rows; with other entries the currency code below tells
    // which currency is meant.
    s.composite = common::GetComboItemData(lstCy) == 2;
    s.cyCode = common::ComboItemCode(lstCy);
    s.cyName = common::ComboItemName(lstCy);
    s.includeItems = optObj->isChecked();
    return s;
}

}  // namespace qb::books
