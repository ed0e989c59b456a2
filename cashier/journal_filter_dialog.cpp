/*
 * Builds and runs the form on which the user narrows a cash or bank journal, and turns the state
 * of its controls into a JournalFilter. The constructor creates the controls with defaults from
 * the cashier preferences; the first activate() then picks the first account and, for the bank,
 * takes the mode from m_tag. A caller that wants the statement mode must therefore set m_tag
 * before the dialog is first run, shown or given an account. ok() refuses period, date and amount
 * ranges that run backwards and otherwise leaves "OK" in m_tag; the cancel button and Escape empty
 * it.
 */
#include "cashier/journal_filter_dialog.h"

#include "basedata/lookup_lists.h"
#include "cashier/cashier_combos.h"
#include "cashier/cashier_prefs.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Hands back its argument with its own pointer type, so that a control is created, named and
// stored in one expression.
template <typename T>
T* named(T* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

IntegerBox* numberBox(QWidget* parent, const char* name, std::int64_t low, std::int64_t high, int width) {
    auto* b = named(new IntegerBox(parent), QString::fromLatin1(name));
    b->setRange(low, high);
    b->setMaximumWidth(width);
    return b;
}

// The session's date order and separator are read once, when the box is made; a later change to
// them does not reach a dialog that is already loaded.
DateBox* dateBox(QWidget* parent, const char* name) {
    auto* b = named(new DateBox(parent), QString::fromLatin1(name));
    b->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    b->setMayBeEmpty(false);
    return b;
}

// The layout is returned without a parent: the caller must pass it to setLayout() or addLayout(),
// which takes ownership of it. The closing stretch takes up the spare width, so the widgets stay
// together at the start of the row.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
    auto* l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        l->addWidget(w);
    l->addStretch();
    return l;
}

}  // namespace

