/*
 * Runs a form for one cheque in view, modify or new mode, chosen by State. LoadRecord fills the
 * fields and resets the change flags; the user's edits then go through changed(), while
 * writeOff(), returnCheque() and undo() change m_state and raise m_stateChanged without saving.
 * draft() gathers the fields and m_state, and SaveCheque hands them to the database layer when a
 * flag is up. Moving to another row and leaving the dialog both pass through SaveCheque(true)
 * first. State and CurID have to be set before LoadRecord, and m_loading keeps the filling code
 * from counting as edits.
 */
#include "cashier/dlgEditCheque.h"

#include "cashier/cashier_combos.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/ui_service.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

namespace qb::cashier {

namespace {

// The captions are UTF-8 literals, so they must go through fromUtf8; fromLatin1, used for the
// plain object names, would garble the Chinese text.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// NoFocus keeps the keyboard focus in the box beside the button, so Tab skips the button and
// keyPressEvent still sees the box as the focus widget. With autoDefault off, Enter in a field
// can't trigger it.
QPushButton* lookButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(28);
    return b;
}

// The date order and separator are taken from the session when the box is made. mayBeEmpty is true
// just for txtCloseDate, which clearForm sets to a null date for a new cheque.
DateBox* dateBox(QWidget* parent, const char* name, bool mayBeEmpty) {
    auto* d = new DateBox(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    d->setMayBeEmpty(mayBeEmpty);
    return d;
}

}  // namespace

// Builds the widgets, the layout and the connections but loads no data; the form shows no cheque
// until LoadRecord runs. The Db is kept by reference and has to outlive the dialog.
dlgEditCheque::dlgEditCheque(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditCheque"));
    auto combo = [this](const char* name, bool editable) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        return c;
    };
    // QLineEdit applies the maximum length to text set by code as well as to typing, so a limit
    // must not be smaller than the values LoadRecord puts in.
    auto line = [this](const char* name, int max) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(max);
        return e;
    };
    lstBank = combo("lstBank", false);
    lstAccount = combo("lstAccount", false);
    lstCy = combo("lstCy", false);
    txtAcctID = line("txtAcctID", 15);
    txtObj = line("txtObj", 20);
    txtChequeNo = line("txtChequeNo", 30);
    txtUseDate = dateBox(this, "txtUseDate", false);
    lstDept = combo("lstDept", false);
    txtUseEmp = line("txtUseEmp", 60);
    lstApp = combo("lstApp", true);
    lstApp->lineEdit()->setMaxLength(20);
    txtPlanAmt = new AmountBox(this);
    txtPlanAmt->setObjectName(QStringLiteral("txtPlanAmt"));
    txtPlanDate = dateBox(this, "txtPlanDate", false);
    txtCloseEmp = line("txtCloseEmp", 60);
    txtCloseAmt = new AmountBox(this);
    txtCloseAmt->setObjectName(QStringLiteral("txtCloseAmt"));
    txtCloseDate = dateBox(this, "txtCloseDate", true);
    txtRemarks = line("txtRemarks", 255);
    lblCreater = new QLabel(this);
    lblChecker = new QLabel(this);
    lblLastDate = new QLabel(this);
    txtState = new QLabel(this);
    txtState->setObjectName(QStringLiteral("txtState"));
    btnLookAcct = lookButton(this, "btnLookAcct");
    btnLookObj = lookButton(this, "btnLookObj");
    btnLookChqNo = lookButton(this, "btnLookChqNo");
    btnLookUseEmp = lookButton(this, "btnLookUseEmp");
    btnLookCloseEmp = lookButton(this, "btnLookCloseEmp");

    auto* g = new QGridLayout;
    auto withButton = [this](QWidget* w, QPushButton* b) {
        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(w, 1);
        h->addWidget(b);
        return h;
    };
    // r is the grid row. The r++ in the second field of a line takes effect after its old value is
    // used, so two label and field pairs share one row in columns 0 to 3.
    int r = 0;
    auto label = [this](const char* text) { return new QLabel(u(text), this); };
    g->addWidget(label("银行："), r, 0);
    g->addWidget(lstBank, r, 1);
    g->addWidget(label("账号："), r, 2);
    g->addWidget(lstAccount, r++, 3);
    g->addWidget(label("币别："), r, 0);
    g->addWidget(lstCy, r, 1);
    g->addWidget(label("支票号："), r, 2);
    g->addLayout(withButton(txtChequeNo, btnLookChqNo), r++, 3);
    g->addWidget(label("对应科目："), r, 0);
    g->addLayout(withButton(txtAcctID, btnLookAcct), r, 1);
    g->addWidget(label("核算项目："), r, 2);
    g->addLayout(withButton(txtObj, btnLookObj), r++, 3);
    g->addWidget(label("领用日期："), r, 0);
    g->addWidget(txtUseDate, r, 1);
    g->addWidget(label("领用部门："), r, 2);
    g->addWidget(lstDept, r++, 3);
    g->addWidget(label("领用人："), r, 0);
    g->addLayout(withButton(txtUseEmp, btnLookUseEmp), r, 1);
    g->addWidget(label("用途："), r, 2);
    g->addWidget(lstApp, r++, 3);
    g->addWidget(label("使用限额："), r, 0);
    g->addWidget(txtPlanAmt, r, 1);
    g->addWidget(label("预计报销日期："), r, 2);
    g->addWidget(txtPlanDate, r++, 3);
    g->addWidget(label("报销人："), r, 0);
    g->addLayout(withButton(txtCloseEmp, btnLookCloseEmp), r, 1);
    g->addWidget(label("报销金额："), r, 2);
    g->addWidget(txtCloseAmt, r++, 3);
    g->addWidget(label("报销日期："), r, 0);
    g->addWidget(txtCloseDate, r, 1);
    g->addWidget(label("备注："), r, 2);
    g->addWidget(txtRemarks, r++, 3);
    g->addWidget(label("录入人："), r, 0);
    g->addWidget(lblCreater, r, 1);
    g->addWidget(label("核销/退票人："), r, 2);
    g->addWidget(lblChecker, r++, 3);
    g->addWidget(label("最后修改日期："), r, 0);
    g->addWidget(lblLastDate, r, 1);
    g->addWidget(label("当前状态："), r, 2);
    g->addWidget(txtState, r++, 3);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(u(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnSave = button("btnSave", "保存");
    btnClose = button("btnClose", "核销");
    btnReturn = button("btnReturn", "退票");
    btnUndo = button("btnUndo", "取消核销/退票");
    btnExit = button("btnExit", "关闭");
    const char* moves[] = {"|<", "<", ">", ">|"};
    auto* buttons = new QHBoxLayout;
    // The index captured by each lambda is the code that move() passes to moveTo, so the order of
    // the captions in moves[] must match it: 0 is "|<" and 3 is ">|".
    for (int i = 0; i < 4; ++i) {
        btnMove[i] = button("btnMove", moves[i]);
        btnMove[i]->setProperty("index", i);
        buttons->addWidget(btnMove[i]);
        connect(btnMove[i], &QPushButton::clicked, this, [this, i] { move(i); });
    }
    buttons->addStretch();
    for (QPushButton* b : {btnSave, btnClose, btnReturn, btnUndo, btnExit})
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(buttons);

    // Tab and Enter follow the form's reading order.
    QWidget* order[] = {lstBank,     lstAccount,  lstCy,       txtChequeNo, txtAcctID,   txtObj,
                        txtUseDate,  lstDept,     txtUseEmp,   lstApp,      txtPlanAmt,  txtPlanDate,
                        txtCloseEmp, txtCloseAmt, txtCloseDate, txtRemarks,  btnSave,     btnExit};
    // setTabOrder links just two widgets at a time, so the chain is made by joining each one to
    // its predecessor.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Saves without asking. A changed cheque stays on screen, while after an added one the form is
    // emptied for the next. When the save is refused, nothing is logged and the input stays.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        const bool added = State == 2;
        if (!SaveCheque(false))
            return;
        db::WriteLog(m_db, logId(), db::LogState::Succeeded);
        if (added)
            clearForm();
    });
    connect(btnExit, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { writeOff(); });
    connect(btnReturn, &QPushButton::clicked, this, [this] { returnCheque(); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { undo(); });
    // activated fires on the user's choice, not when code fills the list. The accounts must be
    // refilled before the currencies, because fillCurrencies reads the account selected there.
    connect(lstBank, &QComboBox::activated, this, [this] {
        if (m_loading)
            return;
        fillAccounts();
        fillCurrencies();
        changed();
    });
    connect(lstAccount, &QComboBox::activated, this, [this] {
        if (m_loading)
            return;
        fillCurrencies();
        changed();
    });
    connect(lstCy, &QComboBox::activated, this, [this] { changed(); });
    connect(lstDept, &QComboBox::activated, this, [this] { changed(); });
    // Unlike activated, editTextChanged and the textChanged signals below also fire when code sets
    // the text, which is why changed() has to test m_loading.
    connect(lstApp, &QComboBox::editTextChanged, this, [this] { changed(); });
    // The casts give the braced list a single pointer type; with DateBox, AmountBox and QLineEdit
    // pointers mixed, the loop would not compile.
    for (QLineEdit* e : {static_cast<QLineEdit*>(txtAcctID), txtObj, txtChequeNo, txtUseEmp, txtCloseEmp,
                         txtRemarks, static_cast<QLineEdit*>(txtUseDate), static_cast<QLineEdit*>(txtPlanDate),
                         static_cast<QLineEdit*>(txtCloseDate), static_cast<QLineEdit*>(txtPlanAmt),
                         static_cast<QLineEdit*>(txtCloseAmt)})
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    for (AmountBox* a : {txtPlanAmt, txtCloseAmt})
        connect(a, &AmountBox::valueChanged, this, [this] { changed(); });
    connect(btnLookAcct, &QPushButton::clicked, this, [this] { common::LookUpAccountIntoBox(txtAcctID, btnLookAcct); });
    connect(btnLookObj, &QPushButton::clicked, this, [this] { lookUpItem(); });
    connect(btnLookChqNo, &QPushButton::clicked, this, [this] { lookUpNumbers(); });
    connect(btnLookUseEmp, &QPushButton::clicked, this, [this] { lookUpPerson(txtUseEmp); });
    connect(btnLookCloseEmp, &QPushButton::clicked, this, [this] { lookUpPerson(txtCloseEmp); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// The log code follows State: C002003 in new mode, C002004 in modify mode and C002013 in view
// mode. The save button and reject() both use it.
QString dlgEditCheque::logId() const {
    return QString::fromLatin1(State == 2 ? "C002003" : State == 1 ? "C002004" : "C002013");
}

// Records an edit to a field. Without the m_loading test, loading a cheque would count as an edit
// and closing it would ask to save. In view mode the button stays off, and SaveCheque returns
// before it looks at the flag.
void dlgEditCheque::changed() {
    if (m_loading)
        return;
    m_dataChanged = true;
    btnSave->setEnabled(State != 0);
}

// Refills the accounts for the bank now shown in lstBank. The Tag property names the account to
// reselect: LoadRecord sets it beforehand, and it is cleared at the end, so a later change of bank
// starts on the first account. If the tagged account is not in the list, the first one stays
// selected.
void dlgEditCheque::fillAccounts() {
    // The accounts of the chosen bank, the bank's name bound.
    const QString keep = lstAccount->property("Tag").toString();
    lstAccount->clear();
    // The accounts arrive as one tab-separated string. The test for empty matters because
    // splitting an empty string gives one empty entry, which would add a blank account.
    const QString list = ChequeAccountList(m_db, lstBank->currentText());
    if (!list.isEmpty())
        lstAccount->addItems(list.split(QLatin1Char('\t')));
    if (lstAccount->count() > 0)
        lstAccount->setCurrentIndex(0);
    const int i = keep.isEmpty() ? -1 : lstAccount->findText(keep, Qt::MatchExactly);
    if (i >= 0)
        lstAccount->setCurrentIndex(i);
    lstAccount->setProperty("Tag", QString());
}

// Fills lstCy with the codes BookCurrencies gives for the chosen bank and account, base currency
// first. When the read fails or there are none, the list is left empty, the focus goes to the bank
// and the result is false. The message is held back while loading and when there is no bank to
// choose.
bool dlgEditCheque::fillCurrencies() {
    auto codes = BookCurrencies(m_db, lstBank->currentText(), lstAccount->currentText());
    ClearCurrentError();
    if (!codes || codes->isEmpty()) {
        if (!m_loading && lstBank->count() > 0)
            common::ShowInfo(u(kNoBankAccountText));
        lstBank->setFocus();
        lstCy->clear();
        return false;
    }
    const QString keep = lstCy->property("Tag").toString();
    lstCy->clear();
    for (const QString& code : *codes) {
        const QString name = CurrencyNameByCode(m_db, code);
        // Moves the base currency to the front: it is appended, copied to index 0, and the
        // original at the end is removed. With USD read first and CNY as the base, the list goes
        // from USD, CNY to CNY, USD, CNY and then to CNY, USD.
        if (code.compare(common::CurrentSession.baseCurrency, Qt::CaseInsensitive) == 0) {
            common::AddComboItem(lstCy, name, code, 0);
            lstCy->insertItem(0, lstCy->itemText(lstCy->count() - 1), lstCy->itemData(lstCy->count() - 1));
            lstCy->removeItem(lstCy->count() - 1);
        } else {
            common::AddComboItem(lstCy, name, code, 1);
        }
    }
    // The first row is the default, which is the base currency if the account has it. A code in
    // Tag, set by LoadRecord, overrides it and is used once.
    lstCy->setCurrentIndex(0);
    if (!keep.trimmed().isEmpty())
        common::SelectComboByCode(lstCy, keep);
    lstCy->setProperty("Tag", QString());
    return true;
}

// Empties the form for a new cheque, with today as the use date and planned date and the current
// user as the creater. LoadRecord calls it in new mode, and the save button calls it after an add,
// so several cheques can be entered in a row. m_loading is up throughout, so none of the filling
// counts as an edit.
void dlgEditCheque::clearForm() {
    m_loading = true;
    lstBank->setProperty("Tag", QString());
    (void)FillComboFromSql(lstBank, m_db, QStringLiteral("SELECT DISTINCT FBankName FROM TRBankAccount"), QString(),
                           QString(), true);
    // The order matters: the accounts depend on the bank just filled in, and the currencies depend
    // on both.
    fillAccounts();
    fillCurrencies();
    txtAcctID->clear();
    txtObj->clear();
    txtChequeNo->clear();
    txtUseDate->setDate(QDate::currentDate());
    txtPlanDate->setDate(QDate::currentDate());
    lstDept->setProperty("Tag", QString());
    (void)FillComboFromSql(lstDept, m_db,
                           QStringLiteral("SELECT DISTINCT FObjName FROM GLObj WHERE FClsID = 2 AND NOT "
                                          "IFNULL(FDeleted, 0) AND FObjID <> '*'"),
                           QString(), QString(), true);
    txtUseEmp->clear();
    txtPlanAmt->setValue(Money());
    (void)FillComboFromSql(lstApp, m_db,
                           QStringLiteral("SELECT DISTINCT FApplication FROM TRCheque ORDER BY FApplication"),
                           QString(), QString(), true);
    lstApp->setEditText(QString());
    txtCloseEmp->clear();
    txtCloseDate->setDate(QDate());
    txtCloseAmt->setValue(Money());
    txtRemarks->clear();
    lblCreater->setText(common::CurrentSession.userName);
    lblChecker->clear();
    lblLastDate->clear();
    ClearCurrentError();
    m_state = 0;
    applyMode();
    // Drops flags left by the previous cheque, so leaving an untouched new form asks nothing.
    m_dataChanged = m_stateChanged = false;
    btnSave->setEnabled(false);
    m_loading = false;
    lstBank->setFocus();
}

// Resets the flags first, so edits to the cheque shown before are forgotten from here on; move()
// therefore saves before it calls this. New mode reads nothing and goes to clearForm. A read error
// and a missing row get the same message, and the dialog is hidden.
bool dlgEditCheque::LoadRecord() {
    m_dataChanged = m_stateChanged = false;
    if (State == 2) {
        clearForm();
        return true;
    }
    auto c = ReadCheque(m_db, CurID);
    ClearCurrentError();
    if (!c || !*c) {
        common::ShowInfo(u(kChequeGoneText));
        hide();
        return false;
    }
    const Cheque& k = **c;
    m_loading = true;
    auto book = ReadChequeBook(m_db, k.bookId);
    ClearCurrentError();
    // A book that can't be read is replaced by a default ChequeBook, so the cheque's own fields
    // still load.
    const ChequeBook b = book && *book ? **book : ChequeBook{};
    lstBank->setProperty("Tag", b.bankName);
    (void)FillComboFromSql(lstBank, m_db, QStringLiteral("SELECT DISTINCT FBankName FROM TRBankAccount"), QString(),
                           QString(), true);
    // The tag must be in place before fillAccounts, which uses it to select the cheque's account
    // and then clears it. The tag on lstCy waits for fillCurrencies in the same way.
    lstAccount->setProperty("Tag", b.bankAccount);
    fillAccounts();
    lstCy->setProperty("Tag", b.currency);
    txtAcctID->setText(b.ledgerAccount);
    // Kept for lookUpItem, which needs the class to open the right list.
    m_itemClass = b.itemClass;
    txtObj->setText(b.item);
    txtChequeNo->setText(k.number);
    txtUseDate->setDate(k.useDate);
    txtPlanAmt->setValue(k.planAmount);
    txtPlanDate->setDate(k.planDate);
    txtCloseDate->setDate(k.closeDate);
    txtCloseAmt->setValue(k.closeAmount);
    txtRemarks->setText(k.remarks);
    lblCreater->setText(k.creater);
    lblChecker->setText(k.checker);
    lblLastDate->setText(common::FormatDate(k.lastDate));
    lstDept->setProperty("Tag", k.deptName);
    (void)FillComboFromSql(lstDept, m_db,
                           QStringLiteral("SELECT DISTINCT FObjName FROM GLObj WHERE FClsID = 2 AND NOT "
                                          "IFNULL(FDeleted, 0) AND FObjID <> '*'"),
                           QString(), QString(), true);
    txtUseEmp->setText(k.useEmpName);
    txtCloseEmp->setText(k.closeEmpName);
    (void)FillComboFromSql(lstApp, m_db,
                           QStringLiteral("SELECT DISTINCT FApplication FROM TRCheque ORDER BY FApplication"),
                           QString(), QString(), true);
    // Qt selects the first row when items go into an empty combo box, so the cheque's own text is
    // set after the list is filled.
    lstApp->setEditText(k.application);
    ClearCurrentError();
    m_state = k.state;
    applyMode();
    // m_loading is still up here, so a cheque whose book has no currencies opens without the
    // message.
    fillCurrencies();
    m_dataChanged = m_stateChanged = false;
    btnSave->setEnabled(false);
    m_loading = false;
    return true;
}

// Text boxes become read-only, so their content can still be selected and copied. QComboBox has no
// read-only state, so the lists are disabled instead.
void dlgEditCheque::setLocked(bool locked) {
    for (QComboBox* c : {lstBank, lstAccount, lstCy, lstDept, lstApp})
        c->setEnabled(!locked);
    for (QLineEdit* e : {static_cast<QLineEdit*>(txtAcctID), txtObj, txtChequeNo, txtUseEmp, txtCloseEmp, txtRemarks,
                         static_cast<QLineEdit*>(txtUseDate), static_cast<QLineEdit*>(txtPlanDate),
                         static_cast<QLineEdit*>(txtCloseDate), static_cast<QLineEdit*>(txtPlanAmt),
                         static_cast<QLineEdit*>(txtCloseAmt)})
        e->setReadOnly(locked);
    // btnLookChqNo is left out: it only displays number ranges and changes no field, so it stays
    // usable on a locked form.
    for (QPushButton* b : {btnLookAcct, btnLookObj, btnLookUseEmp, btnLookCloseEmp})
        b->setEnabled(!locked);
}

// Derives buttons, captions and locking from State and m_state, so it has to run again whenever
// either changes. In modify mode an open cheque can be edited, written off or returned, and one in
// another state can only be reopened.
void dlgEditCheque::applyMode() {
    const bool open = m_state == int(ChequeState::Open);
    if (State == 0) {
        setLocked(true);
        btnSave->setEnabled(false);
        for (QPushButton* b : {btnClose, btnReturn, btnUndo}) {
            b->setEnabled(false);
            b->hide();
        }
        setWindowTitle(u("支票管理 - 查看"));
        btnSave->setText(u("保存"));
    } else if (State == 1 && open) {
        setLocked(false);
        btnClose->setEnabled(true);
        btnClose->show();
        btnReturn->setEnabled(true);
        btnReturn->show();
        btnUndo->setEnabled(false);
        btnUndo->hide();
        setWindowTitle(u("支票管理 - 修改"));
        btnSave->setText(u("保存"));
    } else if (State == 1) {
        // The fields stay locked until undo() sets the state back to Open, and the caption of
        // btnUndo names the step it would take back.
        setLocked(true);
        btnClose->setEnabled(false);
        btnClose->hide();
        btnReturn->hide();
        btnUndo->setEnabled(true);
        btnUndo->show();
        btnUndo->setText(u(m_state == int(ChequeState::WrittenOff) ? "取消核销" : "取消退票"));
        setWindowTitle(u("支票管理 - 修改"));
        btnSave->setText(u("保存"));
    } else {
        setLocked(false);
        for (QPushButton* b : {btnClose, btnReturn, btnUndo}) {
            b->setEnabled(false);
            b->hide();
        }
        btnSave->setText(u("新增"));
        setWindowTitle(u("支票管理 - 新增"));
    }
    for (int i = 0; i < 4; ++i) {
        // Buttons 0 and 1 test the first-row edge, 2 and 3 the last-row edge. On the first of
        // several rows atEdge(true) holds and atEdge(false) does not, so just ">" and ">|" work.
        // Without the atEdge callback the buttons are off.
        const bool first = i < 2;
        // New mode shows them disabled.
        btnMove[i]->setEnabled(State != 2 && atEdge && !atEdge(first));
        btnMove[i]->setVisible(true);
    }
    // If ChequeStateLine has no text for the state, the label keeps what it showed before.
    txtState->setText(ChequeStateLine(m_state).isEmpty() ? txtState->text() : ChequeStateLine(m_state));
    txtState->setVisible(State != 2);
    // Save needs a pending change. writeOff(), returnCheque() and undo() raise m_stateChanged
    // before they call applyMode, so the button comes on here.
    btnSave->setEnabled(State != 0 && (m_dataChanged || m_stateChanged));
}

// Takes a snapshot of the form. It carries m_state, not the stored state, so a pending write-off
// or return is included. The currency goes in as the code behind the list row, not as the
// displayed name.
ChequeDraft dlgEditCheque::draft() const {
    ChequeDraft d;
    d.bank = lstBank->currentText();
    d.account = lstAccount->currentText();
    d.currency = common::ComboItemCode(lstCy).trimmed();
    d.ledgerAccount = txtAcctID->text().trimmed();
    d.number = txtChequeNo->text().trimmed();
    d.useDate = txtUseDate->date();
    d.deptName = lstDept->currentText();
    d.useEmpName = txtUseEmp->text().trimmed();
    d.application = lstApp->currentText();
    d.planAmount = txtPlanAmt->value();
    d.planDate = txtPlanDate->date();
    d.closeEmpName = txtCloseEmp->text().trimmed();
    d.closeAmount = txtCloseAmt->value();
    d.closeDate = txtCloseDate->date();
    d.remarks = txtRemarks->text();
    d.state = m_state;
    return d;
}

// Puts the focus on the field a failed check points to; None leaves the focus where it is.
void dlgEditCheque::focusField(ChequeField field) {
    QWidget* w = nullptr;
    switch (field) {
    case ChequeField::Bank: w = lstBank; break;
    case ChequeField::Account: w = lstAccount; break;
    case ChequeField::LedgerAccount: w = txtAcctID; break;
    case ChequeField::Number: w = txtChequeNo; break;
    case ChequeField::UseDate: w = txtUseDate; break;
    case ChequeField::Dept: w = lstDept; break;
    case ChequeField::UseEmp: w = txtUseEmp; break;
    case ChequeField::PlanAmount: w = txtPlanAmt; break;
    case ChequeField::PlanDate: w = txtPlanDate; break;
    case ChequeField::CloseEmp: w = txtCloseEmp; break;
    case ChequeField::CloseAmount: w = txtCloseAmt; break;
    case ChequeField::CloseDate: w = txtCloseDate; break;
    case ChequeField::None: break;
    }
    if (w)
        w->setFocus();
}

// True means the caller may go on: nothing to save, saved, or answered No. False means the dialog
// must stay as it is: answered Cancel, a database error, or a failed check, which also moves the
// focus to its field.
bool dlgEditCheque::SaveCheque(bool ask) {
    if (State == 0 || (!m_dataChanged && !m_stateChanged))
        return true;
    if (ask) {
        const int answer = common::ShowMessageBox(u(kAskSaveText),
                                                  common::MsgStyle::YesNoCancel | common::MsgStyle::Question,
                                                  u("信息提示"));
        if (answer == common::MsgResult::Cancel)
            return false;
        // The flags stay up after No; the edits are dropped when the caller loads another cheque
        // or closes the dialog.
        if (answer == common::MsgResult::No)
            return true;
    }
    // An id of 0 stands for a new cheque. The namespace has to be written out because the member
    // SaveCheque hides the function of the same name.
    auto saved = cashier::SaveCheque(m_db, draft(), State == 2 ? 0 : CurID, m_dataChanged, m_stateChanged,
                                     common::CurrentSession.userName);
    if (!saved) {
        ClearCurrentError();
        common::ReportError(saved.error().text);
        return false;
    }
    // A result without an error can still be a refusal, so the check must be tested before the
    // flags are reset; otherwise the unsaved input would count as saved.
    const ChequeCheck& c = saved->check;
    if (!c.passed()) {
        if (!c.message.isEmpty()) {
            if (c.warning)
                common::ShowMessageBox(c.message, common::MsgStyle::Exclamation, u("信息提示"));
            else
                common::ShowInfo(c.message);
        }
        focusField(c.field);
        return false;
    }
    // In new mode CurID is left alone, and State stays 2, so the next save is again an add.
    if (State != 2)
        CurID = saved->id;
    m_dataChanged = m_stateChanged = false;
    btnSave->setEnabled(false);
    return true;
}

// Tries the write-off on the form. m_state is set first because draft() copies it, so
// ValidateCheque judges the fields as those of a written-off cheque. On a refusal it goes back to
// Open, the one state in which applyMode offers btnClose. The stored cheque changes at the next
// save.
void dlgEditCheque::writeOff() {
    m_state = int(ChequeState::WrittenOff);
    auto check = ValidateCheque(m_db, draft(), State == 2 ? 0 : CurID);
    ClearCurrentError();
    if (!check || !check->passed()) {
        m_state = int(ChequeState::Open);
        if (check && !check->message.isEmpty())
            common::ShowInfo(check->message);
        if (check)
            focusField(check->field);
        return;
    }
    m_stateChanged = true;
    applyMode();
    db::WriteLog(m_db, QStringLiteral("C002005"), db::LogState::Succeeded);
}

// Unlike writeOff(), this runs no check of its own; the new state is passed on and checked when
// the cheque is saved.
void dlgEditCheque::returnCheque() {
    m_state = int(ChequeState::Returned);
    m_stateChanged = true;
    applyMode();
    db::WriteLog(m_db, QStringLiteral("C002006"), db::LogState::Succeeded);
}

// Reopens a written-off and a returned cheque alike. applyMode then unlocks the fields, so they
// can be edited before the save that stores the new state.
void dlgEditCheque::undo() {
    m_state = int(ChequeState::Open);
    m_stateChanged = true;
    applyMode();
    db::WriteLog(m_db, QStringLiteral("C002007"), db::LogState::Succeeded);
}

// The pending changes are dealt with first, because LoadRecord overwrites the form. An id of 0 or
// less means there is no row that way, and the current cheque stays on screen.
void dlgEditCheque::move(int which) {
    if (!moveTo || !SaveCheque(true))
        return;
    const std::int64_t id = moveTo(which);
    if (id <= 0)
        return;
    CurID = id;
    LoadRecord();
}

// Finds a starting row for the picker: the first person whose name sorts at or after the typed
// text. The start of a name thus leads to the nearest match, and an empty box leads to the first
// person. If no name sorts that far, the picker starts with an empty code.
void dlgEditCheque::lookUpPerson(QLineEdit* box) {
    QString code;
    auto v = m_db.scalar(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = 3 AND FObjName >= ? "
                                        "ORDER BY FObjName, FObjID LIMIT 1"),
                         {box->text().trimmed()});
    ClearCurrentError();
    if (v && !v->isMissing())
        code = v->toText();
    bool detail = false;
    if (db::PickItemOfClass(m_db, 3, code, detail)) {
        // The picker returns a code, but the box and draft() work with names, so the name is
        // looked up before it is shown.
        auto name = m_db.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = 3 AND FObjID = ?"), {code});
        ClearCurrentError();
        if (name && !name->isMissing())
            box->setText(name->toText());
    }
    box->setFocus();
}

// Opens the list for the item class that LoadRecord took from the cheque book, starting at the
// typed code. With a class of 0 or less there is no list to open.
void dlgEditCheque::lookUpItem() {
    if (m_itemClass <= 0)
        return;
    QString code = txtObj->text().trimmed();
    bool detail = false;
    if (db::PickItemOfClass(m_db, m_itemClass, code, detail))
        txtObj->setText(code);
    txtObj->setFocus();
}

// Tells the user the registered number ranges and leaves the number box alone. It does nothing
// until bank, account and currency are all chosen. A failed read and an absent book share one
// message, and a book with blank ranges has another.
void dlgEditCheque::lookUpNumbers() {
    const QString bank = lstBank->currentText(), account = lstAccount->currentText();
    const QString code = common::ComboItemCode(lstCy).trimmed();
    if (bank.isEmpty() || account.isEmpty() || code.isEmpty())
        return;
    auto ranges = FirstBookRanges(m_db, bank, account, code);
    ClearCurrentError();
    if (!ranges || !*ranges) {
        common::ShowInfo(u("银行：") + bank + u(",账号：") + account + u(",币别：") + code + u("未登记支票号码!"));
        return;
    }
    common::ShowInfo((*ranges)->trimmed().isEmpty() ? u("支票号码为空！") : u("支票号码为：") + **ranges);
}

void dlgEditCheque::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    QWidget* focus = focusWidget();
    // F7 presses the lookup button beside the focused box. click() has no effect on a disabled
    // button, so on a locked form F7 still works just for the cheque number.
    if (event->key() == Qt::Key_F7 && event->modifiers() == Qt::NoModifier) {
        if (focus == txtAcctID)
            btnLookAcct->click();
        else if (focus == txtObj)
            btnLookObj->click();
        else if (focus == txtChequeNo)
            btnLookChqNo->click();
        else if (focus == txtUseEmp)
            btnLookUseEmp->click();
        else if (focus == txtCloseEmp)
            btnLookCloseEmp->click();
        return;
    }
    // Return moves to the next field as Tab does and is kept from QDialog, which would press a
    // default button. A focused button is clicked here because QPushButton ignores the key when
    // autoDefault is off.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (auto* b = qobject_cast<QPushButton*>(focus)) {
            b->click();
            return;
        }
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void dlgEditCheque::closeEvent(QCloseEvent* event) {
    // The close box goes the way of 关闭: asked, and kept open on Cancel.
    event->ignore();
    reject();
}

// Escape and btnExit end here as well as the close box, so each of them asks about unsaved
// changes. The log entry is written after SaveCheque agrees, so a cancelled close leaves none.
void dlgEditCheque::reject() {
    if (!SaveCheque(true))
        return;
    db::WriteLog(m_db, logId(), 4);
    QDialog::reject();
}

}  // namespace qb::cashier
