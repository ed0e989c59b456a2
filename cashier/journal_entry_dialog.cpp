/*
 * Runs the entry dialog for one row of the cash or bank journal. The constructor builds the boxes
 * and connects them; the first activation fills the lists and loads a new or stored row, and from
 * then on changes in the boxes renew the proposed order number, the running balance and the
 * amounts fetched from the linked voucher entry. Saving gathers the boxes into a JournalEntry and
 * passes it through CheckJournalEntry and then SaveJournalEntry, whose refusals come back as focus
 * and corrected values. Two flags keep the handlers quiet: m_firstActivation until the lists are
 * filled, m_loading while code sets the number boxes.
 */
#include "cashier/journal_entry_dialog.h"

#include "basedata/lookup_lists.h"
#include "cashier/cashier_combos.h"
#include "cashier/cashier_prefs.h"
#include "cashier/journal_view.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

IntegerBox* numberBox(QWidget* parent, const char* name, std::int64_t low, std::int64_t high) {
    auto* b = Named(new IntegerBox(parent), name);
    b->setRange(low, high);
    return b;
}

}  // namespace

JournalEntryDialog::JournalEntryDialog(Db& db, JournalKind kind, QWidget* parent)
    : EntryDialogBase(db, 32767, parent), m_kind(kind) {
    setWindowTitle(captionBase());
    // Stays set until activate has loaded the row, so that filling the number boxes does not fetch
    // a voucher entry.
    m_loading = true;
    lstGroup = Named(new QComboBox(this), "lstGroup");
    txtNum = numberBox(this, "txtNum", 0, 32767);
    txtEntryID = numberBox(this, "txtEntryID", 0, 32767);
    // Negative values are allowed because fetchLinkedEntry reads them as the current period.
    txtPeriod = numberBox(this, "txtPeriod", -32768, 32767);
    txtBalance->setReadOnly(true);
    txtBalance->setFocusPolicy(Qt::NoFocus);

    std::vector<FormRow> rows{{isBank() ? "银行存款科目：" : "现金科目：", lstAcctID, "币别：", lstCy},
                              {isBank() ? "凭证日期：" : "日期：", txtDate, "当日序号：", txtOrderID},
                              {"凭证字：", lstGroup, "凭证号：", txtNum},
                              {"分录号：", txtEntryID, "凭证期间：", txtPeriod}};
    if (isBank()) {
        makeSettlementBoxes();
        txtSettleDate = Named(new DateBox(this), "txtSettleDate");
        txtSettleDate->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
        // A bank row may be unsettled; the empty box is then stored as null.
        txtSettleDate->setMayBeEmpty(true);
        rows.push_back({"结算方式：", lstSettleCode, "结算号：", txtSettleNo});
        rows.push_back({"结算日期：", txtSettleDate});
    }
    rows.push_back({"借方金额：", txtDebit, "贷方金额：", txtCredit});
    layOutForm(rows);

    // Tab order follows the form from top to bottom.
    QList<QWidget*> order{lstAcctID, lstCy, txtDate, txtOrderID, lstGroup, txtNum, txtEntryID};
    if (isBank())
        order << lstSettleCode << txtSettleNo << txtSettleDate;
    order << txtDebit << txtCredit << txtHandler << txtExp << btnOK << btnCancel;
    chainTabOrder(order);

    connect(lstAcctID, &QComboBox::activated, this, [this] { accountClicked(); });
    // Bank opening items have no running balance, so a change of currency has nothing to renew for
    // them.
    connect(lstCy, &QComboBox::activated, this, [this] {
        if (!m_firstActivation && !(isBank() && m_openingItems))
            showRunningBalance();
    });
    connect(lstGroup, &QComboBox::activated, this, [this] { groupClicked(); });
    // The text changes with each keystroke, while editingFinished comes on Enter or when the box
    // loses the focus. The message about a wrong opening date therefore waits for dateLeft and
    // does not interrupt typing.
    connect(txtDate, &QLineEdit::textChanged, this, [this] { dateChanged(); });
    connect(txtDate, &QLineEdit::editingFinished, this, [this] { dateLeft(); });
    // These three boxes together with the group name the voucher entry, so a change in one of them
    // looks it up again.
    for (IntegerBox* b : {txtNum, txtEntryID, txtPeriod})
        connect(b, &QLineEdit::textChanged, this, [this] { fetchLinkedEntry(); });
    for (AmountBox* b : {txtDebit, txtCredit})
        connect(b, &QLineEdit::editingFinished, this, [this] {
            if (!isBank() || (!m_openingItems && !m_firstActivation))
                showRunningBalance();
        });
    finishForm();
}