// Builds the bank-only controls just for JournalKind::Bank; for cash their pointers, optStyle[2]
// and picStyle[2] stay null, so code that touches them must test isBank() or the pointer first.
// Nothing here may depend on m_mode, which is still 0 until activate() reads it from m_tag.
JournalFilterDialog::JournalFilterDialog(Db& db, JournalKind kind, QWidget* parent)
    : books::FilterDialog(parent), m_db(db), m_kind(kind) {
    setWindowTitle(captionBase());
    auto label = [this](const char* text) { return new QLabel(u(text), this); };
    auto prefs = ReadCashierPrefs(db);
    // Unreadable preferences are no reason to fail: the fallbacks below (this year, period 1, 12
    // periods) stand in for them, so the recorded error is dropped.
    ClearCurrentError();
    const int year = prefs ? prefs->currentYear : QDate::currentDate().year();
    const int period = prefs ? prefs->currentPeriod : 1;
    // A count of zero or less also becomes 12. The period boxes and std::clamp below need an upper
    // bound that is not under 1.
    const int periods = prefs && prefs->periodsPerYear > 0 ? prefs->periodsPerYear : 12;

    lstAcctID = named(new QComboBox(this), QStringLiteral("lstAcctID"));
    lstAcctID->setMinimumWidth(180);
    lstCy = named(new QComboBox(this), QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(lstCy, db, false, false);
    if (isBank())
        (void)FillBankAccountCombo(lstAcctID, db);
    else
        (void)FillCashAccountCombo(lstAcctID, db);
    ClearCurrentError();
    // No account counts as chosen yet; activate() selects the first one and runs the account
    // choice with it.
    lstAcctID->setCurrentIndex(-1);

    auto* styles = new QGroupBox(this);
    auto* styleRow = new QHBoxLayout;
    auto* styleGroup = new QButtonGroup(this);
    const char* styleCaptions[] = {"按期间", "按日期", "按未达天数"};
    const int styleCount = isBank() ? 3 : 2;
    // The button's id is also its index in optStyle and picStyle, which is what lets
    // styleClicked() find the panel from the id alone.
    for (int i = 0; i < styleCount; ++i) {
        optStyle[std::size_t(i)] = named(new QRadioButton(u(styleCaptions[i]), styles), QStringLiteral("optStyle%1").arg(i));
        styleGroup->addButton(optStyle[std::size_t(i)], i);
        styleRow->addWidget(optStyle[std::size_t(i)]);
    }
    styleRow->addStretch();
    auto* styleBox = new QVBoxLayout(styles);
    styleBox->addLayout(styleRow);

    // Panel 0: years and periods.
    picStyle[0] = named(new QWidget(styles), QStringLiteral("picStyle0"));
    txtStartYear = numberBox(picStyle[0], "txtStartYear", 1900, 9999, 60);
    txtStartPeriod = numberBox(picStyle[0], "txtStartPeriod", 1, periods, 40);
    txtEndYear = numberBox(picStyle[0], "txtEndYear", 1900, 9999, 60);
    txtEndPeriod = numberBox(picStyle[0], "txtEndPeriod", 1, periods, 40);
    txtStartYear->setValue(year);
    txtEndYear->setValue(year);
    // Brings the preferred period into the range of the box: with 12 periods, a stored 13 becomes
    // 12 and a stored 0 becomes 1.
    txtStartPeriod->setValue(std::clamp(period, 1, periods));
    txtEndPeriod->setValue(std::clamp(period, 1, periods));
    picStyle[0]->setLayout(row({txtStartYear, new QLabel(u("年第"), picStyle[0]), txtStartPeriod,
                                new QLabel(u("期至"), picStyle[0]), txtEndYear, new QLabel(u("年第"), picStyle[0]),
                                txtEndPeriod, new QLabel(u("期"), picStyle[0])}));
    // Panel 1: dates.
    picStyle[1] = named(new QWidget(styles), QStringLiteral("picStyle1"));
    txtStartDate = dateBox(picStyle[1], "txtStartDate");
    txtEndDate = dateBox(picStyle[1], "txtEndDate");
    txtStartDate->setDate(db::PeriodDate(db, year, period, 1));
    txtEndDate->setDate(db::PeriodDate(db, year, period, 31));
    picStyle[1]->setLayout(row({new QLabel(u("日期"), picStyle[1]), txtStartDate, new QLabel(u("至"), picStyle[1]),
                                txtEndDate}));
    styleBox->addWidget(picStyle[0]);
    styleBox->addWidget(picStyle[1]);
    if (isBank()) {
        picStyle[2] = named(new QWidget(styles), QStringLiteral("picStyle2"));
        txtByDate = dateBox(picStyle[2], "txtByDate");
        txtByDate->setDate(db::PeriodDate(db, year, period, 31));
        txtDays = numberBox(picStyle[2], "txtDays", 0, 99999, 60);
        txtDays->setValue(0);
        picStyle[2]->setLayout(row({new QLabel(u("截止日期"), picStyle[2]), txtByDate,
                                    new QLabel(u("未达天数"), picStyle[2]), txtDays, new QLabel(u("以上"), picStyle[2])}));
        styleBox->addWidget(picStyle[2]);
    }
    optStyle[0]->setChecked(true);
    // Called by hand because idClicked is emitted for a user's click, not for setChecked().
    // Without this call all the panels would show at once when the dialog opens. Code that checks
    // a style button itself has to do the same.
    styleClicked(0);
    connect(styleGroup, &QButtonGroup::idClicked, this, [this](int id) { styleClicked(id); });

    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(label(isBank() ? "银行存款科目：" : "现金科目："), r, 0);
    grid->addWidget(lstAcctID, r++, 1);
    grid->addWidget(label("币别："), r, 0);
    grid->addWidget(lstCy, r++, 1);
    grid->addWidget(styles, r++, 0, 1, 2);

    // The direction buttons and the bank's reconciliation buttons have the same parent, the
    // dialog. Without a button group for each set, Qt would treat them as one exclusive set, and
    // choosing a direction would clear the reconciliation choice.
    auto* directions = new QButtonGroup(this);
    const char* directionCaptions[] = {"借方", "贷方", "全部"};
    auto* directionRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        optDirect[std::size_t(i)] =
            named(new QRadioButton(u(directionCaptions[i]), this), QStringLiteral("optDirect%1").arg(i));
        directions->addButton(optDirect[std::size_t(i)], i);
        directionRow->addWidget(optDirect[std::size_t(i)]);
    }
    directionRow->addStretch();
    // Index 2 stands for both sides; filter() passes the index on unchanged as the direction, so
    // the order of the captions is part of its meaning.
    optDirect[2]->setChecked(true);
    grid->addWidget(label("方向："), r, 0);
    grid->addLayout(directionRow, r++, 1);

    txtStartAmt = named(new AmountBox(this), QStringLiteral("txtStartAmt"));
    txtEndAmt = named(new AmountBox(this), QStringLiteral("txtEndAmt"));
    grid->addWidget(label("金额："), r, 0);
    grid->addLayout(row({txtStartAmt, label("至"), txtEndAmt}), r++, 1);

    if (isBank()) {
        auto* includes = new QButtonGroup(this);
        const char* includeCaptions[] = {"未达", "已达", "全部"};
        auto* includeRow = new QHBoxLayout;
        for (int i = 0; i < 3; ++i) {
            optInclude[std::size_t(i)] =
                named(new QRadioButton(u(includeCaptions[i]), this), QStringLiteral("optInclude%1").arg(i));
            includes->addButton(optInclude[std::size_t(i)], i);
            includeRow->addWidget(optInclude[std::size_t(i)]);
        }
        includeRow->addStretch();
        optInclude[2]->setChecked(true);
        grid->addWidget(label("是否已达："), r, 0);
        grid->addLayout(includeRow, r++, 1);
        lstSettleCode = named(new QComboBox(this), QStringLiteral("lstSettleCode"));
        (void)FillSettlementCombo(lstSettleCode, db, false, true);
        ClearCurrentError();
        // The first entry is the neutral choice: filter() sets a settlement code only for an index
        // above 0.
        lstSettleCode->setCurrentIndex(0);
        grid->addWidget(label("结算方式："), r, 0);
        grid->addWidget(lstSettleCode, r++, 1);
        txtStartSettleNo = named(new QLineEdit(this), QStringLiteral("txtStartSettleNo"));
        txtEndSettleNo = named(new QLineEdit(this), QStringLiteral("txtEndSettleNo"));
        for (QLineEdit* e : {txtStartSettleNo, txtEndSettleNo}) {
            e->setMaxLength(8);
            e->setMaximumWidth(100);
        }
        grid->addWidget(label("结算号："), r, 0);
        grid->addLayout(row({txtStartSettleNo, label("至"), txtEndSettleNo}), r++, 1);
    }
    optForwardNext = named(new QCheckBox(u("打印“承前页/过次页”"), this), QStringLiteral("optForwardNext"));
    optForwardNext->setChecked(true);
    grid->addWidget(optForwardNext, r++, 0, 1, 2);

    btnOK = named(new QPushButton(u("确定"), this), QStringLiteral("btnOK"));
    btnCancel = named(new QPushButton(u("取消"), this), QStringLiteral("btnCancel"));
    btnOK->setDefault(true);
    books::LayOutFormOverButtons(this, grid, {btnOK, btnCancel});

    // activated is emitted for a choice made by the user, not for setCurrentIndex(), so activate()
    // and chooseAccount() call accountClicked() themselves.
    connect(lstAcctID, &QComboBox::activated, this, [this] { accountClicked(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // The dialog is used again after it closes, so an "OK" left from an earlier run has to go,
        // or this cancel would look like a confirmation.
        m_tag.clear();
        hide();
        reject();
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

JournalFilterDialog::~JournalFilterDialog() = default;

// For the bank the result depends on m_mode, so it is the journal's caption until activate() has
// read the mode.
QString JournalFilterDialog::captionBase() const {
    if (!isBank())
        return u("现金日记账");
    return u(m_mode == 1 ? "银行对账单" : "银行日记账");
}

bool JournalFilterDialog::run() {
    activate();
    return FilterDialog::run();
}

void JournalFilterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

// Does its work once. Later calls return at the guard, which is how a dialog shown again keeps the
// user's last choice and leaves m_tag alone.
void JournalFilterDialog::activate() {
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    // Here m_tag is input: "1" selects the statement, while an empty or non-numeric tag gives 0,
    // the journal. It must be read before the captions and the carry-row box are set below, since
    // both depend on the mode.
    if (isBank())
        m_mode = m_tag.trimmed().toInt();
    if (lstAcctID->count() > 0) {
        lstAcctID->setCurrentIndex(0);
        accountClicked();
    }
    // The bank dialog opens under its bare caption ("银行对账单" on the
    // reconciliation's statement face); choosing an account adds the path.
    if (isBank())
        setWindowTitle(captionBase());
    // The statement window prints no carried rows.
    optForwardNext->setVisible(m_mode != 1);
    // The tag now changes its role from mode to result. Emptied, it cannot pass a mode number on
    // to a reader that looks for "OK".
    m_tag.clear();
}

void JournalFilterDialog::chooseAccount(const QString& code) {
    // Must come first: if the first activation ran later, it would put the list back to its first
    // account and undo this choice.
    activate();
    // The whole item text must match, ignoring case. A code that is not in the list leaves the
    // account, currency and caption as they were.
    for (int i = 0; i < lstAcctID->count(); ++i)
        if (lstAcctID->itemText(i).compare(code, Qt::CaseInsensitive) == 0) {
            lstAcctID->setCurrentIndex(i);
            accountClicked();
            return;
        }
}

// Sets the currency list to suit the account, and adds the account's name path to the caption only
// if that succeeds; otherwise the earlier caption stays.
void JournalFilterDialog::accountClicked() {
    const QString code = lstAcctID->currentText().trimmed();
    if (SelectAccountCurrency(m_db, code, lstCy))
        setWindowTitle(captionBase() + u(" - ") + db::AccountNamePath(m_db, code));
}

void JournalFilterDialog::styleClicked(int index) {
    // Hides every panel before showing one, so the previous style need not be remembered. The null
    // test is for the cash dialog, which has no third panel.
    for (QWidget* panel : picStyle)
        if (panel)
            panel->setVisible(false);
    if (index >= 0 && index < int(picStyle.size()) && picStyle[std::size_t(index)])
        picStyle[std::size_t(index)]->setVisible(true);
}

// Copies the period and date ranges whichever style is chosen, so a reader must look at style to
// know which of them applies. Outside the bank dialog, the bank fields keep the defaults of
// JournalFilter.
JournalFilter JournalFilterDialog::filter() const {
    JournalFilter f;
    f.kind = m_kind;
    f.account = lstAcctID->currentText().trimmed();
    f.currency = common::ComboItemCode(lstCy).trimmed();
    f.style = RangeStyle::ByPeriod;
    if (optStyle[1]->isChecked())
        f.style = RangeStyle::ByDate;
    else if (isBank() && optStyle[2]->isChecked())
        f.style = RangeStyle::ByDays;
    f.startYear = int(txtStartYear->value());
    f.startPeriod = int(txtStartPeriod->value());
    f.endYear = int(txtEndYear->value());
    f.endPeriod = int(txtEndPeriod->value());
    f.startDate = txtStartDate->date();
    f.endDate = txtEndDate->date();
    for (int i = 0; i < 3; ++i)
        if (optDirect[std::size_t(i)]->isChecked())
            f.direction = i;
    f.lower = txtStartAmt->value();
    f.upper = txtEndAmt->value();
    // In statement mode the box is hidden but not unchecked, so carryRows still reports its state
    // there.
    f.carryRows = optForwardNext->isChecked();
    if (isBank()) {
        f.cutOff = txtByDate->date();
        f.days = int(txtDays->value());
        for (int i = 0; i < 3; ++i)
            if (optInclude[std::size_t(i)]->isChecked())
                f.include = i;
        if (lstSettleCode->currentIndex() > 0)
            f.settleCode = lstSettleCode->currentText().trimmed();
        f.settleNoFrom = txtStartSettleNo->text().trimmed();
        f.settleNoTo = txtEndSettleNo->text().trimmed();
    }
    return f;
}

// Checks only the range of the chosen style, so a backwards range in a hidden panel does not block
// the user. The style by outstanding days has a single date and no order to check. A refusal
// returns before the tag is set and leaves the dialog open.
void JournalFilterDialog::ok() {
    if (optStyle[0]->isChecked()) {
        // Year and period as months, so a period 13 follows period 12.
        const std::int64_t from = txtStartYear->value() * 12 + txtStartPeriod->value();
        const std::int64_t to = txtEndYear->value() * 12 + txtEndPeriod->value();
        // For example, 2024 period 12 gives 24300 and 2025 period 1 gives 24301, so that range
        // passes and its reverse is refused. Equal ends, a single period, pass too.
        if (from > to) {
            common::ShowInfo(common::WrapText(u(kPeriodOrderText), 34));
            common::SafeSetFocus(txtStartYear);
            return;
        }
    } else if (optStyle[1]->isChecked()) {
        const QDate from = txtStartDate->date(), to = txtEndDate->date();
        if (!from.isValid() || !to.isValid() || from > to) {
            common::ShowInfo(common::WrapText(u(kDateOrderText), 34));
            common::SafeSetFocus(txtStartDate);
            return;
        }
    }
    const Money lower = txtStartAmt->value(), upper = txtEndAmt->value();
    // An upper amount of zero passes with any lower one: 500 to 0 is accepted, 500 to 500 as well,
    // but 500 to 300 is refused.
    if (!upper.isZero() && upper < lower) {
        common::ShowInfo(common::WrapText(u(kAmountOrderText), 34));
        return;
    }
    // Set before the dialog closes, so that whatever runs on accept() already finds the result.
    m_tag = QStringLiteral("OK");
    hide();
    accept();
}

// The order matters: help and the calculator keys get the key first, then Enter and Escape are
// handled, and only the rest reaches QDialog, whose own handling of Enter would press the default
// button from any box.
void JournalFilterDialog::keyPressEvent(QKeyEvent* event) {
    QString suffix;
    if (isBank())
        suffix = windowTitle() == u("银行日记账") ? QStringLiteral("bankDay") : QStringLiteral("bankNote");
    if (common::HelpOnF1(event->key(), objectName(), suffix))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    // Enter moves to the next box as Tab does; on a button it presses that
    // button (确定 on 确定).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // QDialog would also reject on Escape, but without emptying the tag, and an earlier "OK"
        // would survive the cancel.
        m_tag.clear();
        hide();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qb::cashier
