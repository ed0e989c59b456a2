/*
 * Runs the entry form for bank statement lines, from filling the boxes to storing the row. The
 * constructor only builds and wires the form; the lists, the cashier start and the line itself are
 * read at the first activation, since the mode and key arrive in tags set beforehand. Changes of
 * account, currency, date or amount lead to a fresh balance preview, which two flags hold back
 * while the form is not yet filled. save() checks, stores, and unless finishSave() ends the entry,
 * readies the boxes for the next line.
 */
#include "cashier/dlgEditBankChkNote.h"

#include "basedata/lookup_lists.h"
#include "cashier/cashier_combos.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/widget_helpers.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

dlgEditBankChkNote::dlgEditBankChkNote(Db& db, QWidget* parent) : EntryDialogBase(db, 2147483647, parent) {
    setObjectName(QStringLiteral("dlgEditBankChkNote"));
    setWindowTitle(u("银行对账单"));
    makeSettlementBoxes();
    layOutForm({{"银行存款科目：", lstAcctID, "币别：", lstCy},
                {"结算日期：", txtDate, "当天顺序号：", txtOrderID},
                {"结算方式：", lstSettleCode, "结算号：", txtSettleNo},
                {"银行借方：", txtDebit, "银行贷方：", txtCredit}});
    chainTabOrder({lstAcctID, lstCy, txtDate, txtOrderID, lstSettleCode, txtSettleNo, txtDebit, txtCredit, txtBalance,
                   txtHandler, txtExp, btnOK, btnCancel});

    connect(lstAcctID, &QComboBox::activated, this, [this] { accountClicked(); });
    // activated comes only from a user's choice, so selecting a currency in code does not
    // recompute the balance here.
    connect(lstCy, &QComboBox::activated, this, [this] {
        if (!m_firstActivation && !m_openingItems)
            updateBalancePreview();
    });
    // textChanged comes with every keystroke and also when code sets the date, so this path shows
    // no message; the opening date is refused only once editing finishes.
    connect(txtDate, &QLineEdit::textChanged, this, [this] { dateChanged(); });
    // editingFinished also comes when the box loses focus as the dialog hides; the visibility test
    // keeps the refusal from appearing then.
    connect(txtDate, &QLineEdit::editingFinished, this, [this] {
        if (m_openingItems && isVisible())
            openingDateRefused();
    });
    // Needs no opening-mode test, because the preview itself blanks and disables the balance in
    // that mode.
    connect(txtCredit, &QLineEdit::editingFinished, this, [this] { updateBalancePreview(); });
    connect(txtDebit, &QLineEdit::editingFinished, this, [this] {
        if (!m_openingItems)
            updateBalancePreview();
    });
    finishForm();
}

dlgEditBankChkNote::~dlgEditBankChkNote() = default;

// Works once per dialog; later calls return at once. m_firstActivation stays true until the lists
// and the start date are in place, and must drop before accountClicked(), which does nothing while
// it is set.
void dlgEditBankChkNote::activate() {
    if (!m_firstActivation)
        return;
    // An empty or non-numeric tag converts to 0 and so means a new line.
    m_mode = m_tag.toInt();
    m_tag.clear();
    (void)FillBankAccountCombo(lstAcctID, m_db);
    basedata::FillCurrencyCombo(lstCy, m_db, false, false);
    if (!TagOf(lstCy).trimmed().isEmpty())
        common::SelectComboByCode(lstCy, TagOf(lstCy));
    txtOrderID->setValue(1);
    (void)FillSettlementCombo(lstSettleCode, m_db, true, false);
    m_start = CashierStartOrNone(m_db);
    m_firstActivation = false;
    accountClicked();
    loadLine();
}

void dlgEditBankChkNote::accountClicked() {
    if (m_firstActivation)
        return;
    if (showAccount(u("银行对账单")) && !m_openingItems)
        updateBalancePreview();
}

// Fills the boxes for a new line or an existing one. m_loading stops a preview from half-filled
// boxes, so each way out has to reset it.
void dlgEditBankChkNote::loadLine() {
    m_loading = true;
    if (m_mode == 0) {
        auto date = DefaultJournalDate(m_db, JournalKind::Statement, m_openingItems);
        txtDate->setDate(date ? *date : QDate::currentDate());
        // Depends on the date box set just above, as numbers run within a day; without an answer
        // the number is 1.
        auto next = NextJournalOrderId(m_db, JournalKind::Statement, txtDate->date());
        txtOrderID->setValue(next ? *next : 1);
    } else {
        // The key is kept as first read, so save() can pass the old key beside the new one when
        // account, currency, date or number has been edited.
        m_oldKey = {TagOf(lstAcctID), TagOf(lstCy), taggedDate(), TagOf(txtOrderID).toInt()};
        auto line = ReadStatementLine(m_db, m_oldKey);
        // A failed read and a line that no longer exists end the same way: a notice, an empty tag
        // and a hidden dialog.
        if (!line || !*line) {
            ClearCurrentError();
            m_loading = false;
            common::ShowInfo(u(kLineNotFoundText));
            m_tag.clear();
            hide();
            return;
        }
        const StatementLine& l = **line;
        selectAccount(l.key.account);
        txtDate->setDate(l.key.date);
        txtOrderID->setValue(l.key.order);
        // Only parked here; SelectComboByTag() at the end makes the selection.
        lstSettleCode->setProperty("Tag", l.settleCode);
        txtSettleNo->setText(l.settleNo.trimmed());
        (l.isDebit() ? txtDebit : txtCredit)->setValue(l.amount);
        txtBalance->setValue(l.balance.toMoney());
        txtHandler->setText(l.handler.trimmed());
        txtExp->setText(l.description.trimmed());
    }
    m_lastDate = txtDate->date();
    selectTaggedCurrency();
    // Must come before the preview, which returns at once while loading. The stored balance shown
    // so far then gives way to the computed one, or to a blank.
    m_loading = false;
    updateBalancePreview();
    SelectComboByTag(lstSettleCode);
}