JournalEntryDialog::~JournalEntryDialog() = default;

QString JournalEntryDialog::captionBase() const {
    return u(isBank() ? "银行日记账" : "现金日记账");
}

// Works only on the first activation; later ones return at once and leave what the user has typed.
void JournalEntryDialog::activate() {
    if (!m_firstActivation)
        return;
    // The caller leaves the mode in the tag: 0 for a new row, 1 to modify the row whose key stands
    // in the tags of the boxes.
    m_mode = m_tag.toInt();
    m_tag.clear();
    m_newRow = true;
    basedata::FillCurrencyCombo(lstCy, m_db, false, false);
    // A currency handed over in the tag is selected; with a blank tag the list keeps the choice it
    // was filled with.
    const QString cyTag = TagOf(lstCy);
    if (!cyTag.trimmed().isEmpty())
        common::SelectComboByCode(lstCy, cyTag);
    if (isBank())
        (void)FillBankAccountCombo(lstAcctID, m_db);
    else
        (void)FillCashAccountCombo(lstAcctID, m_db);
    auto prefs = ReadCashierPrefs(m_db);
    if (prefs && prefs->voucherGroups) {
        (void)FillVoucherGroupCombo(lstGroup, m_db, true, false);
    } else {
        // Without voucher groups, or when the preferences cannot be read, the list holds one entry
        // at index 0. readEntry reports it as the first group, so the row names no group.
        lstGroup->clear();
        lstGroup->addItem(u("无"));
        lstGroup->setCurrentIndex(0);
    }
    if (isBank())
        (void)FillSettlementCombo(lstSettleCode, m_db, true, false);
    // The results of the fills are ignored, so an error they left behind is dropped here.
    ClearCurrentError();
    // Must be lowered before the next call, since accountClicked returns at once while it is set.
    m_firstActivation = false;
    accountClicked();
    loadJournalRow();
    // Set while m_loading still holds. Otherwise this change could fetch the linked voucher entry
    // and overwrite the amounts just loaded from the row.
    txtPeriod->setValue(prefs ? prefs->currentPeriod : 0);
    m_loading = false;
    txtPeriod->setEnabled(false);
}

void JournalEntryDialog::accountClicked() {
    if (m_firstActivation)
        return;
    if (showAccount(captionBase()) && !(isBank() && m_openingItems))
        showRunningBalance();
}

