/*
 * Gives the cashier's entry dialogs their shared widgets, form layout, keyboard handling and the
 * steps around a save. A derived dialog starts from the protected constructor, may add settlement
 * boxes, then passes its rows to layOutForm() and wires the result with finishForm(); the caller
 * sets mode and keys through prepare(). Showing the dialog leads to activate(), and 增加 or 确认 leads
 * to save(), both supplied by the derived class. State travels in m_tag and in the Tag properties
 * of the account, currency and date boxes, which hold values to be selected later.
 */
#include "cashier/entry_dialog_base.h"

#include "books/shell/filter_rows.h"
#include "cashier/cashier_combos.h"

#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/pickers.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/lookups.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"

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

constexpr int kHandlerBytes = 10;
constexpr int kDescriptionBytes = 60;
constexpr int kSettleNoBytes = 8;

}  // namespace

QString TagOf(const QWidget* w) {
    return w->property("Tag").toString();
}

EntryDialogBase::EntryDialogBase(Db& db, std::int64_t orderHigh, QWidget* parent) : QDialog(parent), m_db(db) {
    lstAcctID = Named(new QComboBox(this), "lstAcctID");
    lstAcctID->setMinimumWidth(200);
    lstCy = Named(new QComboBox(this), "lstCy");
    txtDate = Named(new DateBox(this), "txtDate");
    txtDate->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    txtDate->setMayBeEmpty(false);
    txtOrderID = Named(new IntegerBox(this), "txtOrderID");
    txtOrderID->setRange(0, orderHigh);
    txtDebit = Named(new AmountBox(this), "txtDebit");
    txtCredit = Named(new AmountBox(this), "txtCredit");
    txtBalance = Named(new AmountBox(this), "txtBalance");
    txtHandler = Named(new QLineEdit(this), "txtHandler");
    common::LimitToBytes(txtHandler, kHandlerBytes);
    btnLookObjID = Named(new QPushButton(QStringLiteral("..."), this), "btnLookObjID");
    txtExp = Named(new QLineEdit(this), "txtExp");
    common::LimitToBytes(txtExp, kDescriptionBytes);
    btnLookExp = Named(new QPushButton(QStringLiteral("..."), this), "btnLookExp");
    // The pick buttons take no focus, so a click leaves the cursor and selection in the text box,
    // and without auto-default Enter cannot land on them.
    for (QPushButton* b : {btnLookObjID, btnLookExp}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setFixedWidth(28);
    }
    btnOK = Named(new QPushButton(QString::fromUtf8("增加"), this), "btnOK");
    btnCancel = Named(new QPushButton(QString::fromUtf8("关闭"), this), "btnCancel");
    // Auto-default makes whichever of the two has the focus the dialog's default button;
    // keyPressEvent() relies on this when it hands Enter on a button to QDialog.
    btnOK->setAutoDefault(true);
    btnCancel->setAutoDefault(true);
}

EntryDialogBase::~EntryDialogBase() = default;

void EntryDialogBase::prepare(bool modify, const QString& account, const QString& currency) {
    setWindowFlag(Qt::Dialog);
    setTag(QString::fromLatin1(modify ? "1" : "0"));
    lstAcctID->setProperty("Tag", account);
    lstCy->setProperty("Tag", currency);
    if (modify) {
        btnOK->setText(QString::fromUtf8("确认"));
        btnCancel->setText(QString::fromUtf8("取消"));
    }
}

void EntryDialogBase::makeSettlementBoxes() {
    lstSettleCode = Named(new QComboBox(this), "lstSettleCode");
    txtSettleNo = Named(new QLineEdit(this), "txtSettleNo");
    common::LimitToBytes(txtSettleNo, kSettleNoBytes);
}

// row is the next free grid line after each step, so the three fixed rows follow the caller's rows
// whatever their number. With two caller rows on 0 and 1, 余额, 经手人 and 摘要 land on 2, 3 and 4.
void EntryDialogBase::layOutForm(const std::vector<FormRow>& rows) {
    auto* grid = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    int row = 0;
    for (const FormRow& r : rows) {
        grid->addWidget(label(r.label), row, 0);
        grid->addWidget(r.box, row, 1);
        if (r.box2) {
            grid->addWidget(label(r.label2), row, 2);
            grid->addWidget(r.box2, row, 3);
        }
        ++row;
    }
    grid->addWidget(label("余额："), row, 0);
    grid->addWidget(txtBalance, row++, 1);
    auto* handler = new QHBoxLayout;
    handler->addWidget(txtHandler);
    handler->addWidget(btnLookObjID);
    grid->addWidget(label("经手人："), row, 0);
    grid->addLayout(handler, row++, 1);
    auto* exp = new QHBoxLayout;
    exp->addWidget(txtExp);
    exp->addWidget(btnLookExp);
    grid->addWidget(label("摘要："), row, 0);
    grid->addLayout(exp, row++, 1, 1, 3);

    books::LayOutFormOverButtons(this, grid, {btnOK, btnCancel});
}

