/*
 * Shows and stores the cashier's opening balances one account and currency row at a time, with one
 * dialog class for both cash and bank. The constructor builds the widgets, makes and reads the
 * rows of the opening period, and showRow then loads the figures of the row at m_index. Typing
 * into an editable box sets m_changed and recomputes the adjusted balances; move saves a changed
 * row before leaving it, and 确定 saves before closing. m_filling marks the time when the code
 * itself writes the boxes. The two launchers share one guarded pointer, which keeps a second
 * dialog from opening beside the first.
 */
#include "cashier/dlgTRBegBal.h"

#include "admin/rights.h"
#include "cashier/cashier_commands.h"
#include "cashier/frmBankChkNote.h"
#include "cashier/frmBankJournal.h"
#include "cashier/journal_helpers.h"
#include "cashier/reconciliation_commands.h"
#include "cashier/window_launch.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/set_window.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A QPointer turns null by itself when its dialog is destroyed, whether the cash dialog leaves the
// stack or the bank dialog deletes itself, so no caller has to reset it.
QPointer<dlgTRBegBal>& openDialog() {
    static QPointer<dlgTRBegBal> d;
    return d;
}

AmountBox* amount(QWidget* parent, const char* name, bool readOnly) {
    auto* b = new AmountBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    if (readOnly) {
        b->setReadOnly(true);
        // Read-only alone would still let Tab stop at the computed boxes.
        b->setFocusPolicy(Qt::NoFocus);
    }
    return b;
}

// Works on the parent window where w has one, otherwise on w itself. show() alone leaves a
// minimized window minimized, hence the separate restore first.
void bringForward(QWidget* w) {
    QWidget* top = w->parentWidget() ? w->parentWidget() : w;
    if (top->isMinimized())
        top->showMaximized();
    top->show();
    top->raise();
    top->activateWindow();
    w->setFocus();
}

}  // namespace

