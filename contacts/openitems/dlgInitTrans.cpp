/*
 * Enters or changes one opening record of a contact account. The constructor builds the boxes and
 * works out the rate; the first showing fits them to the account and, unless the mode is "Add",
 * loads the selected record. Editing a debit or credit recomputes the dependent amounts at once.
 * OK builds a new record from the boxes, checks it, asks about doubtful points and saves it, after
 * which a change closes the dialog and an addition clears it for the next entry. An empty item or
 * business number is "*" in the record and blank on screen.
 */
#include "contacts/openitems/dlgInitTrans.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/gloptions.h"
#include "db/lookups.h"
#include "platform/text/vb_format.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString blankForStar(const QString& code) {
    return code.trimmed() == QLatin1String("*") ? QString() : code.trimmed();
}

}  // namespace

dlgInitTrans::dlgInitTrans(Db& db, const InitTransContext& context, const QString& mode, QWidget* parent)
    : QDialog(parent), m_db(db), m_ctx(context), m_mode(mode) {
    setObjectName(QStringLiteral("dlgInitTrans"));
    setWindowTitle(u("初始往来业务资料"));
    auto* form = new QGridLayout;
    int row = 0;
    // An optional minus, digits with commas and up to four decimals. It also accepts an empty text
    // and a lone "-", so `amount()` has to cope with both.
    auto* amountValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]*\\.?[0-9]{0,4}")), this);
    auto line = [&](QLineEdit*& box, const char* name, const char* caption, QLabel** label = nullptr,
                    const char* labelName = nullptr, bool amountBox = false) {
        auto* l = new QLabel(u(caption), this);
        if (labelName)
            l->setObjectName(QString::fromLatin1(labelName));
        if (label)
            *label = l;
        box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        if (amountBox) {
            box->setValidator(amountValidator);
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        l->setBuddy(box);
        form->addWidget(l, row, 0);
        form->addWidget(box, row, 1);
        ++row;
    };
    auto item = [&](QLineEdit*& box, QPushButton*& button, QLabel*& label, const char* name, const char* buttonName,
                    const char* labelName, const char* caption) {
        line(box, name, caption, &label, labelName);
        button = new QPushButton(QStringLiteral("…"), this);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setAutoDefault(false);
        button->setFixedWidth(28);
        // `line` has already moved on to the next row, so the button of this one goes to `row -
        // 1`.
        form->addWidget(button, row - 1, 2);
    };
    line(txtTransID, "txtTransID", "业务编号：");
    auto* dateLabel = new QLabel(u("发生日期："), this);
    txtDate = new QDateEdit(this);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    txtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    txtDate->setCalendarPopup(true);
    form->addWidget(dateLabel, row, 0);
    form->addWidget(txtDate, row++, 1);
    auto* orderLabel = new QLabel(u("顺序号："), this);
    txtOrder = new QSpinBox(this);
    txtOrder->setObjectName(QStringLiteral("txtOrder"));
    txtOrder->setRange(0, 32767);
    form->addWidget(orderLabel, row, 0);
    form->addWidget(txtOrder, row++, 1);
    line(txtExp, "txtExp", "摘要：");
    line(txtDebit, "txtDebit", "借方：", nullptr, nullptr, true);
    line(txtCredit, "txtCredit", "贷方：", nullptr, nullptr, true);
    line(txtBal, "txtBal", "余额：", nullptr, nullptr, true);
    line(txtDebitBase, "txtDebitBase", "本位币借方：", &lblDebitBase, "lblDebitBase", true);
    line(txtCreditBase, "txtCreditBase", "本位币贷方：", &lblCreditBase, "lblCreditBase", true);
    line(txtBalBase, "txtBalBase", "本位币余额：", &lblBalBase, "lblBalBase", true);
    // Two boxes share this caption. txtBalBase is base debit minus base credit and shows for a
    // foreign currency; txtBaseBal is the balance times the rate and shows when the option
    // SMT_CanInputTransBal is on.
    line(txtBaseBal, "txtBaseBal", "本位币余额：", &Label11, "Label11", true);
    line(txtQty, "txtQty", "数量：", &lblqty, "lblqty", true);
    item(txtCustID, btnLookupCust, LblCust, "txtCustID", "btnLookupCust", "LblCust", "往来单位代码：");
    item(txtDeptID, btnLookupDept, LblDept, "txtDeptID", "btnLookupDept", "LblDept", "部门代码：");
    item(txtEmplID, btnLookupEmpl, LblEmpl, "txtEmplID", "btnLookupEmpl", "LblEmpl", "职员代码：");
    item(txtObjID, btnLookupObj, LblObj, "txtObjID", "btnLookupObj", "LblObj", "自定义核算项目代码：");

    auto* notes = new QLabel(u("注意：1.顺序号表示同一业务在同一天多次发生的顺序。\n2.借方、贷方和余额中要求输入原币金额。\n"
                               "3.同一业务的余额只有第一笔有效，以后输入的余额将忽略。\n4.借方余额用正数表示，贷方余额用负数表示。\n"
                               "5.同一业务的余额第一笔必须录入金额。"),
                             this);
    btnOK = new QPushButton(u("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(u("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(notes);
    layout->addLayout(buttons);

    // Start disabled or hidden; the first showing decides.
    for (QWidget* w : std::initializer_list<QWidget*>{LblCust, txtCustID, btnLookupCust, LblDept, txtDeptID, btnLookupDept,
                                                      LblEmpl, txtEmplID, btnLookupEmpl, LblObj, txtObjID, btnLookupObj})
        w->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{lblqty, txtQty, lblDebitBase, txtDebitBase, lblCreditBase,
                                                      txtCreditBase, lblBalBase, txtBalBase})
        w->setVisible(false);

    // Load: the proposed date is the last day before the set starts.
    const int startYear = int(db::GetPrefOfDatabase(m_db, 3).toInt());
    const int startPeriod = int(db::GetPrefOfDatabase(m_db, 4).toInt());
    QDate proposed = db::PeriodDate(m_db, startYear, startPeriod, 1).addDays(-1);
    // Subtracting a day from an invalid date leaves it invalid, so this one test also covers a
    // start date that could not be found.
    if (!proposed.isValid())
        proposed = QDate::currentDate();
    txtDate->setDate(proposed);
    const bool baseBal = db::GetOption(QStringLiteral("SMT_CanInputTransBal")).toBool();
    Label11->setVisible(baseBal);
    txtBaseBal->setVisible(baseBal);
    txtBal->setEnabled(false);
    // The serial proposal counts within a business number; a selected record without one counts
    // under "*".
    m_serialTransId = blankForStar(m_ctx.selected.transId).isEmpty() ? QStringLiteral("*") : m_ctx.selected.transId.trimmed();
    m_serialDate = proposed;
    // `m_rate` is the factor from the record's currency to the base currency. With FOper "/" the
    // stored rate is a divisor: 8 becomes 1 / 8 = 0.125, and 0 becomes 0 instead of dividing by
    // zero. Six decimals are kept, so 7 gives 0.142857.
    if (auto q = m_db.prepare("SELECT FOper, FBegRate FROM GLCy WHERE FCyID = ?")) {
        q->bindAll({m_ctx.cy});
        if (auto has = q->next(); has && *has) {
            const double r = q->getDouble(1);
            m_rate = q->getText(0).trimmed() == QLatin1String("/") ? (r != 0 ? 1.0 / r : 0.0) : r;
            m_rate = std::round(m_rate * 1e6) / 1e6;
        }
    }

    // These handlers hang on textEdited, which setText does not send, so they can fill one
    // another's boxes without setting off a chain of calls.
    connect(txtDebit, &QLineEdit::textEdited, this, &dlgInitTrans::debitEdited);
    connect(txtCredit, &QLineEdit::textEdited, this, &dlgInitTrans::creditEdited);
    // A nonzero base amount on one side clears the other; a zero leaves it, so emptying a box does
    // not wipe the amount opposite.
    connect(txtDebitBase, &QLineEdit::textEdited, this, [this] {
        if (amount(txtDebitBase) != Money())
            setAmount(txtCreditBase, Money());
        baseEdited();
    });
    connect(txtCreditBase, &QLineEdit::textEdited, this, [this] {
        if (amount(txtCreditBase) != Money())
            setAmount(txtDebitBase, Money());
        baseEdited();
    });
    connect(txtTransID, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.trimmed())
            txtTransID->setText(t.trimmed());
    });
    // Connected after the constructor's own setDate, which is why `m_serialDate` was set by hand
    // above. When a record is loaded for a change its date also arrives here, but its serial
    // number is left alone.
    connect(txtDate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        m_serialDate = d;
        if (m_mode == QLatin1String("Add"))
            set_txtOrder();
    });
    connect(btnLookupCust, &QPushButton::clicked, this, [this] { lookup(txtCustID, 1); });
    connect(btnLookupDept, &QPushButton::clicked, this, [this] { lookup(txtDeptID, 2); });
    connect(btnLookupEmpl, &QPushButton::clicked, this, [this] { lookup(txtEmplID, 3); });
    // Classes 1, 2 and 3 have boxes of their own; this box uses the class given in the context.
    connect(btnLookupObj, &QPushButton::clicked, this, [this] { lookup(txtObjID, m_ctx.cls); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, common::FormFlags::Dialog | common::FormFlags::DateOrder);
}

