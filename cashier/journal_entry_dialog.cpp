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

constexpr int kHandlerBytes = 10;
constexpr int kDescriptionBytes = 60;
constexpr int kSettleNoBytes = 8;

template <typename T>
T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QString tagOf(const QWidget* w) {
    return w->property("Tag").toString();
}

IntegerBox* numberBox(QWidget* parent, const char* name, std::int64_t low, std::int64_t high) {
    auto* b = named(new IntegerBox(parent), name);
    b->setRange(low, high);
    return b;
}

}  // namespace

JournalEntryDialog::JournalEntryDialog(Db& db, JournalKind kind, QWidget* parent)
    : QDialog(parent), m_db(db), m_kind(kind) {
    setWindowTitle(captionBase());
    lstAcctID = named(new QComboBox(this), "lstAcctID");
    lstAcctID->setMinimumWidth(200);
    lstCy = named(new QComboBox(this), "lstCy");
    txtDate = named(new DateBox(this), "txtDate");
    txtDate->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    txtDate->setMayBeEmpty(false);
    txtOrderID = numberBox(this, "txtOrderID", 0, 32767);
    lstGroup = named(new QComboBox(this), "lstGroup");
    txtNum = numberBox(this, "txtNum", 0, 32767);
    txtEntryID = numberBox(this, "txtEntryID", 0, 32767);
    txtPeriod = numberBox(this, "txtPeriod", -32768, 32767);
    txtDebit = named(new AmountBox(this), "txtDebit");
    txtCredit = named(new AmountBox(this), "txtCredit");
    txtBalance = named(new AmountBox(this), "txtBalance");
    txtBalance->setReadOnly(true);
    txtBalance->setFocusPolicy(Qt::NoFocus);
    txtHandler = named(new QLineEdit(this), "txtHandler");
    common::LimitToBytes(txtHandler, kHandlerBytes);
    btnLookObjID = named(new QPushButton(QStringLiteral("..."), this), "btnLookObjID");
    txtExp = named(new QLineEdit(this), "txtExp");
    common::LimitToBytes(txtExp, kDescriptionBytes);
    btnLookExp = named(new QPushButton(QStringLiteral("..."), this), "btnLookExp");
    for (QPushButton* b : {btnLookObjID, btnLookExp}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setFixedWidth(28);
    }
    btnOK = named(new QPushButton(u("增加"), this), "btnOK");
    btnCancel = named(new QPushButton(u("关闭"), this), "btnCancel");
    btnOK->setAutoDefault(true);
    btnCancel->setAutoDefault(true);

    auto* grid = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(u(text), this); };
    int row = 0;
    grid->addWidget(label(isBank() ? "银行存款科目：" : "现金科目："), row, 0);
    grid->addWidget(lstAcctID, row, 1);
    grid->addWidget(label("币别："), row, 2);
    grid->addWidget(lstCy, row++, 3);
    grid->addWidget(label(isBank() ? "凭证日期：" : "日期："), row, 0);
    grid->addWidget(txtDate, row, 1);
    grid->addWidget(label("当日序号："), row, 2);
    grid->addWidget(txtOrderID, row++, 3);
    grid->addWidget(label("凭证字："), row, 0);
    grid->addWidget(lstGroup, row, 1);
    grid->addWidget(label("凭证号："), row, 2);
    grid->addWidget(txtNum, row++, 3);
    grid->addWidget(label("分录号："), row, 0);
    grid->addWidget(txtEntryID, row, 1);
    grid->addWidget(label("凭证期间："), row, 2);
    grid->addWidget(txtPeriod, row++, 3);
    if (isBank()) {
        lstSettleCode = named(new QComboBox(this), "lstSettleCode");
        txtSettleNo = named(new QLineEdit(this), "txtSettleNo");
        common::LimitToBytes(txtSettleNo, kSettleNoBytes);
        txtSettleDate = named(new DateBox(this), "txtSettleDate");
        txtSettleDate->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
        txtSettleDate->setMayBeEmpty(true);
        grid->addWidget(label("结算方式："), row, 0);
        grid->addWidget(lstSettleCode, row, 1);
        grid->addWidget(label("结算号："), row, 2);
        grid->addWidget(txtSettleNo, row++, 3);
        grid->addWidget(label("结算日期："), row, 0);
        grid->addWidget(txtSettleDate, row++, 1);
    }
    grid->addWidget(label("借方金额："), row, 0);
    grid->addWidget(txtDebit, row, 1);
    grid->addWidget(label("贷方金额："), row, 2);
    grid->addWidget(txtCredit, row++, 3);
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

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    // Tab order follows the form from top to bottom.
    QList<QWidget*> order{lstAcctID, lstCy, txtDate, txtOrderID, lstGroup, txtNum, txtEntryID};
    if (isBank())
        order << lstSettleCode << txtSettleNo << txtSettleDate;
    order << txtDebit << txtCredit << txtHandler << txtExp << btnOK << btnCancel;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(lstAcctID, &QComboBox::activated, this, [this] { accountClicked(); });
    connect(lstCy, &QComboBox::activated, this, [this] {
        if (!m_firstActivation && !(isBank() && m_openingItems))
            showRunningBalance();
    });
    connect(lstGroup, &QComboBox::activated, this, [this] { groupClicked(); });
    connect(txtDate, &QLineEdit::textChanged, this, [this] { dateChanged(); });
    connect(txtDate, &QLineEdit::editingFinished, this, [this] { dateLeft(); });
    for (IntegerBox* b : {txtNum, txtEntryID, txtPeriod})
        connect(b, &QLineEdit::textChanged, this, [this] { fetchLinkedEntry(); });
    for (AmountBox* b : {txtDebit, txtCredit})
        connect(b, &QLineEdit::editingFinished, this, [this] {
            if (!isBank() || (!m_openingItems && !m_firstActivation))
                showRunningBalance();
        });
    connect(btnLookExp, &QPushButton::clicked, this, [this] { lookUpDescription(); });
    connect(btnLookObjID, &QPushButton::clicked, this, [this] { lookUpHandler(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { save(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { hide(); });
    txtHandler->installEventFilter(this);
    txtExp->installEventFilter(this);

    common::PrepareForm(this, common::FormFlags::Dialog);
}

JournalEntryDialog::~JournalEntryDialog() = default;

QString JournalEntryDialog::captionBase() const {
    return u(isBank() ? "银行日记账" : "现金日记账");
}

bool JournalEntryDialog::ctrlHeld() const {
    return m_ctrlFlag || QApplication::keyboardModifiers() == Qt::ControlModifier;
}

void JournalEntryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

void JournalEntryDialog::activate() {
    if (!m_firstActivation)
        return;
    m_mode = m_tag.toInt();
    m_tag.clear();
    m_newRow = true;
    basedata::FillCurrencyCombo(lstCy, m_db, false, false);
    const QString cyTag = tagOf(lstCy);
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
        lstGroup->clear();
        lstGroup->addItem(u("无"));
        lstGroup->setCurrentIndex(0);
    }
    if (isBank())
        (void)FillSettlementCombo(lstSettleCode, m_db, true, false);
    ClearCurrentError();
    m_firstActivation = false;
    accountClicked();
    loadJournalRow();
    txtPeriod->setValue(prefs ? prefs->currentPeriod : 0);
    m_loading = false;
    txtPeriod->setEnabled(false);
}

void JournalEntryDialog::accountClicked() {
    if (m_firstActivation)
        return;
    const QString code = lstAcctID->currentText().trimmed();
    setWindowTitle(captionBase() + u(" - ") + db::AccountNamePath(m_db, code));
    auto q = m_db.prepare(QStringLiteral("SELECT FForCy FROM GLAcct WHERE FAcctID = ?"));
    if (!q) {
        ClearCurrentError();
        return;
    }
    q->bind(1, code);
    if (!q->next().valueOr(false)) {
        ClearCurrentError();
        return;
    }
    const QString forCy = q->getText(0).trimmed();
    QString currency = common::CurrentSession.baseCurrency;
    if (forCy.isEmpty()) {
        lstCy->setEnabled(false);
    } else if (forCy == QLatin1String("*")) {
        lstCy->setEnabled(true);
    } else {
        currency = forCy;
        lstCy->setEnabled(false);
    }
    common::SelectComboByCode(lstCy, currency);
    if (!(isBank() && m_openingItems))
        showRunningBalance();
}

void JournalEntryDialog::loadJournalRow() {
    m_loading = true;
    if (m_mode == 0) {
        auto date = DefaultJournalDate(m_db, m_kind, isBank() && m_openingItems);
        txtDate->setDate(date ? *date : QDate::currentDate());
        m_lastDate = txtDate->date();
        if (isBank())
            txtSettleDate->setDate(QDate());
        auto next = NextJournalOrderId(m_db, m_kind, txtDate->date());
        txtOrderID->setValue(next && *next > 0 ? *next : 1);
    } else {
        m_oldAccount = tagOf(lstAcctID);
        m_oldCurrency = tagOf(lstCy);
        m_oldDate = common::ParseDateText(tagOf(txtDate));
        if (!m_oldDate.isValid())
            m_oldDate = QDate::fromString(tagOf(txtDate), Qt::ISODate);
        m_oldOrder = tagOf(txtOrderID).toInt();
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
        m_oldAccount = q->getText(2);
        m_oldCurrency = q->getText(3);
        m_oldGroup = q->getText(4);
        m_oldNumber = int(q->getInt(5));
        m_oldEntry = int(q->getInt(6));
        lstAcctID->setProperty("Tag", m_oldAccount);
        lstCy->setProperty("Tag", m_oldCurrency);
        lstGroup->setProperty("Tag", m_oldGroup);
        for (int i = 0; i < lstAcctID->count(); ++i)
            if (lstAcctID->itemText(i).compare(m_oldAccount, Qt::CaseInsensitive) == 0)
                lstAcctID->setCurrentIndex(i);
        txtNum->setValue(m_oldNumber);
        txtEntryID->setValue(ShownEntryNumber(m_oldNumber, m_oldEntry));
        txtHandler->setText(q->getText(7));
        txtExp->setText(q->getText(8));
        txtDebit->setValue(q->getMoney(9));
        txtCredit->setValue(q->getMoney(10));
        if (isBank()) {
            m_newRow = false;
            txtSettleDate->setDate(q->getDate(11));
            lstSettleCode->setProperty("Tag", q->getText(12));
            txtSettleNo->setText(q->getText(13));
        }
    }
    if (lstCy->count() > 0)
        lstCy->setCurrentIndex(0);
    if (!tagOf(lstCy).trimmed().isEmpty())
        common::SelectComboByCode(lstCy, tagOf(lstCy).trimmed());
    if (!(isBank() && m_openingItems))
        showRunningBalance();
    SelectComboByTag(lstGroup);
    if (isBank())
        SelectComboByTag(lstSettleCode);
}

QString JournalEntryDialog::currencyCode() const {
    return common::ComboItemCode(lstCy).trimmed();
}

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
    if (m_mode != 0)
        return;
    auto next = NextJournalOrderId(m_db, m_kind, txtDate->date());
    ClearCurrentError();
    txtOrderID->setValue(next && *next > 0 ? *next : 1);
}

void JournalEntryDialog::dateChanged() {
    if (m_firstActivation || m_loading)
        return;
    const QDate date = txtDate->date();
    if (!date.isValid() || date == m_lastDate)
        return;
    m_lastDate = date;
    if (isBank() && m_openingItems) {
        auto start = CashierStartDate(m_db);
        if (start && start->isValid() && date >= *start)
            return;  // said when the box is left
        suggestOrderId();
        return;
    }
    suggestOrderId();
    showRunningBalance();
}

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

void JournalEntryDialog::fetchLinkedEntry() {
    if (m_loading || !m_autoImport)
        return;
    if (txtNum->value() < 0 || txtPeriod->isBlank())
        return;
    auto prefs = ReadCashierPrefs(m_db);
    int period = int(txtPeriod->value());
    if (period < 0)
        period = prefs ? prefs->currentPeriod : 0;
    QString currency = currencyCode();
    if (lstCy->currentText().trimmed().isEmpty())
        currency = common::CurrentSession.baseCurrency;
    const QString group = lstGroup->currentIndex() <= 0 ? QString() : lstGroup->currentText();
    auto linked = ReadLinkedVoucherEntry(m_db, currency, period, group, int(txtNum->value()),
                                         StoredEntryNumber(int(txtNum->value()), int(txtEntryID->value())));
    if (!linked) {
        ClearCurrentError();
        return;
    }
    txtDebit->setValue(linked->debit);
    txtCredit->setValue(linked->credit);
    txtExp->setText(linked->description);
    if (isBank()) {
        if (lstSettleCode->count() > 0)
            lstSettleCode->setCurrentIndex(0);
        const int at = lstSettleCode->findText(linked->settleCode, Qt::MatchExactly);
        if (at >= 0)
            lstSettleCode->setCurrentIndex(at);
        txtSettleNo->setText(linked->settleNo);
    }
    if (!(isBank() && m_openingItems))
        showRunningBalance();
}

void JournalEntryDialog::lookUpDescription() {
    txtExp->setFocus();
    const int start = txtExp->hasSelectedText() ? txtExp->selectionStart() : txtExp->cursorPosition();
    const int length = txtExp->hasSelectedText() ? int(txtExp->selectedText().size()) : 0;
    const QString chosen = common::PickStandardDescription();
    if (chosen.isEmpty()) {
        if (length > 0)
            txtExp->setSelection(start, length);
        return;
    }
    QString text = txtExp->text();
    text.replace(start, length, chosen);
    txtExp->setText(text);
    txtExp->setCursorPosition(int(start + chosen.size()));
}

void JournalEntryDialog::lookUpHandler() {
    txtHandler->setFocus();
    QString code = txtHandler->text();
    bool detailOnly = false;
    if (db::PickItemOfClass(m_db, 3, code, detailOnly))
        txtHandler->setText(db::GetItemName(m_db, 3, code));
}

JournalEntry JournalEntryDialog::readEntry() const {
    JournalEntry e;
    e.kind = m_kind;
    e.modify = m_mode == 1;
    e.openingItems = isBank() && m_openingItems;
    e.ctrlHeld = ctrlHeld();
    e.account = lstAcctID->currentText().trimmed();
    e.currency = currencyCode();
    e.date = txtDate->date();
    e.order = int(txtOrderID->value());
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
    e.oldAccount = m_oldAccount;
    e.oldCurrency = m_oldCurrency;
    e.oldDate = m_oldDate;
    e.oldOrder = m_oldOrder;
    e.oldGroup = m_oldGroup;
    e.oldNumber = m_oldNumber;
    e.oldEntry = m_oldEntry;
    return e;
}

void JournalEntryDialog::applyRefusal(const EntryOutcome& o) {
    if (o.resetDate && o.resetDate->isValid()) {
        m_loading = true;
        txtDate->setDate(*o.resetDate);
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
    if (!txtDate->date().isValid()) {
        common::Ui().beep();
        common::SafeSetFocus(txtDate);
        return;
    }
    JournalEntry e = readEntry();
    EntryOutcome checked = CheckJournalEntry(m_db, e);
    if (checked.kind != EntryOutcome::Kind::Passed) {
        applyRefusal(checked);
        return;
    }
    if (!isBank()) {
        const std::pair<QLineEdit*, const char*> blanks[] = {{txtHandler, kBlankHandlerQuestion},
                                                             {txtExp, kBlankDescriptionQuestion}};
        for (const auto& [box, question] : blanks) {
            if (!box->text().trimmed().isEmpty())
                continue;
            const int answer = common::ShowMessageBox(
                u(question), common::MsgStyle::OkCancel | common::MsgStyle::Question, u("信息提示"));
            if (answer != common::MsgResult::Ok) {
                common::SafeSetFocus(box);
                return;
            }
            box->setText(QStringLiteral(" "));
        }
        e = readEntry();
    }
    EntryOutcome saved = SaveJournalEntry(m_db, e, false);
    if (saved.kind == EntryOutcome::Kind::AskClosed) {
        // Asked with no transaction open; the save then checks everything again.
        if (!common::AskYesNo(saved.message, 1)) {
            m_ctrlFlag = false;
            return;
        }
        saved = SaveJournalEntry(m_db, e, true);
    }
    ClearCurrentError();
    switch (saved.kind) {
    case EntryOutcome::Kind::Saved:
        break;
    case EntryOutcome::Kind::RowGone:
        common::ShowInfo(saved.message);
        m_tag = QStringLiteral("OK");
        hide();
        return;
    case EntryOutcome::Kind::Failed:
        common::ShowInfo(saved.message);
        return;
    default:
        applyRefusal(saved);
        return;
    }
    m_ctrlFlag = false;
    if (m_mode == 1) {
        lstCy->setProperty("Tag", e.currency);
        m_tag = QStringLiteral("OK");
        hide();
        return;
    }
    lstCy->setProperty("Tag", e.currency);
    if (isBank())
        m_tag = QStringLiteral("OK");
    prepareNextRow();
}

void JournalEntryDialog::prepareNextRow() {
    m_loading = true;
    const int order = int(txtOrderID->value()) + 1;
    txtOrderID->setValue(order == 0 ? 1 : order);
    txtNum->setValue(isBank() ? 1 : 0);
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
    m_loading = false;
    lstAcctID->setFocus();
    fetchLinkedEntry();
    if (!(isBank() && m_openingItems))
        showRunningBalance();
}

void JournalEntryDialog::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::ControlModifier)
        m_ctrlFlag = true;
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    // Enter moves on as Tab does; on a button it presses the button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void JournalEntryDialog::keyReleaseEvent(QKeyEvent* event) {
    m_ctrlFlag = false;
    QDialog::keyReleaseEvent(event);
}

bool JournalEntryDialog::eventFilter(QObject* watched, QEvent* event) {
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