// False when either date is invalid, so without a cashier start no date counts as too early.
bool dlgEditBankChkNote::dateBeforeStart() const {
    return m_start.isValid() && txtDate->date().isValid() && txtDate->date() < m_start;
}

// True only in opening mode for a valid date on or after the start. With a start on the 1st, the
// day before passes and the 1st itself is refused. An invalid date is not refused here.
bool dlgEditBankChkNote::openingDateRefused() {
    if (!m_openingItems || !m_start.isValid() || !txtDate->date().isValid() || txtDate->date() < m_start)
        return false;
    common::ShowInfo(u(kLineOpeningAfterStartText));
    common::SafeSetFocus(txtDate);
    return true;
}

bool dlgEditBankChkNote::enterRefused() {
    return focusWidget() == txtDate && m_openingItems && openingDateRefused();
}

void dlgEditBankChkNote::updateBalancePreview() {
    if (m_firstActivation || m_loading)
        return;
    // No running balance is shown for these lines; the box is enabled again once the date reaches
    // the start.
    if (dateBeforeStart() || m_openingItems) {
        txtBalance->clear();
        txtBalance->setEnabled(false);
        return;
    }
    txtBalance->setEnabled(true);
    auto preview = StatementBalancePreview(m_db, lstAcctID->currentText().trimmed(), currencyCode(), txtDate->date(),
                                           int(txtOrderID->value()), txtDebit->value(), txtCredit->value());
    if (!preview) {
        // No figure rather than one without the lines that failed to read.
        ClearCurrentError();
        txtBalance->clear();
        return;
    }
    txtBalance->setValue(*preview);
}

void dlgEditBankChkNote::dateChanged() {
    if (!dateMoved())
        return;
    const QDate date = txtDate->date();
    // Leaves the order number alone too, so a date about to be refused does not renumber the line.
    if (m_openingItems && m_start.isValid() && date >= m_start)
        return;  // said when the box is left
    // Only a new line is renumbered; a line being changed keeps its number when its date moves.
    if (m_mode == 0) {
        auto next = NextJournalOrderId(m_db, JournalKind::Statement, date);
        ClearCurrentError();
        txtOrderID->setValue(next ? *next : 1);
    }
    if (!m_openingItems)
        updateBalancePreview();
}

StatementLineEntry dlgEditBankChkNote::readEntry() const {
    StatementLineEntry e;
    e.modify = m_mode == 1;
    e.openingItems = m_openingItems;
    e.key = {lstAcctID->currentText().trimmed(), currencyCode(), txtDate->date(), int(txtOrderID->value())};
    e.settleCode = lstSettleCode->currentText();
    e.settleNo = txtSettleNo->text();
    e.debit = txtDebit->value();
    e.credit = txtCredit->value();
    e.balance = txtBalance->value();
    e.handler = txtHandler->text();
    e.description = txtExp->text();
    e.oldKey = m_oldKey;
    return e;
}

// The checks on the entry alone come first, then the notices of blank fields, then the database
// save; any refusal leaves the boxes as typed.
void dlgEditBankChkNote::save() {
    if (m_openingItems && openingDateRefused())
        return;
    StatementLineEntry e = readEntry();
    const LineOutcome checked = CheckStatementLine(e);
    if (checked.kind != LineOutcome::Kind::Passed) {
        common::ShowInfo(checked.message);
        common::SafeSetFocus(txtCredit);
        return;
    }
    noteBlanks(kLineBlankHandlerText, kLineBlankExpText);
    // Read again after the notices, so the row stored matches the boxes at that moment.
    e = readEntry();
    auto saved = saveRow<LineOutcome>([&] { return SaveStatementLine(m_db, e); });
    if (!saved)
        return;
    if (saved->kind != LineOutcome::Kind::Saved) {
        common::ShowInfo(saved->message);
        // A refusal naming neither the date nor the order number puts the focus on the credit box.
        QWidget* focus = saved->focus == LineField::Date    ? static_cast<QWidget*>(txtDate)
                         : saved->focus == LineField::Order ? static_cast<QWidget*>(txtOrderID)
                                                            : static_cast<QWidget*>(txtCredit);
        common::SafeSetFocus(focus);
        return;
    }
    if (finishSave(e.key.currency, true))
        return;
    // The next line: date, account, currency and settlement method stay.
    m_loading = true;
    // Counts on from the number just saved without asking the database: after 7 comes 8. A later
    // date change looks the number up afresh.
    txtOrderID->setValue(txtOrderID->value() + 1);
    txtSettleNo->clear();
    txtDebit->clear();
    txtCredit->clear();
    txtBalance->clear();
    txtHandler->clear();
    txtExp->clear();
    m_loading = false;
    lstAcctID->setFocus();
}

}  // namespace qb::cashier
