// The detail strip under the entry grid: quantity and unit price (and the
// arithmetic between them and the amount), settlement method, number and
// date.

#include "voucher/frmVoucher.h"

#include "common/app_session.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/gloptions.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"
#include "voucher/entry_currency.h"
#include "voucher/entry_quantity.h"
#include "voucher/frmVoucher_support.h"
#include "voucher/store/voucher_lookups.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace qb::voucher {

namespace {

using namespace entry_window;

// The value of a number box: blank (or no number) as 0.
double boxNumber(const QLineEdit* box) { return box->text().trimmed().toDouble(); }

// A blank box gives null where boxNumber gives 0, so onQtyLeft can tell a quantity that was never
// entered from one typed as 0. Text that is no number still comes back as 0.
Value boxValue(const QLineEdit* box) {
    const QString t = box->text().trimmed();
    return t.isEmpty() ? Value::null() : Value(t.toDouble());
}

// Entry fields may hold a number, a text or nothing. Missing values and unreadable text both count
// as 0, so a caller that divides by the result has to test for 0 first.
double numberOf(const Value& v) {
    if (v.isMissing())
        return 0;
    return v.isNumeric() ? v.toDouble() : v.toText().trimmed().toDouble();
}

// The longest settlement code the strip takes: 8 characters pass, and a ninth makes
// onSettlementChanged put the previous code back.
constexpr int kSettleCodeLength = 8;

}  // namespace

// Builds the strip and wires its signals. The strip belongs to the window and the controls to the
// strip, so Qt deletes them with their parents. It has to run before ReadQuantitySettings and
// ShowEntryDetailStrip, which both use the controls made here.
QWidget* frmVoucher::buildDetailStrip() {
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    // The event filter brings focus and key events of these controls to the window, and the object
    // name and the tag let a control be recognised there.
    auto aux = [this](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        w->setProperty("tag", QStringLiteral("Aux"));
        w->installEventFilter(this);
    };
    lblQty = new QLabel(QStringLiteral("数量"), strip);
    txtQty = new QLineEdit(strip);
    aux(txtQty, "txtQty");
    lblPrice = new QLabel(QStringLiteral("单价"), strip);
    txtPrice = new QLineEdit(strip);
    aux(txtPrice, "txtPrice");
    lblSettleCode = new QLabel(QStringLiteral("结算方式"), strip);
    lstSettleCode = new QComboBox(strip);
    lstSettleCode->setEditable(true);
    // Without NoInsert, pressing Enter would add the typed text to the list, and
    // acceptSettlementCode would then find any invented code among the known ones.
    lstSettleCode->setInsertPolicy(QComboBox::NoInsert);
    aux(lstSettleCode, "lstSettleCode");
    // In an editable combo box the inner line edit holds the focus, so it needs the filter as
    // well. detailStripLeft turns it back into the combo box.
    lstSettleCode->lineEdit()->installEventFilter(this);
    lblSettleNo = new QLabel(QStringLiteral("结算号"), strip);
    txtSettleNo = new QLineEdit(strip);
    aux(txtSettleNo, "txtSettleNo");
    lblSettledate = new QLabel(QStringLiteral("结算日期"), strip);
    txtSettleDate = new DateBox(strip);
    txtSettleDate->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    txtSettleDate->setMayBeEmpty(true);
    aux(txtSettleDate, "txtSettleDate");
    for (QWidget* w : std::initializer_list<QWidget*>{lblQty, txtQty, lblPrice, txtPrice, lblSettleCode, lstSettleCode,
                                                      lblSettleNo, txtSettleNo, lblSettledate, txtSettleDate})
        row->addWidget(w);
    row->addStretch();
    // textChanged also fires when code sets the text. A fill from the entry therefore runs under
    // FillingControls, while the price and quantity rules leave the flag alone so that their
    // results reach CurEntry through these same slots.
    connect(txtQty, &QLineEdit::textChanged, this, [this] { onQtyPriceChanged(true); });
    connect(txtPrice, &QLineEdit::textChanged, this, [this] { onQtyPriceChanged(false); });
    connect(lstSettleCode, &QComboBox::currentTextChanged, this, [this] { onSettlementChanged(lstSettleCode); });
    connect(txtSettleNo, &QLineEdit::textChanged, this, [this] { onSettlementChanged(txtSettleNo); });
    connect(txtSettleDate, &QLineEdit::textChanged, this, [this] { onSettlementChanged(txtSettleDate); });
    return strip;
}

