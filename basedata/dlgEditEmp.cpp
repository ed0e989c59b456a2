/*
 * Extends the common item editor with the employee fields of class 3. Choice lists carry the
 * stored code as item data and show a readable text, so loading selects by data and saving reads
 * the data back. The constructor fills the department and code lists before finish(), and the
 * "..." buttons open a code list editor and then reload the lists without losing the current
 * choice. fillOwn() and readOwn() move the values between record and boxes, and unreadableBox()
 * reports a date that cannot be accepted.
 */
#include "basedata/dlgEditEmp.h"

#include "basedata/code_list_dialogs.h"
#include "basedata/code_lists.h"
#include "basedata/maintenance_common.h"
#include "common/app_session.h"
#include "common/widget_helpers.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qb::basedata {

namespace {

// The date format comes from the current session at the moment the box is created. An empty date
// is allowed, so for instance a leave date can stay blank.
DateBox* dateBox(QWidget* parent, const char* name) {
    auto* d = new DateBox(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    d->setMayBeEmpty(true);
    return d;
}

// Data that is not in the list selects entry 0, which is the "none" entry in the department and
// code lists. Callers that must keep an unknown value have to check for this afterwards, as
// fillOwn() does for the department.
void selectData(QComboBox* box, const QVariant& data) {
    const int i = box->findData(data);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

// Rebuilds a list with the "none" entry first and restores the previous choice by its data, as
// positions may have shifted. Employee groups use numbers as data, with 0 for none; the other
// lists use the code as text, with an empty string for none. If the codes cannot be read, only the
// "none" entry is left.
void fillCodeList(QComboBox* box, Db& db, CodeList list, const QString& none, bool byNumber) {
    const QVariant kept = box->currentData();
    box->clear();
    if (byNumber)
        box->addItem(none, 0);
    else
        box->addItem(none, QString());
    if (auto rows = ReadCodeList(db, list))
        for (const CodeListRow& row : *rows) {
            // Code 0 already has its entry at index 0, so the stored name replaces that entry's
            // text instead of adding a second one with the same data.
            if (byNumber && row.code == 0) {
                box->setItemText(0, row.name);  // the set names "not in payroll" itself
                continue;
            }
            box->addItem(QString::number(row.code) + QLatin1Char(' ') + row.name,
                         byNumber ? QVariant(row.code) : QVariant(QString::number(row.code)));
        }
    // On the first fill the box was empty and has no valid data, so nothing is restored and the
    // first entry stays current.
    if (kept.isValid())
        selectData(box, kept);
}

}  // namespace

dlgEditEmp::dlgEditEmp(Db& db, QWidget* parent) : ItemEditorBase(db, 3, parent) {
    setObjectName(QStringLiteral("dlgEditEmp"));
    lstDept = new QComboBox(this);
    lstDept->setObjectName(QStringLiteral("lstDept"));
    lstEmpGroup = new QComboBox(this);
    lstEmpGroup->setObjectName(QStringLiteral("lstEmpGroup"));
    lstSex = new QComboBox(this);
    lstSex->setObjectName(QStringLiteral("lstSex"));
    lstSex->addItem(u8("男"), true);
    lstSex->addItem(u8("女"), false);
    txtBirthday = dateBox(this, "txtBirthday");
    lstDegree = new QComboBox(this);
    lstDegree->setObjectName(QStringLiteral("lstDegree"));
    txtAddress = common::LineBox(this, "txtAddress", 80);
    txtPhone = common::LineBox(this, "txtPhone", 30);
    txtID = common::LineBox(this, "txtID", 18);
    txtDuty = new QComboBox(this);
    txtDuty->setObjectName(QStringLiteral("txtDuty"));
    txtHireDate = dateBox(this, "txtHireDate");
    txtLeaveDate = dateBox(this, "txtLeaveDate");
    txtBankAccount = common::LineBox(this, "txtBankAccount", 60);
    auto listButton = [this](const char* name) {
        auto* b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setFixedWidth(28);
        return b;
    };
    btnEmpGroup = listButton("btnEmpGroup");
    btnDegree = listButton("btnDegree");
    btnDuty = listButton("btnDuty");

    // Puts a list and its button into one holder, so the pair takes a single grid cell; the
    // stretch of 1 gives the spare width to the list.
    auto withButton = [this](QWidget* box, QPushButton* button) {
        auto* holder = new QWidget(this);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(box, 1);
        h->addWidget(button);
        return holder;
    };
    // The buddy and the shown widget differ for lists with a button: the label's shortcut has to
    // focus the list itself, while the grid receives the holder around it.
    struct Row {
        const char* caption;
        QWidget* buddy;
        QWidget* shown;
    };
    const Row rows[] = {
        {"部门(&B)：", lstDept, lstDept},
        {"职员类别(&G)：", lstEmpGroup, withButton(lstEmpGroup, btnEmpGroup)},
        {"性别(&X)：", lstSex, lstSex},
        {"出生日期(&R)：", txtBirthday, txtBirthday},
        {"文化程度(&E)：", lstDegree, withButton(lstDegree, btnDegree)},
        {"职务(&U)：", txtDuty, withButton(txtDuty, btnDuty)},
        {"身份证号(&I)：", txtID, txtID},
        {"电话(&T)：", txtPhone, txtPhone},
        {"入职日期(&H)：", txtHireDate, txtHireDate},
        {"离职日期(&L)：", txtLeaveDate, txtLeaveDate},
        {"地址(&A)：", txtAddress, txtAddress},
        {"银行账号(&K)：", txtBankAccount, txtBankAccount},
    };
    int row = nextRow();
    int col = 0;
    for (const Row& r : rows) {
        auto* l = new QLabel(u8(r.caption), this);
        l->setBuddy(r.buddy);
        grid()->addWidget(l, row, col);
        grid()->addWidget(r.shown, row, col + 1);
        // Two label and field pairs fill the four columns of a line, so the twelve entries take
        // six lines.
        col += 2;
        if (col == 4) {
            col = 0;
            ++row;
        }
    }
    fillDepartments();
    refillCodeLists();
    // The list is read again after the editor returns, because codes may have been added, renamed
    // or removed there. All three lists are refilled, each keeping its own selection.
    connect(btnEmpGroup, &QPushButton::clicked, this, [this] {
        ShowEmployeeGroups(m_db, this);
        refillCodeLists();
    });
    connect(btnDegree, &QPushButton::clicked, this, [this] {
        ShowEmployeeDegrees(m_db, this);
        refillCodeLists();
    });
    connect(btnDuty, &QPushButton::clicked, this, [this] {
        ShowEmployeeDuties(m_db, this);
        refillCodeLists();
    });
    finish();
}

void dlgEditEmp::fillDepartments() {
    lstDept->clear();
    lstDept->addItem(u8("(无)"), QString());
    // Departments are the items of class 2, the same class readOwn() writes as deptClass. The
    // coalesce counts a missing deletion mark as not deleted. If the query cannot be prepared, the
    // list offers only the "none" entry.
    if (auto q = m_db.prepare(QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2 AND FObjID <> '*' "
                                             "AND coalesce(FDeleted, 0) = 0 ORDER BY FObjID")))
        (void)q->forEach([&] { lstDept->addItem(q->getText(0) + QLatin1Char(' ') + q->getText(1), q->getText(0)); });
}

void dlgEditEmp::refillCodeLists() {
    fillCodeList(lstEmpGroup, m_db, CodeList::EmpGroup, u8("(不参与工资核算)"), true);
    fillCodeList(lstDegree, m_db, CodeList::Degree, u8("(无)"), false);
    fillCodeList(txtDuty, m_db, CodeList::Duty, u8("(无)"), false);
}

void dlgEditEmp::fillOwn(const ItemRecord& r) {
    const EmployeeFields& e = r.employee;
    selectData(lstDept, e.dept.trimmed());
    // Empty data although the record names a department means selectData() fell back to entry 0.
    // For a department "0103" that is not listed, an entry "0103" is appended and selected, so
    // readOwn() returns "0103" and saving does not blank the field.
    if (!e.dept.trimmed().isEmpty() && lstDept->currentData().toString().isEmpty()) {
        // A department marked deleted since: it is kept as it was.
        lstDept->addItem(e.dept.trimmed(), e.dept.trimmed());
        lstDept->setCurrentIndex(lstDept->count() - 1);
    }
    selectData(lstEmpGroup, e.group);
    // Depends on the order in which the constructor added the two entries: index 0 carries true,
    // which readOwn() reads back as male.
    lstSex->setCurrentIndex(e.male ? 0 : 1);
    txtBirthday->setDate(e.birthday);
    selectData(lstDegree, e.degree);
    txtAddress->setText(e.address);
    txtPhone->setText(e.phone);
    txtID->setText(e.idNumber);
    selectData(txtDuty, e.duty);
    txtHireDate->setDate(e.hireDate);
    txtLeaveDate->setDate(e.leaveDate);
    txtBankAccount->setText(e.bankAccount);
}

// Takes the codes from the item data, not from the visible text, which also contains the name. The
// group is converted to a number and the other codes stay text, matching how the lists were
// filled.
void dlgEditEmp::readOwn(ItemRecord& r) const {
    EmployeeFields& e = r.employee;
    e.deptClass = 2;
    e.dept = lstDept->currentData().toString();
    e.group = lstEmpGroup->currentData().toInt();
    e.male = lstSex->currentData().toBool();
    e.birthday = txtBirthday->date();
    e.degree = lstDegree->currentData().toString();
    e.address = txtAddress->text();
    e.phone = txtPhone->text();
    e.idNumber = txtID->text();
    e.duty = txtDuty->currentData().toString();
    e.hireDate = txtHireDate->date();
    e.leaveDate = txtLeaveDate->date();
    e.bankAccount = txtBankAccount->text();
}

// Checks the dates in a fixed order and returns the first box that is not acceptable, with the
// message in `why`. When the dates pass, the result is nullptr and `why` is left as it was.
QWidget* dlgEditEmp::unreadableBox(QString& why) const {
    for (DateBox* d : {txtBirthday, txtHireDate, txtLeaveDate})
        if (!d->dateAcceptable()) {
            why = u8("日期不正确！");
            return d;
        }
    return nullptr;
}

// The department is the only field of this editor that is mapped to a box; for other fields the
// result is nullptr.
QWidget* dlgEditEmp::ownField(ItemField field) const {
    return field == ItemField::Dept ? lstDept : nullptr;
}

}  // namespace qb::basedata
