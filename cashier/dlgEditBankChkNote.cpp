#include "cashier/dlgEditBankChkNote.h"

#include "basedata/lookup_lists.h"
#include "cashier/cashier_combos.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/text_helpers.h"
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

template <typename T>
T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QString tagOf(const QWidget* w) {
    return w->property("Tag").toString();
}

}  // namespace

dlgEditBankChkNote::dlgEditBankChkNote(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditBankChkNote"));
    setWindowTitle(u("银行对账单"));
    lstAcctID = named(new QComboBox(this), "lstAcctID");
    lstAcctID->setMinimumWidth(200);
    lstCy = named(new QComboBox(this), "lstCy");
    txtDate = named(new DateBox(this), "txtDate");
    txtDate->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    txtDate->setMayBeEmpty(false);
    txtOrderID = named(new IntegerBox(this), "txtOrderID");
    txtOrderID->setRange(0, 2147483647);
    lstSettleCode = named(new QComboBox(this), "lstSettleCode");
    txtSettleNo = named(new QLineEdit(this), "txtSettleNo");
    common::LimitToBytes(txtSettleNo, 8);
    txtDebit = named(new AmountBox(this), "txtDebit");
    txtCredit = named(new AmountBox(this), "txtCredit");
    txtBalance = named(new AmountBox(this), "txtBalance");
    txtHandler = named(new QLineEdit(this), "txtHandler");
    common::LimitToBytes(txtHandler, 10);
    btnLookObjID = named(new QPushButton(QStringLiteral("..."), this), "btnLookObjID");
    txtExp = named(new QLineEdit(this), "txtExp");
    common::LimitToBytes(txtExp, 60);
    btnLookExp = named(new QPushButton(QStringLiteral("..."), this), "btnLookExp");
    for (QPushButton* b : {btnLookObjID, btnLookExp}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setFixedWidth(28);
    }
    btnOK = named(new QPushButton(u("增加"), this), "btnOK");
    btnCancel = named(new QPushButton(u("关闭"), this), "btnCancel");

    auto* grid = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(u(text), this); };
    int row = 0;
    grid->addWidget(label("银行存款科目："), row, 0);
    grid->addWidget(lstAcctID, row, 1);
    grid->addWidget(label("币别："), row, 2);
    grid->addWidget(lstCy, row++, 3);
    grid->addWidget(label("结算日期："), row, 0);
    grid->addWidget(txtDate, row, 1);
    grid->addWidget(label("当天顺序号："), row, 2);
    grid->addWidget(txtOrderID, row++, 3);
    grid->addWidget(label("结算方式："), row, 0);
    grid->addWidget(lstSettleCode, row, 1);
    grid->addWidget(label("结算号："), row, 2);
    grid->addWidget(txtSettleNo, row++, 3);
    grid->addWidget(label("银行借方："), row, 0);
    grid->addWidget(txtDebit, row, 1);
    grid->addWidget(label("银行贷方："), row, 2);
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

    const QList<QWidget*> order{lstAcctID, lstCy,     txtDate,    txtOrderID, lstSettleCode, txtSettleNo, txtDebit,
                                txtCredit, txtBalance, txtHandler, txtExp,     btnOK,         btnCancel};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(lstAcctID, &QComboBox::activated, this, [this] { accountClicked(); });
    connect(lstCy, &QComboBox::activated, this, [this] {
        if (!m_firstActivation && !m_openingItems)
            updateBalancePreview();
    });
    connect(txtDate, &QLineEdit::textChanged, this, [this] { dateChanged(); });
    connect(txtDate, &QLineEdit::editingFinished, this, [this] {
        if (m_openingItems && isVisible())
            openingDateRefused();
    });
    connect(txtCredit, &QLineEdit::editingFinished, this, [this] { updateBalancePreview(); });
    connect(txtDebit, &QLineEdit::editingFinished, this, [this] {
        if (!m_openingItems)
            updateBalancePreview();
    });
    connect(btnLookObjID, &QPushButton::clicked, this, [this] { lookUpHandler(); });
    connect(btnLookExp, &QPushButton::clicked, this, [this] { lookUpDescription(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { save(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { hide(); });
    txtHandler->installEventFilter(this);
    txtExp->installEventFilter(this);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

dlgEditBankChkNote::~dlgEditBankChkNote() = default;

bool dlgEditBankChkNote::ctrlHeld() const {
    return m_ctrlFlag || QApplication::keyboardModifiers() == Qt::ControlModifier;
}

void dlgEditBankChkNote::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

void dlgEditBankChkNote::activate() {
    if (!m_firstActivation)
        return;
    m_mode = m_tag.toInt();
    m_tag.clear();
    (void)FillBankAccountCombo(lstAcctID, m_db);
    basedata::FillCurrencyCombo(lstCy, m_db, false, false);
    if (!tagOf(lstCy).trimmed().isEmpty())
        common::SelectComboByCode(lstCy, tagOf(lstCy));
    txtOrderID->setValue(1);
    (void)FillSettlementCombo(lstSettleCode, m_db, true, false);
    auto start = CashierStartDate(m_db);
    m_start = start ? *start : QDate();
    ClearCurrentError();
    m_firstActivation = false;
    accountClicked();
    loadLine();
}

void dlgEditBankChkNote::accountClicked() {
    if (m_firstActivation)
        return;
    const QString code = lstAcctID->currentText().trimmed();
    setWindowTitle(u("银行对账单 - ") + db::AccountNamePath(m_db, code));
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
    lstCy->setEnabled(forCy == QLatin1String("*"));
    if (!forCy.isEmpty() && forCy != QLatin1String("*"))
        currency = forCy;
    common::SelectComboByCode(lstCy, currency);
    if (!m_openingItems)
        updateBalancePreview();
}

void dlgEditBankChkNote::loadLine() {
    m_loading = true;
    if (m_mode == 0) {
        auto date = DefaultJournalDate(m_db, JournalKind::Statement, m_openingItems);
        txtDate->setDate(date ? *date : QDate::currentDate());
        auto next = NextJournalOrderId(m_db, JournalKind::Statement, txtDate->date());
        txtOrderID->setValue(next ? *next : 1);
    } else {
        m_oldKey = {tagOf(lstAcctID), tagOf(lstCy), common::ParseDateText(tagOf(txtDate)), tagOf(txtOrderID).toInt()};
        if (!m_oldKey.date.isValid())
            m_oldKey.date = QDate::fromString(tagOf(txtDate), Qt::ISODate);
        auto line = ReadStatementLine(m_db, m_oldKey);
        if (!line || !*line) {
            ClearCurrentError();
            m_loading = false;
            common::ShowInfo(u(kLineNotFoundText));
            m_tag.clear();
            hide();
            return;
        }
        const StatementLine& l = **line;
        for (int i = 0; i < lstAcctID->count(); ++i)
            if (lstAcctID->itemText(i).compare(l.key.account, Qt::CaseInsensitive) == 0)
                lstAcctID->setCurrentIndex(i);
        txtDate->setDate(l.key.date);
        txtOrderID->setValue(l.key.order);
        lstSettleCode->setProperty("Tag", l.settleCode);
        txtSettleNo->setText(l.settleNo.trimmed());
        (l.isDebit() ? txtDebit : txtCredit)->setValue(l.amount);
        txtBalance->setValue(l.balance.toMoney());
        txtHandler->setText(l.handler.trimmed());
        txtExp->setText(l.description.trimmed());
    }
    m_lastDate = txtDate->date();
    if (lstCy->count() > 0)
        lstCy->setCurrentIndex(0);
    if (!tagOf(lstCy).trimmed().isEmpty())
        common::SelectComboByCode(lstCy, tagOf(lstCy).trimmed());
    m_loading = false;
    updateBalancePreview();
    SelectComboByTag(lstSettleCode);
}

QString dlgEditBankChkNote::currencyCode() const {
    return common::ComboItemCode(lstCy).trimmed();
}

bool dlgEditBankChkNote::dateBeforeStart() const {
    return m_start.isValid() && txtDate->date().isValid() && txtDate->date() < m_start;
}

bool dlgEditBankChkNote::openingDateRefused() {
    if (!m_openingItems || !m_start.isValid() || !txtDate->date().isValid() || txtDate->date() < m_start)
        return false;
    common::ShowInfo(u(kLineOpeningAfterStartText));
    common::SafeSetFocus(txtDate);
    return true;
}

void dlgEditBankChkNote::updateBalancePreview() {
    if (m_firstActivation || m_loading)
        return;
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
    if (m_firstActivation || m_loading)
        return;
    const QDate date = txtDate->date();
    if (!date.isValid() || date == m_lastDate)
        return;
    m_lastDate = date;
    if (m_openingItems && m_start.isValid() && date >= m_start)
        return;  // said when the box is left
    if (m_mode == 0) {
        auto next = NextJournalOrderId(m_db, JournalKind::Statement, date);
        ClearCurrentError();
        txtOrderID->setValue(next ? *next : 1);
    }
    if (!m_openingItems)
        updateBalancePreview();
}

void dlgEditBankChkNote::lookUpHandler() {
    txtHandler->setFocus();
    QString code = txtHandler->text();
    bool detailOnly = false;
    if (db::PickItemOfClass(m_db, 3, code, detailOnly))
        txtHandler->setText(code);
}

void dlgEditBankChkNote::lookUpDescription() {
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
}

StatementLineEntry dlgEditBankChkNote::readEntry() const {
    StatementLineEntry e;
    e.modify = m_mode == 1;
    e.openingItems = m_openingItems;
    e.ctrlHeld = ctrlHeld();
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
    // A blank handler or summary is no error: the question lets the user
    // save the line with one blank, or go back and fill the box.
    const std::pair<QLineEdit*, const char*> blanks[] = {{txtHandler, kLineBlankHandlerQuestion},
                                                         {txtExp, kLineBlankExpQuestion}};
    for (const auto& [box, question] : blanks) {
        if (!box->text().trimmed().isEmpty())
            continue;
        const int answer = common::ShowMessageBox(u(question), common::MsgStyle::OkCancel | common::MsgStyle::Question,
                                                  u("信息提示"));
        if (answer != common::MsgResult::Ok) {
            common::SafeSetFocus(box);
            return;
        }
        box->setText(QStringLiteral(" "));
    }
    e = readEntry();
    LineOutcome saved = SaveStatementLine(m_db, e, false);
    if (saved.kind == LineOutcome::Kind::AskClosed) {
        // Asked with no transaction open; the save then checks everything again.
        if (!common::AskYesNo(saved.message, 1)) {
            m_ctrlFlag = false;
            return;
        }
        saved = SaveStatementLine(m_db, e, true);
    }
    ClearCurrentError();
    switch (saved.kind) {
    case LineOutcome::Kind::Saved:
        break;
    case LineOutcome::Kind::RowGone:
        common::ShowInfo(saved.message);
        m_tag = QStringLiteral("OK");
        hide();
        return;
    default: {
        common::ShowInfo(saved.message);
        QWidget* focus = saved.focus == LineField::Date    ? static_cast<QWidget*>(txtDate)
                         : saved.focus == LineField::Order ? static_cast<QWidget*>(txtOrderID)
                                                           : static_cast<QWidget*>(txtCredit);
        common::SafeSetFocus(focus);
        return;
    }
    }
    m_ctrlFlag = false;
    lstCy->setProperty("Tag", e.key.currency);
    m_tag = QStringLiteral("OK");
    if (m_mode == 1) {
        hide();
        return;
    }
    // The next line: date, account, currency and settlement method stay.
    m_loading = true;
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

void dlgEditBankChkNote::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::ControlModifier)
        m_ctrlFlag = true;
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton*>(focusWidget())) {
        if (focusWidget() == txtDate && m_openingItems && openingDateRefused())
            return;
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void dlgEditBankChkNote::keyReleaseEvent(QKeyEvent* event) {
    m_ctrlFlag = false;
    QDialog::keyReleaseEvent(event);
}

bool dlgEditBankChkNote::eventFilter(QObject* watched, QEvent* event) {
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
