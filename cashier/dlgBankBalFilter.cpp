/*
 * Asks for an account, a currency, a closing date and, in one mode, a number of days. The caller
 * puts the mode in m_tag before the first showing; activate() moves it to m_mode once and fills
 * the combos, so later showings keep the user's last choice. Choosing an account runs
 * accountClicked(), which looks it up in GLAcct to set the title and the currency. ok() and the
 * cancel paths answer through m_tag and only hide the dialog, so the getters can still be read
 * afterwards.
 */
#include "cashier/dlgBankBalFilter.h"

#include "basedata/lookup_lists.h"
#include "cashier/cashier_combos.h"
#include "cashier/cashier_prefs.h"
#include "cashier/journal_helpers.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

dlgBankBalFilter::dlgBankBalFilter(Db& db, QWidget* parent) : books::FilterDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgBankBalFilter"));
    setWindowTitle(u("银行存款余额调节表"));
    lblAcctID = new QLabel(u("银行存款科目："), this);
    lstAcctID = new QComboBox(this);
    lstAcctID->setObjectName(QStringLiteral("lstAcctID"));
    lstAcctID->setMinimumWidth(200);
    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    txtDate = new DateBox(this);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    txtDate->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    txtDate->setMayBeEmpty(false);
    lblDays = new QLabel(u("未达天数："), this);
    txtDays = new QSpinBox(this);
    txtDays->setObjectName(QStringLiteral("txtDays"));
    txtDays->setRange(0, 365);
    btnOK = new QPushButton(u("确定"), this);
    btnCancel = new QPushButton(u("取消"), this);
    btnOK->setDefault(true);
    auto* grid = new QGridLayout;
    grid->addWidget(lblAcctID, 0, 0);
    grid->addWidget(lstAcctID, 0, 1);
    grid->addWidget(new QLabel(u("币别："), this), 1, 0);
    grid->addWidget(lstCy, 1, 1);
    grid->addWidget(new QLabel(u("截止日期："), this), 2, 0);
    grid->addWidget(txtDate, 2, 1);
    grid->addWidget(lblDays, 3, 0);
    grid->addWidget(txtDays, 3, 1);
    books::LayOutFormOverButtons(this, grid, {btnOK, btnCancel});
    // activated fires only on a choice by the user, not on setCurrentIndex(), so activate() has to
    // call accountClicked() itself for the first account.
    connect(lstAcctID, &QComboBox::activated, this, [this] { accountClicked(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("Cancel");
        hide();
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Activates ahead of the base class's run, so the mode is taken while m_tag still holds the
// caller's text; the call from showEvent() then does nothing.
bool dlgBankBalFilter::run() {
    activate();
    return FilterDialog::run();
}

void dlgBankBalFilter::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

void dlgBankBalFilter::activate() {
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    m_mode = m_tag;
    // The same tag carries the answer later, so the mode text must not stay in it.
    m_tag.clear();
    const bool cash = m_mode == QLatin1String("CASHCHECK");
    const bool notReach = m_mode == QLatin1String("BANKNOTREACH");
    if (cash)
        (void)FillCashAccountCombo(lstAcctID, m_db);
    else
        (void)FillBankAccountCombo(lstAcctID, m_db);
    if (lstAcctID->count() > 0)
        lstAcctID->setCurrentIndex(0);
    // The currencies must be in the list before accountClicked() below selects one of them.
    basedata::FillCurrencyCombo(lstCy, m_db, false, false);
    // This title stays only when accountClicked() finds no account row; otherwise the account name
    // is appended to the same text.
    setWindowTitle(u(cash ? "现金盘点与对账" : notReach ? "长期未达账" : "银行存款余额调节表"));
    lblAcctID->setText(u(cash ? "现金科目：" : "银行存款科目："));
    lblDays->setVisible(notReach);
    txtDays->setVisible(notReach);
    auto prefs = ReadCashierPrefs(m_db);
    if (prefs)
        txtDate->setDate(db::PeriodDate(m_db, prefs->currentYear, prefs->currentPeriod, 2));
    ClearCurrentError();
    lstAcctID->setFocus();
    accountClicked();
}

// Without a matching GLAcct row the title and the currency stay as they were, and the error is
// cleared because the user can still choose another account.
void dlgBankBalFilter::accountClicked() {
    auto q = m_db.prepare(QStringLiteral("SELECT FAcctName, FForCy FROM GLAcct WHERE FAcctID = ?"));
    if (!q) {
        ClearCurrentError();
        return;
    }
    q->bind(1, account());
    if (!q->next().valueOr(false)) {
        ClearCurrentError();
        return;
    }
    const bool cash = m_mode == QLatin1String("CASHCHECK");
    const bool notReach = m_mode == QLatin1String("BANKNOTREACH");
    setWindowTitle(u(cash ? "现金盘点与对账" : notReach ? "长期未达账" : "银行存款余额调节表") + u(" - ") +
                   q->getText(0));
    const QString forCy = q->getText(1).trimmed();
    // Only an account whose FForCy is "*" leaves the currency open to choice. An account with
    // "USD" selects USD and locks the list; an empty FForCy selects the base currency and locks it
    // too.
    lstCy->setEnabled(forCy == QLatin1String("*"));
    const QString currency = forCy.isEmpty() || forCy == QLatin1String("*") ? common::CurrentSession.baseCurrency : forCy;
    common::SelectComboByCode(lstCy, currency);
}

void dlgBankBalFilter::ok() {
    if (m_mode == QLatin1String("CASHCHECK")) {
        auto start = CashierStartDate(m_db);
        ClearCurrentError();
        // A date equal to the start date passes. If the start date cannot be read or is invalid,
        // the check is skipped.
        if (start && start->isValid() && txtDate->date() < *start) {
            common::ShowInfo(u(kCashCheckDateText));
            common::SafeSetFocus(txtDate);
            return;
        }
    }
    m_tag = QStringLiteral("OK");
    hide();
}

// The combo's text itself serves as the FAcctID, as the query in accountClicked() shows.
QString dlgBankBalFilter::account() const {
    return lstAcctID->currentText().trimmed();
}

QString dlgBankBalFilter::currency() const {
    return common::ComboItemCode(lstCy).trimmed();
}

QDate dlgBankBalFilter::closingDate() const {
    return txtDate->date();
}

int dlgBankBalFilter::days() const {
    return txtDays->value();
}

void dlgBankBalFilter::keyPressEvent(QKeyEvent* event) {
    // The title tells the modes apart here, which works because every title set in this class
    // begins with the mode's own text.
    if (common::HelpOnF1(event->key(), windowTitle().contains(u("现金盘点与对账")) ? QStringLiteral("CashCheck")
                                                                                  : QStringLiteral("BankBal"),
                         QString()))
        return;
    if (common::HandleCalculatorKeys(this, event->key()))
        return;
    // Escape answers exactly as the cancel button does, so the caller finds "Cancel" in the tag.
    if (event->key() == Qt::Key_Escape) {
        m_tag = QStringLiteral("Cancel");
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qb::cashier