void EntryDialogBase::chainTabOrder(const QList<QWidget*>& order) {
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void EntryDialogBase::finishForm() {
    connect(btnLookObjID, &QPushButton::clicked, this, [this] { lookUpHandler(); });
    connect(btnLookExp, &QPushButton::clicked, this, [this] { lookUpDescription(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { save(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { hide(); });
    txtHandler->installEventFilter(this);
    txtExp->installEventFilter(this);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

bool EntryDialogBase::showAccount(const QString& caption) {
    const QString code = lstAcctID->currentText().trimmed();
    setWindowTitle(caption + QStringLiteral(" - ") + db::AccountNamePath(m_db, code));
    return SelectAccountCurrency(m_db, code, lstCy);
}

// The loop does not stop at a match, so the last matching item wins; a code not in the list leaves
// the selection alone.
void EntryDialogBase::selectAccount(const QString& code) {
    for (int i = 0; i < lstAcctID->count(); ++i)
        if (lstAcctID->itemText(i).compare(code, Qt::CaseInsensitive) == 0)
            lstAcctID->setCurrentIndex(i);
}

void EntryDialogBase::selectTaggedCurrency() {
    if (lstCy->count() > 0)
        lstCy->setCurrentIndex(0);
    if (!TagOf(lstCy).trimmed().isEmpty())
        common::SelectComboByCode(lstCy, TagOf(lstCy).trimmed());
}

// Text that ParseDateText() cannot read is tried as an ISO date such as 2024-03-05; if that fails
// too, the result is an invalid QDate, which callers must test.
QDate EntryDialogBase::taggedDate() const {
    const QDate date = common::ParseDateText(TagOf(txtDate));
    return date.isValid() ? date : QDate::fromString(TagOf(txtDate), Qt::ISODate);
}

QString EntryDialogBase::currencyCode() const {
    return common::ComboItemCode(lstCy).trimmed();
}

// m_lastDate is updated only on the true path, so a date change during loading is not remembered
// here. Going from 5 March to 8 March yields true once; a second call with 8 March yields false.
bool EntryDialogBase::dateMoved() {
    if (m_firstActivation || m_loading)
        return false;
    const QDate date = txtDate->date();
    if (!date.isValid() || date == m_lastDate)
        return false;
    m_lastDate = date;
    return true;
}

// The single space written on OK still trims to empty, so a later save asks again. If the handler
// is accepted blank and the summary is not, the handler box keeps its space though the save stops.
bool EntryDialogBase::askAboutBlanks(const char* handlerQuestion, const char* descriptionQuestion) {
    const std::pair<QLineEdit*, const char*> blanks[] = {{txtHandler, handlerQuestion},
                                                         {txtExp, descriptionQuestion}};
    for (const auto& [box, question] : blanks) {
        if (!box->text().trimmed().isEmpty())
            continue;
        const int answer = common::ShowMessageBox(QString::fromUtf8(question),
                                                  common::MsgStyle::OkCancel | common::MsgStyle::Question,
                                                  QString::fromUtf8("信息提示"));
        if (answer != common::MsgResult::Ok) {
            common::SafeSetFocus(box);
            return false;
        }
        box->setText(QStringLiteral(" "));
    }
    return true;
}

void EntryDialogBase::noteBlanks(const char* handlerNotice, const char* descriptionNotice) {
    const std::pair<QLineEdit*, const char*> blanks[] = {{txtHandler, handlerNotice}, {txtExp, descriptionNotice}};
    for (const auto& [box, notice] : blanks) {
        if (!box->text().trimmed().isEmpty())
            continue;
        common::ShowMessageBox(QString::fromUtf8(notice), common::MsgStyle::Information, QString::fromUtf8("信息提示"));
        box->setText(QStringLiteral(" "));
    }
}

// Returns true only for a modification, where the dialog is hidden; false means an add that goes
// on, not a failed save. Storing the currency as the tag lets selectTaggedCurrency() restore it.
bool EntryDialogBase::finishSave(const QString& currency, bool markAdds) {
    lstCy->setProperty("Tag", currency);
    if (m_mode == 1 || markAdds)
        m_tag = QStringLiteral("OK");
    if (m_mode != 1)
        return false;
    hide();
    return true;
}

void EntryDialogBase::lookUpHandler() {
    txtHandler->setFocus();
    QString code = txtHandler->text();
    bool detailOnly = false;
    // code goes in with the box's text and comes back as the choice. The box is written only when
    // a choice was made, through handlerText(), so that a dialog can show something other than the
    // bare code.
    if (db::PickItemOfClass(m_db, 3, code, detailOnly))
        txtHandler->setText(handlerText(code));
}

// A chosen standard description replaces the selection (or goes in at the
// cursor); nothing chosen puts the selection back.
void EntryDialogBase::lookUpDescription() {
    txtExp->setFocus();
    // Read before the picker opens, so the place is known afterwards. selectionStart() is -1
    // without a selection, hence the cursor position in that case.
    const int start = txtExp->hasSelectedText() ? txtExp->selectionStart() : txtExp->cursorPosition();
    const int length = txtExp->hasSelectedText() ? int(txtExp->selectedText().size()) : 0;
    const QString chosen = common::PickStandardDescription();
    if (chosen.isEmpty()) {
        if (length > 0)
            txtExp->setSelection(start, length);
        return;
    }
    QString text = txtExp->text();
    // With "abcdef" and "cd" selected, start is 2 and length 2; choosing "XYZ" gives "abXYZef"
    // with the cursor at 5, just after the insertion. Without a selection length is 0 and nothing
    // is removed.
    text.replace(start, length, chosen);
    txtExp->setText(text);
    txtExp->setCursorPosition(int(start + chosen.size()));
}

// activate() is called on each showing, not just the first; an override that loads only once has
// to test m_firstActivation itself.
void EntryDialogBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

void EntryDialogBase::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    // Enter moves on as Tab does; on a button it presses the button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton*>(focusWidget())) {
        // The key is consumed whether or not the focus moves, so QDialog does not press a default
        // button and save from the middle of the form.
        if (!enterRefused())
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}


// Returning true keeps F7 from the line edit itself. finishForm() must have installed the filter
// on both boxes for this to run.
bool EntryDialogBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        if (watched == txtExp) {
            lookUpDescription();
            return true;
        }
        if (watched == txtHandler) {
            lookUpHandler();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qb::cashier