QString dlgInitTrans::code(QLineEdit* box) const {
    const QString t = box->text().trimmed();
    return t.isEmpty() ? QStringLiteral("*") : t;
}

// Commas are removed before parsing, since `setAmount` writes them as thousands separators. Text
// that does not parse counts as zero rather than as an error.
Money dlgInitTrans::amount(QLineEdit* box) const {
    QString t = box->text().trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty() || t == QLatin1String("-"))
        return Money();
    return Money::parse(t).value_or(Money());
}

void dlgInitTrans::setAmount(QLineEdit* box, Money value) {
    box->setText(value == Money() ? QStringLiteral("0.00") : VbFormat(value, QStringLiteral("Standard")));
}

void dlgInitTrans::baseEdited() {
    setAmount(txtBalBase, amount(txtDebitBase) - amount(txtCreditBase));
}

// Spreads a typed debit over the dependent boxes. At rate 0.125 a debit of 1.00 sets the balance
// to 1.00 and the base debit to 0.125, rounded to 0.13; a nonzero debit then empties both credits.
// `baseEdited` must come after that, because it subtracts the base boxes as they stand.
void dlgInitTrans::debitEdited() {
    const Money d = amount(txtDebit);
    setAmount(txtBal, d);
    setAmount(txtDebitBase, d.scaled(m_rate, Rounding::HalfAwayFromZero, 2));
    if (d != Money()) {
        setAmount(txtCredit, Money());
        setAmount(txtCreditBase, Money());
    }
    baseEdited();
    setAmount(txtBaseBal, amount(txtBal).scaled(m_rate, Rounding::HalfAwayFromZero, 2));
}