// Reads the number of quantity decimals (2 when the option is missing), the negative price switch
// and the price format, then fills the list of settlement codes. A format setting that is no
// number or is below 0 falls back to 2.
void frmVoucher::ReadQuantitySettings() {
    const Value digits = db::GetOption(QStringLiteral("GL_QtyNum"));
    QtyDecimals = digits.isMissing() ? 2 : int(digits.toInt());
    WarnNegativePrice = db::GetOption(QStringLiteral("GL_VouchWarningNegPrice")).toInt() == 1;
    bool ok = false;
    const int choice = GetSetting(QStringLiteral("Quillbook"), QStringLiteral("PrintFormat"), QStringLiteral("QNumber"),
                                  QStringLiteral("2"))
                           .trimmed()
                           .toInt(&ok);
    PrintFormatChoice = ok && choice >= 0 ? choice : 2;
    // The earlier state is kept and put back, so a fill that runs inside another fill does not
    // switch the guard off too soon. Without the guard, clearing and filling the list would write
    // codes into CurEntry.
    const bool filling = FillingControls;
    FillingControls = true;
    lstSettleCode->clear();
    auto q = m_db.prepare(QStringLiteral("SELECT FSettCode FROM GLSettle ORDER BY FSettCode"));
    if (q)
        (void)q->forEach([&] { lstSettleCode->addItem(q->getText(0)); });
    // Adding items to an empty combo box can select the first one; -1 takes that away, so no
    // method looks chosen before an entry is shown.
    lstSettleCode->setCurrentIndex(-1);
    FillingControls = filling;
}

// A missing or blank price stays blank instead of being shown as a formatted 0.
QString frmVoucher::FormatUnitPrice(const Value& price) const {
    if (price.isMissing() || price.toText().trimmed().isEmpty())
        return {};
    // The namespace is needed: inside the class the plain name finds this member and hides the
    // free function.
    return voucher::FormatUnitPrice(numberOf(price), PrintFormatChoice);
}