// The widgets come first and the rows last, because showRow writes into boxes and buttons that
// must exist by then. If the period or the rows can't be read the dialog still opens, with m_index
// at -1 and its inputs disabled.
dlgTRBegBal::dlgTRBegBal(Db& db, bool bank, QWidget* parent) : QDialog(parent), m_db(db), m_bank(bank) {
    setObjectName(QStringLiteral("dlgTRBegBal"));
    setWindowTitle(u(bank ? "银行存款初始余额" : "现金初始余额"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QGridLayout;
    lblAcctID = new QLabel(u(bank ? "银行存款：" : "现金："), this);
    lblAcctID->setObjectName(QStringLiteral("lblAcctID"));
    lblBankAcct = new QLabel(this);
    lblBankAcct->setObjectName(QStringLiteral("lblBankAcct"));
    lblCyID = new QLabel(this);
    lblCyID->setObjectName(QStringLiteral("lblCyID"));
    top->addWidget(lblAcctID, 0, 0);
    top->addWidget(lblBankAcct, 0, 1);
    top->addWidget(new QLabel(u("币别："), this), 0, 2);
    top->addWidget(lblCyID, 0, 3);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);

    fraCashBal = new QGroupBox(u("现金日记账"), this);
    fraCashBal->setObjectName(QStringLiteral("fraCashBal"));
    auto* cash = new QGridLayout(fraCashBal);
    cash->addWidget(new QLabel(u("启用期初余额："), fraCashBal), 0, 0);
    // Index 0 is the cash box and index 1 the bank box; showRow and save pick theirs with m_bank ?
    // 1 : 0.
    txtJnlBegBal[0] = amount(fraCashBal, "txtJnlBegBal0", false);
    cash->addWidget(txtJnlBegBal[0], 0, 1);
    layout->addWidget(fraCashBal);

    FraBankBal = new QGroupBox(this);
    FraBankBal->setObjectName(QStringLiteral("FraBankBal"));
    auto* grid = new QGridLayout(FraBankBal);
    grid->addWidget(new QLabel(u("银行日记账"), FraBankBal), 0, 0, 1, 2);
    grid->addWidget(new QLabel(u("银行对账单"), FraBankBal), 0, 2, 1, 2);
    const char* jnlLabels[] = {"启用期初余额：", "加：银收企未收", "减：银付企未付", "调整后余额："};
    const char* chkLabels[] = {"启用期初余额：", "加：企收银未收", "减：企付银未付", "调整后余额："};
    txtJnlBegBal[1] = amount(FraBankBal, "txtJnlBegBal1", false);
    txtJnlBrEn = amount(FraBankBal, "txtJnlBrEn", true);
    txtJnlBpEn = amount(FraBankBal, "txtJnlBpEn", true);
    txtJnlAfterBal = amount(FraBankBal, "txtJnlAfterBal", true);
    txtChkBegBal = amount(FraBankBal, "txtChkBegBal", false);
    txtChkErBn = amount(FraBankBal, "txtChkErBn", true);
    txtChkEpBn = amount(FraBankBal, "txtChkEpBn", true);
    txtChkAfterBal = amount(FraBankBal, "txtChkAfterBal", true);
    AmountBox* jnl[] = {txtJnlBegBal[1], txtJnlBrEn, txtJnlBpEn, txtJnlAfterBal};
    AmountBox* chk[] = {txtChkBegBal, txtChkErBn, txtChkEpBn, txtChkAfterBal};
    // The label and box arrays run in parallel, so their order must match. Grid row 0 holds the
    // two headings, which puts entry i in row i + 1.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(u(jnlLabels[i]), FraBankBal), i + 1, 0);
        grid->addWidget(jnl[i], i + 1, 1);
        grid->addWidget(new QLabel(u(chkLabels[i]), FraBankBal), i + 1, 2);
        grid->addWidget(chk[i], i + 1, 3);
    }
    btnJnlInit = new QPushButton(u("银行未达..."), FraBankBal);
    btnJnlInit->setObjectName(QStringLiteral("btnJnlInit"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would press the
    // focused one; 确定 is to stay the default.
    btnJnlInit->setAutoDefault(false);
    btnChkInit = new QPushButton(u("企业未达..."), FraBankBal);
    btnChkInit->setObjectName(QStringLiteral("btnChkInit"));
    btnChkInit->setAutoDefault(false);
    grid->addWidget(btnJnlInit, 5, 1);
    grid->addWidget(btnChkInit, 5, 3);
    layout->addWidget(FraBankBal);
    // Both groups exist in either mode and one is merely hidden, so the shared methods can use the
    // boxes of both without null tests.
    fraCashBal->setVisible(!bank);
    FraBankBal->setVisible(bank);

    auto* buttons = new QHBoxLayout;
    const char* moves[] = {"|<", "<", ">", ">|"};
    const char* tips[] = {"第一个", "上一个", "下一个", "最后一个"};
    for (int i = 0; i < 4; ++i) {
        btnMove[size_t(i)] = new QPushButton(QString::fromLatin1(moves[i]), this);
        btnMove[size_t(i)]->setObjectName(QStringLiteral("btnMove%1").arg(i));
        btnMove[size_t(i)]->setToolTip(u(tips[i]));
        btnMove[size_t(i)]->setAutoDefault(false);
        buttons->addWidget(btnMove[size_t(i)]);
        connect(btnMove[size_t(i)], &QPushButton::clicked, this, [this, i] { move(i); });
    }
    buttons->addStretch();
    btnOk = new QPushButton(u("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancle = new QPushButton(u("取消"), this);
    btnCancle->setObjectName(QStringLiteral("btnCancle"));
    btnCancle->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancle);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &dlgTRBegBal::okClicked);
    connect(btnCancle, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnJnlInit, &QPushButton::clicked, this, &dlgTRBegBal::openJournalItems);
    connect(btnChkInit, &QPushButton::clicked, this, &dlgTRBegBal::openStatementItems);
    for (AmountBox* b : {txtJnlBegBal[0], txtJnlBegBal[1], txtChkBegBal})
        connect(b, &AmountBox::valueChanged, this, [this] {
            // Changes that arrive while showRow fills the boxes are not typing. Counted as such,
            // they would make the next move save a row the user never touched.
            if (m_filling)
                return;
            m_changed = true;
            recomputeAdjusted();
        });

    // Without the opening period no row can be shown or saved.  The rows of
    // the opening period are made here, committed before the dialog waits
    // for the user; a failure is passed over (a save makes its own row).
    auto period = OpeningPeriod(db);
    if (!period) {
        common::ShowInfo(period.error().text);
    } else {
        auto made = InitOpeningBalanceRows(db, bank, *period);
        if (!made)
            ClearCurrentError();
        // Takes the rows just made, or an empty list when making them failed, so the reading goes
        // ahead in both cases.
        if (auto rows = OpeningBalanceRows(db, bank, made ? *made : std::vector<OpeningRow>{})) {
            // Period and rows are set together, only after a good read. Where m_rows has entries
            // m_period is therefore the real opening period; otherwise its default goes unused,
            // since m_index stays -1.
            m_period = *period;
            m_rows = std::move(*rows);
        } else {
            common::ShowCurrentError();
        }
    }
    m_index = m_rows.empty() ? -1 : 0;
    showRow(true);
    common::PrepareForm(this, common::FormFlags::Dialog);
    common::SetFormHelpTopic(this, objectName(), QString::fromLatin1(bank ? "Bank" : "Cash"));
}

// With no current row this returns a default one. The two methods that open the item windows
// recognise it by its empty account.
OpeningRow dlgTRBegBal::row() const {
    return m_index >= 0 && m_index < int(m_rows.size()) ? m_rows[size_t(m_index)] : OpeningRow{};
}

// With reload the editable boxes take the stored openings and the row counts as unchanged. Without
// it only the read-only sums, the locks and the buttons are refreshed, while typed amounts and
// m_changed stay as they are.
void dlgTRBegBal::showRow(bool reload) {
    const OpeningRow r = row();
    m_filling = true;
    if (m_index < 0) {
        lblBankAcct->clear();
        lblCyID->clear();
        for (AmountBox* b : {txtJnlBegBal[0], txtJnlBegBal[1], txtChkBegBal})
            b->setEnabled(false);
        for (QPushButton* b : btnMove)
            b->setEnabled(false);
        btnJnlInit->setEnabled(false);
        btnChkInit->setEnabled(false);
        // Has to be lowered on this early way out too, or later typing would be ignored.
        m_filling = false;
        return;
    }
    lblBankAcct->setText(r.account + QLatin1Char('-') + db::AccountNamePath(m_db, r.account));
    lblCyID->setText(r.currency);
    // The label shows the code joined to the account's name path; the property keeps the bare
    // code.
    lblBankAcct->setProperty("Tag", r.account);
    lblCyID->setProperty("Tag", r.currency);
    auto figures = ReadOpeningFigures(m_db, m_bank, r, m_period);
    if (!figures) {
        ClearCurrentError();
        m_figures = OpeningFigures{};
    } else {
        m_figures = *figures;
    }
    AmountBox* own = txtJnlBegBal[m_bank ? 1 : 0];
    if (reload) {
        own->setValue(m_figures.journalOpening);
        if (m_bank)
            txtChkBegBal->setValue(m_figures.statementOpening);
        m_changed = false;
    }
    // Applied on a refresh as well, so a lock that came about while the user worked in another
    // window takes effect on return.
    own->setEnabled(!m_figures.journalLocked);
    txtChkBegBal->setEnabled(!m_figures.statementLocked);
    txtJnlBrEn->setValue(m_figures.bankCredits);
    txtJnlBpEn->setValue(m_figures.bankDebits);
    txtChkErBn->setValue(m_figures.bookDebits);
    txtChkEpBn->setValue(m_figures.bookCredits);
    // Reads the boxes, so it has to follow the lines that fill them.
    recomputeAdjusted();
    // With three rows, index 0 enables only the two forward buttons (1 < 3) and index 2 only the
    // two backward ones (3 < 3 fails). A single row disables all four.
    btnMove[0]->setEnabled(m_index > 0);
    btnMove[1]->setEnabled(m_index > 0);
    btnMove[2]->setEnabled(m_index + 1 < int(m_rows.size()));
    btnMove[3]->setEnabled(m_index + 1 < int(m_rows.size()));
    m_filling = false;
    // The constructor's call comes before the dialog is visible and leaves the focus alone.
    if (own->isEnabled() && isVisible())
        own->setFocus();
}

// Works from the boxes and not from m_figures, so that typed openings count at once. Example:
// journal 1000 + 200 - 50 = 1150 and statement 1100 + 80 - 30 = 1150 agree, and save asks nothing.
void dlgTRBegBal::recomputeAdjusted() {
    if (!m_bank)
        return;
    txtJnlAfterBal->setValue(txtJnlBegBal[1]->value() + txtJnlBrEn->value() - txtJnlBpEn->value());
    txtChkAfterBal->setValue(txtChkBegBal->value() + txtChkErBn->value() - txtChkEpBn->value());
}

// Refusal first, then the question, then the write. Any false return leaves m_changed and the
// typed amounts alone, so the callers stay on the row and the user can try again.
bool dlgTRBegBal::save() {
    if (m_index < 0)
        return true;
    // Two levels of result: the outer one fails when the check itself could not be made, the inner
    // one holds a message when saving is refused.
    auto refusal = OpeningSaveRefusal(m_db, m_period);
    if (!refusal) {
        common::ShowCurrentError();
        return false;
    }
    if (*refusal) {
        if ((*refusal)->box)
            common::ShowMessageBox((*refusal)->message, common::MsgStyle::Information, u("信息提示"));
        else
            common::ShowInfo((*refusal)->message);
        return false;
    }
    // Unequal adjusted balances don't forbid saving; the user may confirm them. Cash mode has no
    // adjusted balances and never asks.
    if (m_bank && txtJnlAfterBal->value() != txtChkAfterBal->value() && !common::AskYesNo(u(kUnequalAdjustedText), 1))
        return false;
    auto r = SaveOpeningBalance(m_db, m_bank, row(), m_period, txtJnlBegBal[m_bank ? 1 : 0]->value(),
                                txtChkBegBal->value());
    if (!r) {
        common::ShowCurrentError();
        return false;
    }
    // Stored now: the row shows what it holds from here on.
    m_rows[size_t(m_index)].journalMade = false;
    m_rows[size_t(m_index)].statementMade = false;
    m_changed = false;
    return true;
}

// save may wait for an answer from the user, so m_moving turns away a second move until the first
// is through. Each way out must call done(), or the buttons would stay dead.
void dlgTRBegBal::move(int button) {
    if (m_moving)
        return;
    m_moving = true;
    const auto done = [this] { m_moving = false; };
    if (m_rows.empty()) {
        common::Ui().beep();
        return done();
    }
    // A refused or failed save keeps the current row, with its amounts still in the boxes.
    if (m_changed && !save())
        return done();
    const int last = int(m_rows.size()) - 1;
    int to = m_index;
    switch (button) {
    case 0: to = 0; break;
    case 1: to = m_index - 1; break;
    case 2: to = m_index + 1; break;
    default: to = last; break;
    }
    // On the last of three rows, button 2 gives to = 3: it beeps, and the clamp brings the index
    // back to 2. The clamp needs last >= 0, which the test for empty rows above ensures.
    if (to < 0 || to > last || (button == 0 && m_index == 0) || (button == 3 && m_index == last))
        common::Ui().beep();
    m_index = std::clamp(to, 0, last);
    showRow(true);
    done();
}

void dlgTRBegBal::okClicked() {
    if (save())
        accept();
}

void dlgTRBegBal::openJournalItems() {
    const OpeningRow r = row();
    if (r.account.isEmpty())
        return;
    // When the item window goes, the dialog comes forward, and its activation makes changeEvent
    // refresh the sums. With this as context object the connection ends with the dialog.
    if (frmBankJournal* w = OpenBankOpeningItems(r.account, r.currency))
        connect(w, &QObject::destroyed, this, [this] {
            if (isVisible())
                bringForward(this);
        });
}

void dlgTRBegBal::openStatementItems() {
    const OpeningRow r = row();
    if (r.account.isEmpty())
        return;
    if (frmBankChkNote* w = OpenStatementOpeningItems(r.account, r.currency))
        connect(w, &QObject::destroyed, this, [this] {
            if (isVisible())
                bringForward(this);
        });
}

// ActivationChange arrives on losing activation too, which isActiveWindow filters out; m_filling
// keeps a fill in progress from being started again inside itself.
void dlgTRBegBal::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Back from the opening items: the sums again, the typed boxes kept.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_index >= 0 && !m_filling)
        showRow(false);
}