// Mirror of `debitEdited` with a negative balance. Rounding halves away from zero keeps both sides
// alike: at rate 0.125 a credit of 1.00 gives a base credit of 0.13 and a base balance of -0.13.
void dlgInitTrans::creditEdited() {
    const Money c = amount(txtCredit);
    setAmount(txtBal, Money() - c);
    setAmount(txtCreditBase, c.scaled(m_rate, Rounding::HalfAwayFromZero, 2));
    if (c != Money()) {
        setAmount(txtDebit, Money());
        setAmount(txtDebitBase, Money());
    }
    baseEdited();
    setAmount(txtBaseBal, amount(txtBal).scaled(m_rate, Rounding::HalfAwayFromZero, 2));
}

// Qt sends a show event at each showing; the flag lets the setup run just once, so hiding and
// showing again does not overwrite what was typed.
void dlgInitTrans::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_first) {
        m_first = false;
        firstActivation();
    }
}

void dlgInitTrans::firstActivation() {
    // When the account row is not found these defaults stand and turn the item boxes and the
    // quantity off.
    bool cust = false, dept = false, empl = false, qty = false;
    int ownCls = 0;
    if (auto q = m_db.prepare("SELECT FCustomer, FDepartment, FEmployee, FClsID, FQtyAux FROM GLAcct WHERE FAcctID = ?")) {
        q->bindAll({m_ctx.acct});
        if (auto has = q->next(); has && *has) {
            cust = q->getBool(0);
            dept = q->getBool(1);
            empl = q->getBool(2);
            ownCls = q->isNull(3) ? 0 : int(q->getInt(3));
            qty = q->getBool(4);
        }
    }
    auto enable = [](std::initializer_list<QWidget*> ws, bool on) {
        for (QWidget* w : ws)
            w->setEnabled(on);
    };
    enable({LblCust, txtCustID, btnLookupCust}, cust);
    enable({LblDept, txtDeptID, btnLookupDept}, dept);
    enable({LblEmpl, txtEmplID, btnLookupEmpl}, empl);
    enable({LblObj, txtObjID, btnLookupObj}, ownCls > 3);
    lblqty->setVisible(qty);
    txtQty->setVisible(qty);
    const QString base = db::GetPrefOfDatabase(m_db, 19).toText().trimmed();
    const bool foreign = m_ctx.cy.trimmed().compare(base, Qt::CaseInsensitive) != 0;
    // `ok()` depends on this flag: for the base currency it works out the hidden base amounts
    // itself.
    m_foreign = foreign;
    for (QWidget* w : std::initializer_list<QWidget*>{lblDebitBase, txtDebitBase, lblCreditBase, txtCreditBase,
                                                      lblBalBase, txtBalBase})
        w->setVisible(foreign);
    QString cyName;
    if (auto n = m_db.scalar("SELECT FCyName FROM GLCy WHERE FCyID = ?", {m_ctx.cy}); n && !n->isEmpty())
        cyName = n->toText().trimmed();
    setWindowTitle(u("初始往来业务资料") + u("：") + db::AccountFullName(m_db, m_ctx.acct, 0, QString(), false, false) +
                   u(" - ") + (cyName.isEmpty() ? m_ctx.cy : cyName));
    if (m_mode == QLatin1String("Add")) {
        btnOK->setText(u("增加"));
        btnOK->setDefault(false);
        btnCancel->setText(u("关闭"));
        set_txtOrder();
        txtTransID->setFocus();
        return;
    }
    auto found = FindInitTrans(m_db, m_ctx.selected);
    if (!found || !*found) {
        reject();  // the record went meanwhile
        return;
    }
    const InitTransRecord& r = **found;
    txtTransID->setText(blankForStar(r.transId));
    txtDate->setDate(r.date);
    txtOrder->setValue(r.serial);
    txtExp->setText(r.exp);
    setAmount(txtDebit, r.debit);
    setAmount(txtCredit, r.credit);
    setAmount(txtBal, r.bal);
    setAmount(txtDebitBase, r.debitBase);
    setAmount(txtCreditBase, r.creditBase);
    setAmount(txtBalBase, r.balBase);
    setAmount(txtBaseBal, r.baseCyBal);
    txtQty->setText(qty ? QString::number(r.qty) : QString());
    txtCustID->setText(blankForStar(r.cust));
    txtDeptID->setText(blankForStar(r.dept));
    txtEmplID->setText(blankForStar(r.empl));
    // For a class from 4 up the record overrides the enabling above: the box for its own item
    // class is usable only if the record names an item.
    if (m_ctx.cls >= 4) {
        txtObjID->setText(blankForStar(r.obj));
        enable({LblObj, txtObjID, btnLookupObj}, !txtObjID->text().isEmpty());
    }
    txtTransID->setFocus();
}