// Fills the strip from CurEntry and enables its two halves by the account: quantity and price for
// accounts that keep quantities, settlement for bank accounts. FillingControls is on throughout,
// so nothing shown here is written back or marks the entry as edited.
void frmVoucher::ShowEntryDetailStrip() {
    const bool filling = FillingControls;
    FillingControls = true;
    bool quantity = false;
    const QString account = CurEntry.FAcctID.trimmed();
    if (!account.isEmpty() && db::IsDetailAccount(m_db, account)) {
        // As the entry check asks for a quantity: the account keeps
        // quantities, or its item class does.
        auto flag = m_db.scalar(QStringLiteral("SELECT FQtyAux FROM GLAcct WHERE FAcctID = ?"), {account});
        quantity = flag && !flag->isMissing() && flag->toBool();
        // The item class is asked only when the account itself keeps no quantities, and only where
        // GLCls has the column, since the query below would fail without it. A failed query counts
        // as no quantity.
        if (!quantity && m_db.columnExists(QStringLiteral("GLCls"), QStringLiteral("FQtyAux"))) {
            auto cls = m_db.scalar(QStringLiteral("SELECT 1 FROM GLAcct a JOIN GLCls c ON c.FClsID = a.FClsID "
                                                  "WHERE a.FAcctID = ? AND COALESCE(c.FQtyAux, 0) <> 0"),
                                   {account});
            quantity = cls && !cls->isMissing();
        }
    }
    // Enabling follows the account, read-only follows the user and the voucher. An entry with
    // FModule filled needs MayUserEditVoucher on top of an editable voucher.
    const bool readOnly = !IsVoucherEditable() || (!CurEntry.FModule.isEmpty() && !MayUserEditVoucher());
    for (QWidget* w : std::initializer_list<QWidget*>{lblQty, txtQty, lblPrice, txtPrice})
        w->setEnabled(quantity);
    txtQty->setReadOnly(readOnly);
    txtPrice->setReadOnly(readOnly);
    if (quantity) {
        // Fifteen significant digits, because the default of six would show 1234567.5 as
        // 1.23457e+06. The price below is shown formatted, while CurEntry.FPrice keeps its stored
        // figure.
        txtQty->setText(CurEntry.FQty.isMissing() ? QString() : QString::number(CurEntry.FQty.toDouble(), 'g', 15));
        txtPrice->setText(FormatUnitPrice(CurEntry.FPrice));
    } else {
        txtQty->clear();
        txtPrice->clear();
    }
    const bool bank = !account.isEmpty() && IsBankAccount(m_db, account);
    for (QWidget* w : std::initializer_list<QWidget*>{lblSettleCode, lblSettledate, lstSettleCode, lblSettleNo,
                                                      txtSettleNo, txtSettleDate})
        w->setEnabled(bank);
    // The combo box gets no read-only state here; for a voucher that is not editable,
    // onSettlementChanged undoes the change instead.
    txtSettleNo->setReadOnly(!IsVoucherEditable());
    txtSettleDate->setReadOnly(!IsVoucherEditable());
    if (bank) {
        lstSettleCode->setEditText(CurEntry.FSettleCode);
        txtSettleNo->setText(CurEntry.FSettleNo);
        const QDate d = CurEntry.FSettleDate.toDate();
        if (d.isValid())
            txtSettleDate->setDate(d);
        else
            txtSettleDate->clear();
    } else {
        lstSettleCode->setEditText(QString());
        txtSettleNo->clear();
        txtSettleDate->clear();
    }
    FillingControls = filling;
}

// ---------------------------------------------------------------------------
// Quantity and unit price

void frmVoucher::onQtyPriceChanged(bool quantity) {
    if (FillingControls)
        return;
    QLineEdit* box = quantity ? txtQty : txtPrice;
    BeginEntryEdit(box);
    (quantity ? CurEntry.FQty : CurEntry.FPrice) = boxValue(box);
    // The quantity comparison is left out while a number is being typed: on the way to 125 the box
    // reads 1 and 12, which need not fit the amount. Settlement changes, which touch neither
    // number, run the check with it.
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, false);
}

// Works the price out of the row's amount: 100 over a quantity of 8 gives 12.5. In a foreign
// currency the foreign amount counts, otherwise the side named by debitChanged. The result goes
// into the box, whose change carries it into CurEntry.
void frmVoucher::PriceFromAmount(int r, bool debitChanged) {
    const double q = boxNumber(txtQty);
    const bool foreign = IsForeignCurrency(CurEntry.FCyID, common::CurrentSession.baseCurrency);
    const Money a = foreign ? txtFcyAmt[r]->value() : debitChanged ? CurEntry.FDebit : CurEntry.FCredit;
    // Guards the division below. Clearing the box also sets CurEntry.FPrice to null through
    // onQtyPriceChanged.
    if (q == 0) {
        txtPrice->clear();
        return;
    }
    const double p = a.toDouble() / q;
    // The formatted text is tested, not the raw figure, so a tiny price that the chosen format
    // rounds to 0 is caught too.
    if (voucher::FormatUnitPrice(p, PrintFormatChoice).toDouble() == 0)
        return;  // a price that reads as 0 leaves the box as it is
    txtPrice->setText(voucher::FormatUnitPrice(WarnNegativePrice ? std::fabs(p) : p, PrintFormatChoice));
}

