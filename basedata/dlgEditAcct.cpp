/*
 * Edits one account, new or existing, in the same dialog. An empty m_oldCode marks a new account;
 * otherwise it holds the code the account is stored under. Data goes from an AccountRecord into
 * the boxes through fill() and back through record(), while proposeFromParent() and
 * updateEnabled() adjust the boxes to what is entered. ok() checks the record, asks before a code
 * change, writes it and keeps the saved code, which EditAccount returns to its caller.
 */
#include "basedata/dlgEditAcct.h"

#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::basedata {

namespace {

// Item data of the multi-class entry in lstCls. Being negative, it cannot collide with 0 for "(无)"
// or with the class ids, which the query limits to values above 0.
constexpr int kMultiClass = -1;

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

// The lists are filled before setNew() runs at the end, because fill() looks entries up by their
// item data. Until the caller picks setNew() or setExisting(), the dialog stands ready for a new
// top-level account.
dlgEditAcct::dlgEditAcct(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditAcct"));
    txtAcctID = common::LineBox(this, "txtAcctID", 15);
    txtAcctName = common::LineBox(this, "txtAcctName", 60);
    txtHelperCode = common::LineBox(this, "txtHelperCode", 15);
    lstGroup = new QComboBox(this);
    lstGroup->setObjectName(QStringLiteral("lstGroup"));
    // The group id is kept as item data; fill() and record() go by it, so the caption can change
    // freely.
    for (const AccountGroup& g : AccountGroups())
        lstGroup->addItem(QString::number(g.id) + QLatin1Char(' ') + QString::fromUtf8(g.name), g.id);
    optDebit = new QRadioButton(u8("借方(&J)"), this);
    optDebit->setObjectName(QStringLiteral("optDebit"));
    optCredit = new QRadioButton(u8("贷方(&K)"), this);
    optCredit->setObjectName(QStringLiteral("optCredit"));
    optDebit->setChecked(true);

    lstCls = new QComboBox(this);
    lstCls->setObjectName(QStringLiteral("lstCls"));
    lstCls->addItem(u8("(无)"), 0);
    lstUserCls = new QComboBox(this);
    lstUserCls->setObjectName(QStringLiteral("lstUserCls"));
    lstUserCls->addItem(u8("(无)"), 0);
    // If the statement cannot be prepared, the dialog still opens, with no classes to choose from.
    if (auto q = db.prepare(QStringLiteral("SELECT FClsID, FClsName FROM GLCls WHERE FClsID > 0 ORDER BY FClsID"))) {
        (void)q->forEach([&] {
            const int id = int(q->getInt(0));
            lstCls->addItem(q->getText(1).trimmed(), id);
            // Class 3 appears in lstCls alone, class 4 in both lists.
            if (id > 3)
                lstUserCls->addItem(q->getText(1).trimmed(), id);
        });
    }
    // Taken before the entry is added, so the count is its index: with 5 classes, "(无)" is at 0,
    // the classes at 1 to 5 and this entry at 6.
    m_multiIndex = lstCls->count();
    lstCls->addItem(u8("(多核算项目)"), kMultiClass);
    chkCustomer = new QCheckBox(u8("客户(&U)"), this);
    chkCustomer->setObjectName(QStringLiteral("chkCustomer"));
    chkDepartment = new QCheckBox(u8("部门(&B)"), this);
    chkDepartment->setObjectName(QStringLiteral("chkDepartment"));
    chkEmployee = new QCheckBox(u8("职员(&E)"), this);
    chkEmployee->setObjectName(QStringLiteral("chkEmployee"));

    lstCy = new QComboBox(this);
    lstCy->setObjectName(QStringLiteral("lstCy"));
    // The item data is what record() stores as the currency, and updateEnabled() takes an empty
    // one to mean that no foreign currency is kept.
    lstCy->addItem(u8("(不核算外币)"), QString());
    lstCy->addItem(u8("(所有币别)"), QStringLiteral("*"));
    const QString base = db::GetPrefOfDatabase(db, 19).toText().trimmed();
    // "*" already has its entry above, and the base currency is not offered as a foreign one.
    if (auto q = db.prepare(QStringLiteral("SELECT FCyID, FCyName FROM GLCy WHERE FCyID <> '*' AND FCyID <> ? "
                                           "ORDER BY FCyID"))) {
        q->bindAll({base});
        (void)q->forEach([&] { lstCy->addItem(q->getText(0) + QLatin1Char(' ') + q->getText(1), q->getText(0)); });
    }
    chkRateAdj = new QCheckBox(u8("期末调汇(&T)"), this);
    chkRateAdj->setObjectName(QStringLiteral("chkRateAdj"));
    chkQtyAux = new QCheckBox(u8("数量金额核算(&Q)"), this);
    chkQtyAux->setObjectName(QStringLiteral("chkQtyAux"));
    txtUnit = common::LineBox(this, "txtUnit", 10);
    chkTrans = new QCheckBox(u8("往来业务核算(&W)"), this);
    chkTrans->setObjectName(QStringLiteral("chkTrans"));
    chkJrnl = new QCheckBox(u8("日记账(&R)"), this);
    chkJrnl->setObjectName(QStringLiteral("chkJrnl"));
    chkBank = new QCheckBox(u8("银行账(&I)"), this);
    chkBank->setObjectName(QStringLiteral("chkBank"));
    chkInventory = new QCheckBox(u8("存货科目(&V)"), this);
    chkInventory->setObjectName(QStringLiteral("chkInventory"));

    btnOK = new QPushButton(u8("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = common::Button(this, "btnCancel", u8("取消"));

    auto* grid = new QGridLayout;
    grid->addWidget(buddyLabel(u8("科目代码(&D)："), txtAcctID, this), 0, 0);
    grid->addWidget(txtAcctID, 0, 1);
    grid->addWidget(buddyLabel(u8("助记码(&H)："), txtHelperCode, this), 0, 2);
    grid->addWidget(txtHelperCode, 0, 3);
    grid->addWidget(buddyLabel(u8("科目名称(&N)："), txtAcctName, this), 1, 0);
    grid->addWidget(txtAcctName, 1, 1, 1, 3);
    grid->addWidget(buddyLabel(u8("科目类别(&G)："), lstGroup, this), 2, 0);
    grid->addWidget(lstGroup, 2, 1);
    auto* dc = new QHBoxLayout;
    dc->addWidget(new QLabel(u8("余额方向："), this));
    dc->addWidget(optDebit);
    dc->addWidget(optCredit);
    dc->addStretch();
    grid->addLayout(dc, 2, 2, 1, 2);
    grid->addWidget(buddyLabel(u8("外币核算(&Y)："), lstCy, this), 3, 0);
    grid->addWidget(lstCy, 3, 1);
    grid->addWidget(chkRateAdj, 3, 2, 1, 2);
    grid->addWidget(buddyLabel(u8("核算项目(&L)："), lstCls, this), 4, 0);
    grid->addWidget(lstCls, 4, 1);

    m_multiBox = new QGroupBox(u8("多核算项目"), this);
    // The check boxes and lstUserCls were created as children of the dialog; adding them to this
    // layout makes them children of the group box, so enabling or disabling the box does the same
    // to them.
    auto* multi = new QHBoxLayout(m_multiBox);
    multi->addWidget(chkCustomer);
    multi->addWidget(chkDepartment);
    multi->addWidget(chkEmployee);
    multi->addWidget(buddyLabel(u8("自定义类别(&X)："), lstUserCls, m_multiBox));
    multi->addWidget(lstUserCls);
    grid->addWidget(m_multiBox, 5, 0, 1, 4);
    grid->addWidget(chkQtyAux, 6, 0, 1, 2);
    grid->addWidget(buddyLabel(u8("计量单位(&S)："), txtUnit, this), 6, 2);
    grid->addWidget(txtUnit, 6, 3);
    auto* marks = new QHBoxLayout;
    marks->addWidget(chkTrans);
    marks->addWidget(chkJrnl);
    marks->addWidget(chkBank);
    marks->addWidget(chkInventory);
    marks->addStretch();
    grid->addLayout(marks, 7, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Code, name, then the rest in the order they stand.
    const QList<QWidget*> order = {txtAcctID, txtAcctName, txtHelperCode, lstGroup, optDebit, optCredit, lstCy,
                                   chkRateAdj, lstCls, chkCustomer, chkDepartment, chkEmployee, lstUserCls, chkQtyAux,
                                   txtUnit, chkTrans, chkJrnl, chkBank, chkInventory, btnOK, btnCancel};
    // Each call places one widget after its predecessor, so the pairs must be set from front to
    // back.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // editingFinished comes when the box loses the focus or Enter is pressed, not at every key, so
    // a half-typed code does not trigger a proposal. Setting the text from code does not raise it
    // either.
    connect(txtAcctID, &QLineEdit::editingFinished, this, [this] { proposeFromParent(); });
    txtAcctID->installEventFilter(this);
    connect(lstCls, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    connect(lstCy, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    connect(chkQtyAux, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    // Runs after the signals are connected, so changes to the lists made while filling already
    // reach updateEnabled().
    setNew(QString());
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Starts from the proposal for an account without a parent, then puts the given start of the code
// in place. Clearing m_proposedFor makes proposeFromParent() treat a parent found in that start as
// new; it is called directly because setText() does not raise editingFinished. If the start has no
// parent, the first proposal stays.
void dlgEditAcct::setNew(const QString& codeStart) {
    m_oldCode.clear();
    setWindowTitle(u8("新增科目"));
    fill(ProposeChildAccount(m_db, QString()));
    txtAcctID->setText(codeStart);
    m_proposedFor.clear();
    proposeFromParent();
    txtAcctID->setFocus();
    txtAcctID->end(false);
    // Arms the event filter for one focus change; an empty start has nothing to keep from being
    // selected.
    m_caretAtEnd = !codeStart.isEmpty();
}

bool dlgEditAcct::eventFilter(QObject* watched, QEvent* event) {
    // The dialog gives its first box the focus as Tab would, which selects
    // the whole text; the start of a new code is to be completed instead.
    if (watched == txtAcctID && event->type() == QEvent::FocusIn && m_caretAtEnd) {
        // Cleared at once, so a later return to the box by Tab selects its text as usual.
        m_caretAtEnd = false;
        // The box handles the event itself first, since its own focus handling makes the selection
        // that is undone next. The call goes through QObject, whose event() is public and virtual.
        // Returning true then keeps the box from getting the event a second time.
        static_cast<QObject*>(txtAcctID)->event(event);
        txtAcctID->deselect();
        txtAcctID->end(false);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Returns false both when reading fails and when the account is gone, before any box is changed.
bool dlgEditAcct::setExisting(const QString& code) {
    auto r = ReadAccount(m_db, code);
    if (!r || !*r)
        return false;
    // Taken from the record rather than the argument, so ok() compares the edited code with the
    // text as it was read.
    m_oldCode = (*r)->code;
    setWindowTitle(u8("修改科目"));
    fill(**r);
    txtAcctName->setFocus();
    return true;
}

// Copies a record into the boxes. A group, class or currency that is not in its list selects the
// first entry, so a combo is not left without a choice.
void dlgEditAcct::fill(const AccountRecord& r) {
    txtAcctID->setText(r.code);
    txtAcctName->setText(r.name);
    txtHelperCode->setText(r.helperCode);
    const int g = lstGroup->findData(r.group);
    lstGroup->setCurrentIndex(g >= 0 ? g : 0);
    (r.dc == QLatin1String("C") ? optCredit : optDebit)->setChecked(true);
    // classId goes to a different list depending on multiClass: class 5 is chosen in lstUserCls
    // when the flag is set, with lstCls on its multi-class entry, and in lstCls itself when it is
    // not.
    if (r.multiClass) {
        lstCls->setCurrentIndex(m_multiIndex);
        const int u = lstUserCls->findData(r.classId);
        lstUserCls->setCurrentIndex(u >= 0 ? u : 0);
    } else {
        const int c = lstCls->findData(r.classId);
        lstCls->setCurrentIndex(c >= 0 ? c : 0);
        lstUserCls->setCurrentIndex(0);
    }
    // An account with a single class clears these boxes, so no ticks remain from a record shown
    // before.
    chkCustomer->setChecked(r.multiClass && r.customer);
    chkDepartment->setChecked(r.multiClass && r.department);
    chkEmployee->setChecked(r.multiClass && r.employee);
    const int cy = lstCy->findData(r.forCy);
    lstCy->setCurrentIndex(cy >= 0 ? cy : 0);
    chkRateAdj->setChecked(r.rateAdj);
    chkQtyAux->setChecked(r.qtyAux);
    txtUnit->setText(r.qtyUnit);
    chkTrans->setChecked(r.trans);
    chkJrnl->setChecked(r.journal);
    chkBank->setChecked(r.bank);
    chkInventory->setChecked(r.inventory);
    // Called directly because the lists and check boxes signal only a change; a record equal to
    // what was shown would otherwise leave the enabled states as they were.
    updateEnabled();
}

// A new account takes its parent from the code being typed, an existing one from its stored code.
// The proposal is for new accounts; the group rule at the end applies to both.
void dlgEditAcct::proposeFromParent() {
    const QString code = txtAcctID->text().trimmed();
    const QString parent = m_oldCode.isEmpty() ? db::ParentAccountCode(code) : db::ParentAccountCode(m_oldCode);
    // editingFinished can come many times for the same code. Remembering the parent last used
    // keeps the user's choices: a second code under the same parent changes nothing here, while
    // one under another parent brings a fresh proposal.
    if (m_oldCode.isEmpty() && parent.compare(m_proposedFor, Qt::CaseInsensitive) != 0) {
        // The boxes take the new parent's proposal; what was typed into the
        // code, name and helper code stays.
        m_proposedFor = parent;
        // fill() overwrites these boxes as well, so their text is saved first and put back
        // afterwards.
        const QString name = txtAcctName->text();
        const QString helper = txtHelperCode->text();
        fill(ProposeChildAccount(m_db, parent));
        txtAcctID->setText(code);
        txtAcctName->setText(name);
        txtHelperCode->setText(helper);
    }
    // A sub-account is of its parent's group.
    bool hasParent = false;
    if (!parent.isEmpty()) {
        auto p = ReadAccount(m_db, parent);
        // A failed read counts as no parent, which leaves the group open to choice.
        hasParent = p && *p;
        if (hasParent) {
            const int g = lstGroup->findData((*p)->group);
            if (g >= 0)
                lstGroup->setCurrentIndex(g);
        }
    }
    // Set on every call, so the list opens again once the code no longer has an existing parent.
    lstGroup->setEnabled(!hasParent);
}

// Brings the dependent boxes in line with the choices they depend on; it can be called at any
// time, as it works from the present state alone.
void dlgEditAcct::updateEnabled() {
    const bool multi = lstCls->currentIndex() == m_multiIndex;
    m_multiBox->setEnabled(multi);
    const bool foreign = !lstCy->currentData().toString().isEmpty();
    chkRateAdj->setEnabled(foreign);
    // A disabled box keeps its tick, and record() reads it regardless, so it is cleared here.
    if (!foreign)
        chkRateAdj->setChecked(false);
    // The unit text stays while the box is off, so ticking quantity accounting again brings it
    // back; record() leaves it out in the meantime.
    txtUnit->setEnabled(chkQtyAux->isChecked());
}

// The reverse of fill(): it reads the boxes without checking them, which is left to CheckAccount.
AccountRecord dlgEditAcct::record() const {
    AccountRecord r;
    r.code = txtAcctID->text().trimmed();
    r.name = txtAcctName->text().trimmed();
    r.helperCode = txtHelperCode->text().trimmed();
    r.group = lstGroup->currentData().toInt();
    r.dc = optCredit->isChecked() ? QStringLiteral("C") : QStringLiteral("D");
    const int cls = lstCls->currentData().toInt();
    // Here the class id comes from the user list and may be 0 for "(无)". Otherwise the three flags
    // keep the defaults of AccountRecord, whatever the disabled boxes still show.
    if (cls == kMultiClass) {
        r.multiClass = true;
        r.customer = chkCustomer->isChecked();
        r.department = chkDepartment->isChecked();
        r.employee = chkEmployee->isChecked();
        r.classId = lstUserCls->currentData().toInt();
    } else {
        r.classId = cls;
    }
    r.forCy = lstCy->currentData().toString();
    r.rateAdj = chkRateAdj->isChecked();
    r.qtyAux = chkQtyAux->isChecked();
    r.qtyUnit = r.qtyAux ? txtUnit->text().trimmed() : QString();
    r.trans = chkTrans->isChecked();
    r.journal = chkJrnl->isChecked();
    r.bank = chkBank->isChecked();
    r.inventory = chkInventory->isChecked();
    return r;
}

// Moves to the box a refusal points at. None, or a box that is disabled, such as the unit without
// quantity accounting, leaves the focus where it is. Text is selected so that typing replaces it.
void dlgEditAcct::focusField(AccountField field) {
    QWidget* w = nullptr;
    switch (field) {
    case AccountField::Code: w = txtAcctID; break;
    case AccountField::Name: w = txtAcctName; break;
    case AccountField::HelperCode: w = txtHelperCode; break;
    case AccountField::Group: w = lstGroup; break;
    case AccountField::Classes: w = lstCls; break;
    case AccountField::Currency: w = lstCy; break;
    case AccountField::RateAdj: w = chkRateAdj; break;
    case AccountField::Unit: w = txtUnit; break;
    case AccountField::None: break;
    }
    if (w && w->isEnabled()) {
        w->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->selectAll();
    }
}

// Any false return leaves the dialog open with the entries kept. An error from CheckAccount means
// the check could not be made; a refusal means the record breaks a rule, and its field takes the
// focus after the message.
bool dlgEditAcct::ok() {
    const AccountRecord r = record();
    const bool isNew = m_oldCode.isEmpty();
    auto refusal = CheckAccount(m_db, r, m_oldCode);
    if (!refusal) {
        common::ReportError(u8("保存科目时发生错误。"));
        return false;
    }
    if (*refusal) {
        common::ShowInfo((*refusal)->text);
        focusField((*refusal)->field);
        return false;
    }
    // The comparison is case-sensitive, so a change of case alone also brings the question. A new
    // account has no old code to compare with.
    if (!isNew && r.code != m_oldCode && !common::AskYesNo(CodeChangeQuestion(m_oldCode, r.code), 0))
        return false;
    const QString logId = isNew ? QStringLiteral("D003002") : QStringLiteral("D003003");
    if (!LoggedWrite(
            m_db, logId, [&] { return isNew ? AddAccount(m_db, r) : ModifyAccount(m_db, m_oldCode, r); },
            u8("保存科目时发生错误。")))
        return false;
    // Set only after the write has succeeded, so a cancelled dialog does not report the code that
    // was typed.
    m_saved = r.code;
    accept();
    return true;
}

// An empty code asks for a new account beginning with codeStart; for an existing account codeStart
// is not used. The result of exec() is not needed, because the saved code is assigned in ok()
// alone.
QString EditAccount(QWidget* parent, Db& db, const QString& code, const QString& codeStart) {
    dlgEditAcct dialog(db, parent);
    if (code.isEmpty())
        dialog.setNew(codeStart);
    else if (!dialog.setExisting(code)) {
        common::ShowInfo(u8("科目") + code + u8("已不存在，可能已被其他用户删除。"));
        return {};
    }
    dialog.exec();
    return dialog.savedCode();
}

}  // namespace qb::basedata