// Raises m_loading and leaves it raised; activate lowers it once the period box is filled too.
void JournalEntryDialog::loadJournalRow() {
    m_loading = true;
    if (m_mode == 0) {
        // If no default date can be read, a new row starts with today.
        auto date = DefaultJournalDate(m_db, m_kind, isBank() && m_openingItems);
        txtDate->setDate(date ? *date : QDate::currentDate());
        m_lastDate = txtDate->date();
        if (isBank())
            txtSettleDate->setDate(QDate());
        auto next = NextJournalOrderId(m_db, m_kind, txtDate->date());
        txtOrderID->setValue(next && *next > 0 ? *next : 1);
    } else {
        // The key handed in by the window finds the row; on saving, the same old values tell
        // SaveJournalEntry which row to update.
        m_oldAccount = TagOf(lstAcctID);
        m_oldCurrency = TagOf(lstCy);
        m_oldDate = taggedDate();
        m_oldOrder = TagOf(txtOrderID).toInt();
        // The three settlement columns stand at the end, so positions 0 to 10 mean the same for
        // both journals. A column inserted earlier would shift the reads below.
        const QString columns = isBank() ? QStringLiteral(
                                               "FDate, FOrderID, FAcctID, FCyID, FGroup, FNum, FEntryID, FHandler, "
                                               "FExp, FDebit, FCredit, FSettleDate, FSettleCode, FSettleNo")
                                         : QStringLiteral("FDate, FOrderID, FAcctID, FCyID, FGroup, FNum, FEntryID, "
                                                          "FHandler, FExp, FDebit, FCredit");
        auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE FAcctID = ? AND FCyID = ? AND FDate = ? AND "
                                             "FOrderID = ?")
                                  .arg(columns, JournalTable(m_kind)));
        bool found = false;
        if (q) {
            q->bindAll({m_oldAccount, m_oldCurrency, m_oldDate, m_oldOrder});
            // A failed read counts as a row not found and ends in the same message.
            found = q->next().valueOr(false);
        }
        if (!found) {
            ClearCurrentError();
            common::ShowInfo(u(kRowGoneOnLoadText));
            hide();
            return;
        }
        txtDate->setDate(q->getDate(0));
        m_lastDate = txtDate->date();
        txtOrderID->setValue(q->getInt(1));
        // Account and currency are taken again from the row, so the old key carries the stored
        // spelling and not the caller's.
        m_oldAccount = q->getText(2);
        m_oldCurrency = q->getText(3);
        m_oldGroup = q->getText(4);
        m_oldNumber = int(q->getInt(5));
        m_oldEntry = int(q->getInt(6));
        lstAcctID->setProperty("Tag", m_oldAccount);
        lstCy->setProperty("Tag", m_oldCurrency);
        lstGroup->setProperty("Tag", m_oldGroup);
        selectAccount(m_oldAccount);
        // A cash row without a voucher number shows an empty box, as a new
        // row does (an empty box saves 0).
        if (!isBank() && m_oldNumber == 0)
            txtNum->clear();
        else
            txtNum->setValue(m_oldNumber);
        // The inverse step is StoredEntryNumber in readEntry. Both conversions need the voucher
        // number besides the entry number.
        txtEntryID->setValue(ShownEntryNumber(m_oldNumber, m_oldEntry));
        txtHandler->setText(q->getText(7));
        txtExp->setText(q->getText(8));
        txtDebit->setValue(q->getMoney(9));
        txtCredit->setValue(q->getMoney(10));
        if (isBank()) {
            // Keeps groupClicked from clearing or enabling the number box of a stored row.
            m_newRow = false;
            txtSettleDate->setDate(q->getDate(11));
            lstSettleCode->setProperty("Tag", q->getText(12));
            txtSettleNo->setText(q->getText(13));
        }
    }
    // Selected before the balance is computed, because the balance is read for the currency the
    // list shows.
    selectTaggedCurrency();
    if (!(isBank() && m_openingItems))
        showRunningBalance();
    SelectComboByTag(lstGroup);
    if (isBank())
        SelectComboByTag(lstSettleCode);
}

// Cash rows show a balance on any date and bank opening items on none. Other bank rows show one
// from the cashier start date on, and also when that date is unset or cannot be read.
bool JournalEntryDialog::balanceShown() const {
    if (!isBank())
        return true;
    if (m_openingItems)
        return false;
    auto start = CashierStartDate(m_db);
    return !start || !start->isValid() || txtDate->date() >= *start;
}

void JournalEntryDialog::showRunningBalance() {
    const bool shown = balanceShown();
    txtBalance->setEnabled(shown);
    const QDate date = txtDate->date();
    if (!shown || !date.isValid()) {
        txtBalance->setValue(Money());
        return;
    }
    // The balance is asked as of the order number before this row, and the amounts in the boxes
    // are added to it. With order 5, a balance of 1000 at order 4 and a debit of 200, the box
    // shows 1200. A stored row being modified is thus counted by its boxes and not a second time
    // from the table.
    const int order = int(txtOrderID->value());
    auto before =
        JournalBalanceAt(m_db, m_kind, lstAcctID->currentText().trimmed(), currencyCode(), date, order - 1);
    if (!before) {
        // No figure rather than one without the rows that failed to read.
        ClearCurrentError();
        txtBalance->setValue(Money());
        txtBalance->clear();
        return;
    }
    txtBalance->setValue(*before + txtDebit->value() - txtCredit->value());
}

void JournalEntryDialog::suggestOrderId() {
    // A stored row keeps its order number when its date changes; only a new row gets the next free
    // one of the day.
    if (m_mode != 0)
        return;
    auto next = NextJournalOrderId(m_db, m_kind, txtDate->date());
    ClearCurrentError();
    txtOrderID->setValue(next && *next > 0 ? *next : 1);
}

void JournalEntryDialog::dateChanged() {
    if (!dateMoved())
        return;
    if (isBank() && m_openingItems) {
        auto start = CashierStartDate(m_db);
        if (start && start->isValid() && txtDate->date() >= *start)
            return;  // said when the box is left
        suggestOrderId();
        return;
    }
    // The order number comes first, since the balance is computed up to the number in the box.
    suggestOrderId();
    showRunningBalance();
}

// Only warns and returns the focus, and only for bank opening items. The date is refused again by
// CheckJournalEntry on saving.
void JournalEntryDialog::dateLeft() {
    if (!isBank() || !m_openingItems || m_firstActivation || !isVisible())
        return;
    auto start = CashierStartDate(m_db);
    if (start && start->isValid() && txtDate->date().isValid() && txtDate->date() >= *start) {
        common::ShowInfo(u(kOpeningAfterStartText));
        common::SafeSetFocus(txtDate);
    }
}