// Works the amount out of CurEntry's quantity and price: 3 at 12.5 gives 37.5. With keepExisting,
// an amount on either side stops it. The index r picks the boxes of a row on the screen, while
// CurRow is the entry's place in the voucher.
void frmVoucher::AmountFromQtyPrice(int r, bool keepExisting) {
    if (!IsVoucherEditable())
        return;
    const double qty = numberOf(CurEntry.FQty);
    const double price = numberOf(CurEntry.FPrice);
    const Money amount = QtyPriceAmount(qty, price);
    const bool anyAmount = txtDebit[r]->hasAmount() || txtCredit[r]->hasAmount();
    if (IsForeignCurrency(CurEntry.FCyID, common::CurrentSession.baseCurrency)) {
        if (txtFcyAmt[r]->isReadOnly() || (keepExisting && anyAmount))
            return;
        txtFcyAmt[r]->setValue(amount);  // its change converts it into the amount
        return;
    }
    if (txtDebit[r]->isReadOnly() || (keepExisting && anyAmount))
        return;
    // The amount stays on the side that already has one, credit being asked first, and the other
    // side is emptied. It is rewritten only when it does not fit quantity times price. With both
    // sides empty, the first entry is taken as a debit and later ones as credits.
    if (txtCredit[r]->hasAmount()) {
        txtDebit[r]->setValue({});
        if (AmountDiffersFromQtyPrice(txtCredit[r]->value(), qty, price))
            txtCredit[r]->setValue(amount);
    } else if (txtDebit[r]->hasAmount()) {
        if (AmountDiffersFromQtyPrice(txtDebit[r]->value(), qty, price))
            txtDebit[r]->setValue(amount);
        txtCredit[r]->setValue({});
    } else if (CurRow == 0) {
        txtDebit[r]->setValue(amount);
        txtCredit[r]->setValue({});
    } else {
        txtDebit[r]->setValue({});
        txtCredit[r]->setValue(amount);
    }
}

void frmVoucher::onQtyLeft() {
    const int r = RowOfEntry(CurRow, true);
    if (IsVoucherEditable() && boxNumber(txtPrice) < 0 && WarnNegativePrice) {
        // The minus sign goes onto the quantity.
        const double q = boxNumber(txtQty);
        txtQty->setText(QString::number(-q, 'g', 15));
    }
    // CurEntry.FQty follows the box through its change signal, so a sign turned just above is
    // already in it.
    const double qty = numberOf(CurEntry.FQty);
    if (!OptionOn("GL_AutoCalcVchEntPrice") || CurEntry.FQty.isMissing() || qty == 0)
        return;
    // Of price and amount, the missing one is worked out. With quantity 4 and amount 100, a blank
    // price becomes 25; with a price of 30 the amount becomes 120, replacing the 100.
    if (numberOf(CurEntry.FPrice) == 0) {
        const bool foreign = IsForeignCurrency(CurEntry.FCyID, common::CurrentSession.baseCurrency);
        const Money a = foreign                        ? txtFcyAmt[r]->value()
                        : txtDebit[r]->hasAmount() ? txtDebit[r]->value()
                                                   : txtCredit[r]->value();
        const double p = a.toDouble() / qty;
        if (voucher::FormatUnitPrice(p, PrintFormatChoice).toDouble() != 0)
            txtPrice->setText(voucher::FormatUnitPrice(p, PrintFormatChoice));
    } else {
        AmountFromQtyPrice(r, false);
    }
}

void frmVoucher::onPriceLeft() {
    const int r = RowOfEntry(CurRow, true);
    // Here the minus sign is simply dropped and the quantity stays as it is: -12.5 is put through
    // the format as 12.5. The new text reaches CurEntry.FPrice before the amount is worked out.
    if (IsVoucherEditable() && boxNumber(txtPrice) < 0 && WarnNegativePrice)
        txtPrice->setText(voucher::FormatUnitPrice(-boxNumber(txtPrice), PrintFormatChoice));
    // Unlike onQtyLeft, leaving the price box spares an amount that already stands when
    // GL_AmtExistNotCalc is on.
    if (OptionOn("GL_AutoCalcVchEntPrice"))
        AmountFromQtyPrice(r, OptionOn("GL_AmtExistNotCalc"));
}