// Help and calculator keys are tried first; what neither takes goes to QDialog, which handles
// Enter and Escape.
void dlgTRBegBal::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString::fromLatin1(m_bank ? "Bank" : "Cash")) ||
        common::HandleCalculatorKeys(this, event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

dlgTRBegBal* OpenOpeningBalancesDialog() {
    return openDialog().data();
}

namespace {

// Since both modes share the pointer, a dialog already open is brought forward whichever mode was
// asked for. The log is written only once a new dialog is about to open.
void openOpeningBalances(bool bank) {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(4, 0, 2, true))
        return;
    if (openDialog()) {
        bringForward(openDialog());
        return;
    }
    if (!CashierEnabledOrSay(*db))
        return;
    const QString logId = QString::fromLatin1(bank ? "F006016" : "F006015");
    db::WriteLog(*db, logId, 1);
    if (!bank) {
        // exec returns only when the dialog is finished, so log entry 3 marks its end here; in
        // bank mode it is written right after show.
        dlgTRBegBal dialog(*db, false, QApplication::activeWindow());
        openDialog() = &dialog;
        dialog.exec();
        db::WriteLog(*db, logId, 3);
        return;
    }
    auto* dialog = new dlgTRBegBal(*db, true, QApplication::activeWindow());
    // Without this a closed dialog would only be hidden, and the pointer would keep the next
    // launch from making a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    // Modeless, it stays while the user works on: it goes with the set.
    common::MarkSetWindow(dialog);
    openDialog() = dialog;
    dialog->show();
    db::WriteLog(*db, logId, 3);
}

}  // namespace

void OpenCashOpeningBalances() {
    openOpeningBalances(false);
}

void OpenBankOpeningBalances() {
    openOpeningBalances(true);
}

}  // namespace qb::cashier