void JournalEntryDialog::groupClicked() {
    // On a new bank row the number box follows the group list. With nothing selected it is emptied
    // and disabled, and the row is saved without a voucher number; once a group is chosen, a
    // disabled blank box comes back with 1.
    if (isBank() && m_newRow) {
        if (lstGroup->currentIndex() < 0) {
            txtNum->setEnabled(false);
            txtNum->clear();
        } else {
            if (!txtNum->isEnabled() && txtNum->isBlank())
                txtNum->setValue(1);
            txtNum->setEnabled(true);
        }
    }
    fetchLinkedEntry();
}

// Copies amounts, description and settlement from the voucher entry that the boxes name, but only
// with automatic import on and no loading under way.
void JournalEntryDialog::fetchLinkedEntry() {
    if (m_loading || !m_autoImport)
        return;
    // Voucher numbers start at 1, so an empty or zero box names no voucher and nothing is looked
    // up.
    if (txtNum->value() < 1 || txtPeriod->isBlank())
        return;
    auto prefs = ReadCashierPrefs(m_db);
    // A period of -1, for example, stands for the current period, or for 0 when the preferences
    // cannot be read.
    int period = int(txtPeriod->value());
    if (period < 0)
        period = prefs ? prefs->currentPeriod : 0;
    // With no currency shown the lookup uses the base currency of the session.
    QString currency = currencyCode();
    if (lstCy->currentText().trimmed().isEmpty())
        currency = common::CurrentSession.baseCurrency;
    // A set with voucher groups names a voucher by a group of the list
    // ("(无)" names none); a set without them by its number alone.
    const bool groups = prefs ? prefs->voucherGroups : true;
    if (groups && lstGroup->currentIndex() <= 0)
        return;
    const QString group = groups ? lstGroup->currentText() : QString();
    // The entry number goes through the same conversion as on saving, so the lookup uses the
    // number the journal row would store.
    auto linked = ReadLinkedVoucherEntry(m_db, currency, period, group, int(txtNum->value()),
                                         StoredEntryNumber(int(txtNum->value()), int(txtEntryID->value())));
    if (!linked) {
        ClearCurrentError();
        return;
    }
    // No such entry: what the user typed stays.
    if (!linked->found)
        return;
    txtDebit->setValue(linked->debit);
    txtCredit->setValue(linked->credit);
    txtExp->setText(linked->description);
    if (isBank()) {
        // The first entry is selected before the search, so a method missing from the list does
        // not leave the one of an earlier voucher standing.
        if (lstSettleCode->count() > 0)
            lstSettleCode->setCurrentIndex(0);
        const int at = lstSettleCode->findText(linked->settleCode, Qt::MatchExactly);
        if (at >= 0)
            lstSettleCode->setCurrentIndex(at);
        txtSettleNo->setText(linked->settleNo);
    }
    // Values set by code do not raise editingFinished, so the balance has to be renewed here.
    if (!(isBank() && m_openingItems))
        showRunningBalance();
}

QString JournalEntryDialog::handlerText(const QString& code) const {
    return db::GetItemName(m_db, 3, code);
}

JournalEntry JournalEntryDialog::readEntry() const {
    JournalEntry e;
    e.kind = m_kind;
    e.modify = m_mode == 1;
    e.openingItems = isBank() && m_openingItems;
    e.account = lstAcctID->currentText().trimmed();
    e.currency = currencyCode();
    e.date = txtDate->date();
    e.order = int(txtOrderID->value());
    // Index -1 means no group chosen, 0 the first entry that names no voucher, and 1 or more a
    // real group. With -1 both conditions hold in their own way: groupChosen is false and
    // firstGroup is true.
    e.groupChosen = lstGroup->currentIndex() >= 0;
    e.firstGroup = lstGroup->currentIndex() <= 0;
    e.group = lstGroup->currentText();
    e.number = int(txtNum->value());
    e.entry = StoredEntryNumber(int(txtNum->value()), int(txtEntryID->value()));
    e.debit = txtDebit->value();
    e.credit = txtCredit->value();
    e.handler = txtHandler->text();
    e.description = txtExp->text();
    if (isBank()) {
        e.settleDate = txtSettleDate->date();
        e.settleNone = lstSettleCode->currentIndex() <= 0;
        e.settleCode = lstSettleCode->currentText();
        e.settleNo = txtSettleNo->text();
    }
    // SaveJournalEntry and CheckJournalEntry use the old values only when modify is set, so for a
    // new row they have no effect.
    e.oldAccount = m_oldAccount;
    e.oldCurrency = m_oldCurrency;
    e.oldDate = m_oldDate;
    e.oldOrder = m_oldOrder;
    e.oldGroup = m_oldGroup;
    e.oldNumber = m_oldNumber;
    e.oldEntry = m_oldEntry;
    return e;
}