// ---------------------------------------------------------------------------
// Settlement

void frmVoucher::onSettlementChanged(QWidget* control) {
    if (FillingControls)
        return;
    if (control == lstSettleCode) {
        const QString text = lstSettleCode->currentText();
        if (text.size() > kSettleCodeLength || !IsVoucherEditable()) {
            if (text.size() > kSettleCodeLength)
                common::Ui().beep();
            // Putting the old code back changes the text again and would re-enter this slot. The
            // test at the top has shown the flag to be off, so it can go straight back to false.
            FillingControls = true;
            lstSettleCode->setEditText(CurEntry.FSettleCode);
            FillingControls = false;
            if (text.size() > kSettleCodeLength)
                lstSettleCode->lineEdit()->setCursorPosition(CurEntry.FSettleCode.size());
            else
                lstSettleCode->lineEdit()->selectAll();
            return;
        }
        BeginEntryEdit(control);
        CurEntry.FSettleCode = text;
    } else if (control == txtSettleNo) {
        BeginEntryEdit(control);
        CurEntry.FSettleNo = txtSettleNo->text();
    } else {
        BeginEntryEdit(control);
        const QDate d = txtSettleDate->date();
        // A date that is empty or not valid yet is stored as an empty text, not as null.
        CurEntry.FSettleDate = d.isValid() ? Value(d) : Value(QString());
    }
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
}

// Leaving a control of the strip: the quantity and price rules, then the
// commit (which keeps the row while the focus stays in the row or strip).
void frmVoucher::detailStripLeft(QWidget* control) {
    if (control == lstSettleCode->lineEdit())
        control = lstSettleCode;
    if (control == txtQty)
        onQtyLeft();
    else if (control == txtPrice)
        onPriceLeft();
    else if (control == lstSettleCode && !acceptSettlementCode())
        return;
    else if (control != lstSettleCode && control != txtSettleNo && control != txtSettleDate)
        return;
    // Reached only from the strip's five controls, and not after a refused settlement code, so the
    // entry stays uncommitted until the code is put right or cleared.
    CommitCurrentEntry(control, CurRow, false);
}

bool frmVoucher::acceptSettlementCode() {
    const QString text = lstSettleCode->currentText().trimmed();
    if (text.isEmpty() || !IsVoucherEditable())
        return true;
    // The methods of GLSettle, as the list holds them; a code typed in
    // another case takes the stored spelling.
    const int known = lstSettleCode->findText(text, Qt::MatchFixedString);
    if (known >= 0) {
        if (lstSettleCode->itemText(known) != lstSettleCode->currentText()) {
            FillingControls = true;
            lstSettleCode->setEditText(lstSettleCode->itemText(known));
            FillingControls = false;
        }
        // Set directly, because the guard above kept onSettlementChanged from storing the
        // corrected spelling.
        CurEntry.FSettleCode = lstSettleCode->itemText(known);
        return true;
    }
    common::ShowInfo(QStringLiteral("结算方式“") + text + QStringLiteral("”不存在，请从列表中选择一个结算方式。"));
    // The focus is still on its way to another control. Queuing the call brings it back after that
    // move has finished; done at once, the move could take it away again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            focusOn(lstSettleCode);
            lstSettleCode->lineEdit()->selectAll();
        },
        Qt::QueuedConnection);
    return false;
}

bool frmVoucher::detailStripKey(QWidget* box, QKeyEvent* event) {
    if (box != txtQty && box != txtPrice)
        return false;
    auto* edit = static_cast<QLineEdit*>(box);
    if (event->key() == Qt::Key_F12) {
        if (IsVoucherEditable())
            common::PasteClipboardNumber(edit);
        return false;
    }
    // The quantity is held to QtyDecimals places; the price call passes no such limit. Keys for
    // other controls were already turned away with false, which also makes the cast above valid.
    if (box == txtQty)
        return MayUserEditVoucher() && common::FilterNumberKey(edit, event, true, QtyDecimals);
    return common::FilterNumberKey(edit, event, true);
}

}  // namespace qb::voucher