// Proposes the next serial number for the account, currency, business number, date and items. The
// items are those `ok()` last stored in the members, not what the item boxes show now; the
// business number is the one last confirmed with Enter, or the selected record's at the start.
void dlgInitTrans::set_txtOrder() {
    InitTransRecord k;
    k.acct = m_ctx.acct;
    k.cls = m_ctx.cls;
    k.cy = m_ctx.cy;
    k.transId = m_serialTransId;
    k.date = m_serialDate;
    k.cust = m_cust;
    k.dept = m_dept;
    k.empl = m_empl;
    k.obj = InitTransItemCode(m_ctx.cls, m_cust, m_dept, m_empl, m_obj);
    txtOrder->setValue(NextInitTransSerial(m_db, k));
}

// `c` goes in with the current text and comes back with the choice; the box is written only when
// the picker returns true.
void dlgInitTrans::lookup(QLineEdit* box, int cls) {
    if (!box->isEnabled())
        return;
    box->setFocus();
    QString c = box->text().trimmed();
    bool detail = true;
    if (db::PickItemOfClass(m_db, cls, c, detail))
        box->setText(c);
}

bool dlgInitTrans::refuse(const QString& text, QWidget* focus) {
    common::ShowInfo(text);
    if (focus) {
        focus->setFocus();
        if (auto* l = qobject_cast<QLineEdit*>(focus))
            l->selectAll();
    }
    return false;
}