// Puts corrected values into the boxes before the message is shown, then moves the focus to the
// box at fault.
void JournalEntryDialog::applyRefusal(const EntryOutcome& o) {
    if (o.resetDate && o.resetDate->isValid()) {
        m_loading = true;
        txtDate->setDate(*o.resetDate);
        // Kept equal to the date shown, as after loading a row.
        m_lastDate = txtDate->date();
        m_loading = false;
    }
    if (o.proposedOrder)
        txtOrderID->setValue(*o.proposedOrder);
    common::ShowInfo(o.message);
    QWidget* focus = nullptr;
    switch (o.focus) {
    case EntryField::Date:
        focus = txtDate;
        break;
    case EntryField::Order:
        focus = txtOrderID;
        break;
    case EntryField::Debit:
        focus = txtDebit;
        break;
    case EntryField::Number:
        focus = txtNum;
        break;
    case EntryField::Handler:
        focus = txtHandler;
        break;
    case EntryField::Description:
        focus = txtExp;
        break;
    case EntryField::None:
        break;
    }
    if (focus)
        common::SafeSetFocus(focus);
}

void JournalEntryDialog::save() {
    // An invalid date has no period to check against, so saving stops here with a beep and without
    // a message.
    if (!txtDate->date().isValid()) {
        common::Ui().beep();
        common::SafeSetFocus(txtDate);
        return;
    }
    JournalEntry e = readEntry();
    // Checked before the questions about blank boxes, so the user is not asked about a row that
    // would be refused anyway.
    EntryOutcome checked = CheckJournalEntry(m_db, e);
    if (checked.kind != EntryOutcome::Kind::Passed) {
        applyRefusal(checked);
        return;
    }
    // Only the cash journal asks about a blank handler or description.
    if (!isBank()) {
        if (!askAboutBlanks(kBlankHandlerQuestion, kBlankDescriptionQuestion))
            return;
        // The boxes are read again after the questions, so the row saved holds what they show at
        // that moment.
        e = readEntry();
    }
    auto saved = saveRow<EntryOutcome>([&] { return SaveJournalEntry(m_db, e); });
    if (!saved)
        return;
    switch (saved->kind) {
    case EntryOutcome::Kind::Saved:
        break;
    case EntryOutcome::Kind::Failed:
        // The boxes stay as they are after a failure, and the user can try again.
        common::ShowInfo(saved->message);
        return;
    default:
        applyRefusal(*saved);
        return;
    }
    // The boxes are made ready for another row only when finishSave returns false.
    if (!finishSave(e.currency, isBank()))
        prepareNextRow();
}

// Account, currency, date and voucher group stay, so that several rows of one day can be typed in
// sequence.
void JournalEntryDialog::prepareNextRow() {
    m_loading = true;
    // Counts on from the box without asking the table: after 7 comes 8. If 8 is already taken, the
    // key check in SaveJournalEntry refuses it and proposes a free number.
    const int order = int(txtOrderID->value()) + 1;
    txtOrderID->setValue(order == 0 ? 1 : order);
    if (isBank())
        txtNum->setValue(1);
    else
        txtNum->clear();  // no voucher number: reads 0
    txtEntryID->setValue(txtEntryID->value() + 1);
    if (isBank()) {
        if (lstSettleCode->count() > 0)
            lstSettleCode->setCurrentIndex(0);
        txtSettleNo->clear();
    }
    txtDebit->setValue(Money());
    txtCredit->setValue(Money());
    txtHandler->clear();
    txtExp->clear();
    // Lowered before fetchLinkedEntry, which does nothing while it is set. Changing the boxes
    // under the flag leads to one lookup with the final values instead of one for each box.
    m_loading = false;
    lstAcctID->setFocus();
    fetchLinkedEntry();
    // The lookup renews the balance only when it finds an entry, so it is computed here for the
    // other cases, with the new order number and empty amounts.
    if (!(isBank() && m_openingItems))
        showRunningBalance();
}

}  // namespace qb::cashier