// Returns true only after a save. Refusals over items, date and amounts come before the yes/no
// questions, so the user is not asked about a record that fails on those.
bool dlgInitTrans::ok() {
    // Stored before the checks, so even a refused OK changes the items that `set_txtOrder` counts
    // with.
    m_cust = code(txtCustID);
    m_dept = code(txtDeptID);
    m_empl = code(txtEmplID);
    m_obj = code(txtObjID);
    InitTransRecord rec;
    rec.acct = m_ctx.acct;
    rec.cls = m_ctx.cls;
    rec.cy = m_ctx.cy;
    rec.cust = m_cust;
    rec.dept = m_dept;
    rec.empl = m_empl;
    rec.obj = InitTransItemCode(m_ctx.cls, m_cust, m_dept, m_empl, m_obj);
    rec.transId = txtTransID->text().trimmed();
    rec.serial = txtOrder->value();

    struct ItemBox {
        QLineEdit* box;
        int cls;
        QString message;
    };
    const ItemBox boxes[] = {{txtCustID, 1, u("往来单位代码不存在或已被删除或不是明细代码。")},
                             {txtDeptID, 2, u("部门代码不存在或已被删除或不是明细代码。")},
                             {txtEmplID, 3, u("职员代码不存在或已被删除或不是明细代码。")},
                             {txtObjID, m_ctx.cls, LblObj->text() + u("不存在或已被删除或不是明细代码。")}};
    for (const ItemBox& b : boxes) {
        // A disabled box is not checked, so an item class the account does not keep cannot block
        // the save.
        if (b.box->isEnabled() && !db::GetItemStatus(m_db, b.cls, code(b.box), false, false, true))
            return refuse(b.message, b.box);
    }
    // "*" marks a record without a number and may only be set further down, after the user agrees
    // to leave the number empty.
    if (rec.transId == QLatin1String("*") || rec.transId == QLatin1String("**"))
        return refuse(u("业务编号不能为“*”或“**”。"), txtTransID);
    rec.date = txtDate->date();
    // The record must lie before the period held in preference 6; a date in that very period is
    // refused too.
    if (db::PeriodOfDate(m_db, rec.date) >= int(db::GetPrefOfDatabase(m_db, 6).toInt()))
        return refuse(u("您只能录入本期以前的数据。"), txtDate);
    rec.debit = amount(txtDebit);
    rec.credit = amount(txtCredit);
    rec.bal = amount(txtBal);
    rec.debitBase = amount(txtDebitBase);
    rec.creditBase = amount(txtCreditBase);
    rec.balBase = amount(txtBalBase);
    rec.baseCyBal = amount(txtBaseBal);
    if (!m_foreign) {
        // The base currency: the hidden base boxes carry the amounts at the rate.
        rec.debitBase = rec.debit.scaled(m_rate, Rounding::HalfAwayFromZero, 2);
        rec.creditBase = rec.credit.scaled(m_rate, Rounding::HalfAwayFromZero, 2);
        rec.balBase = rec.debitBase - rec.creditBase;
    }
    const Money zero;
    // Exactly one side may be nonzero, in the record's currency and in the base currency. Rounding
    // can trip the base test: a debit of 0.01 at rate 0.125 is 0.00125, which becomes 0.00 and is
    // refused.
    if (rec.debit == zero && rec.credit == zero)
        return refuse(u("借方与贷方不能同时为零。"), txtDebit);
    if (rec.debit != zero && rec.credit != zero)
        return refuse(u("借方与贷方必须有一方为零 。"), txtDebit);
    if (rec.debitBase == zero && rec.creditBase == zero)
        return refuse(u("本位币借方与贷方不能同时为零。"), txtDebitBase);
    if (rec.debitBase != zero && rec.creditBase != zero)
        return refuse(u("本位币借方与贷方必须有一方为零 。"), txtDebitBase);
    // The stored balance is the debit, or minus the credit.
    rec.bal = rec.debit - rec.credit;
    if (rec.transId.isEmpty()) {
        if (!common::AskYesNo(u("业务编号为空，是否继续？"), 0)) {
            txtTransID->setFocus();
            return false;
        }
        rec.transId = QStringLiteral("*");
    }
    if (txtExp->text().isEmpty() && !common::AskYesNo(u("摘要为空，是否继续？"), 0)) {
        txtExp->setFocus();
        return false;
    }
    rec.exp = txtExp->text();
    // isVisibleTo asks whether the box itself was hidden, so the quantity is taken for accounts
    // with FQtyAux only. Unreadable text counts as 0.
    if (txtQty->isVisibleTo(this)) {
        bool okQty = false;
        const double q = txtQty->text().remove(QLatin1Char(',')).toDouble(&okQty);
        rec.qty = okQty ? q : 0;
    }
    if (rec.qty != 0) {
        // The price comes from whichever side is nonzero: a debit of 100.00 over a quantity of 3
        // gives 33.333333. The test above keeps a zero quantity out of the division.
        const Money base = rec.debit != zero ? rec.debit : rec.credit;
        rec.price = Money::fromDouble(std::round(base.toDouble() / rec.qty * 1e6) / 1e6).value_or(Money());
    }
    const bool change = m_mode != QLatin1String("Add");
    const InitTransRecord* replaced = change ? &m_ctx.selected : nullptr;
    const QString duplicate = common::WrapText(u("记录重复，请改变业务编号、日期或顺序号。"), 34);
    // A record other than the one being changed holds the key.
    if (auto existing = FindInitTrans(m_db, rec); existing && *existing && !(change && SameInitTransKey(**existing, m_ctx.selected)))
        return refuse(duplicate, txtTransID);
    // The questions about the number are asked for a new record or a changed number; a change of
    // letter case alone does not count.
    const bool newNumber = !change || rec.transId.compare(m_ctx.selected.transId.trimmed(), Qt::CaseInsensitive) != 0;
    if (newNumber) {
        auto questions = TransIdQuestions(m_db, rec);
        if (!questions) {
            common::ReportError(u("保存初始往来业务资料时发生错误。"));
            return false;
        }
        for (const TransIdQuestion& q : *questions) {
            if (q.kind == TransIdQuestion::OthersYesNoCancel) {
                const int a = common::ShowMessageBox(q.text, common::MsgStyle::YesNoCancel | common::MsgStyle::Question,
                                                     u("系统提示"));
                // Yes accepts the number and skips the remaining questions, No goes on to the next
                // one, and Cancel returns to the number box with nothing saved.
                if (a == common::MsgResult::Yes)
                    break;
                if (a == common::MsgResult::Cancel) {
                    txtTransID->setFocus();
                    return false;
                }
                continue;
            }
            if (!common::AskYesNo(q.text, 0)) {
                if (!q.refusal.isEmpty())
                    common::ShowInfo(q.refusal);
                txtTransID->setFocus();
                return false;
            }
        }
    }
    switch (SaveInitTrans(m_db, rec, replaced)) {
    case InitTransSaveOutcome::Duplicate:
        return refuse(duplicate, txtTransID);
    case InitTransSaveOutcome::NotFound:
        reject();
        return false;
    case InitTransSaveOutcome::Failed:
        common::ReportError(u("保存初始往来业务资料时发生错误。"));
        return false;
    case InitTransSaveOutcome::Saved:
        break;
    }
    // Only a change closes with accept(), so after additions the result code does not show whether
    // records were stored; this count does.
    ++m_saved;
    if (change) {
        m_tag = QStringLiteral("OK");
        accept();
        return true;
    }
    // Next record of the same date and items.
    txtOrder->setValue(1);
    txtExp->clear();
    txtTransID->clear();
    // Date and item boxes are left as they are. setText does not trigger the edit handlers, so the
    // derived amounts have to be reset here along with the typed ones.
    for (QLineEdit* b : {txtDebit, txtCredit, txtBal, txtDebitBase, txtCreditBase, txtBalBase, txtBaseBal})
        setAmount(b, Money());
    txtQty->setText(QStringLiteral("0"));
    txtTransID->setFocus();
    return true;
}

// Enter without modifiers moves from box to box like Tab and presses a button only when that
// button has the focus. It is not passed to QDialog, which would click the default button instead.
void dlgInitTrans::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        QWidget* f = focusWidget();
        if (auto* b = qobject_cast<QPushButton*>(f)) {
            b->click();
            return;
        }
        if (f == txtTransID) {
            // Enter in the business number starts the serial count of that business.
            m_serialTransId = txtTransID->text().trimmed().isEmpty() ? QStringLiteral("*") : txtTransID->text().trimmed();
            if (m_mode == QLatin1String("Add"))
                set_txtOrder();
        }
        focusNextChild();
        return;
    }
    // `lookup` itself ignores a disabled box; in any other field F7 is swallowed without effect.
    if (e->key() == Qt::Key_F7) {
        QWidget* f = focusWidget();
        if (f == txtCustID)
            lookup(txtCustID, 1);
        else if (f == txtDeptID)
            lookup(txtDeptID, 2);
        else if (f == txtEmplID)
            lookup(txtEmplID, 3);
        else if (f == txtObjID)
            lookup(txtObjID, m_ctx.cls);
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace qb::contacts
