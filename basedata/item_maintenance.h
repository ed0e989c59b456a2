#pragma once
// The rules of the item editors: customers (class 1, with their GLCust
// row), departments (class 2), employees (class 3, with their GLEmp row) and
// the items of user classes (with their row in the class's own table).
//
// - A new item hangs below its class ("*": level 1, path class + "*" + code)
//   or below a parent item of the class (the parent's level + 1 and path +
//   code); the parent stops being a detail item.  A parent holding amounts
//   (vouchers, balances, opening data, open items) gets no sub-items.
// - An item in use is marked deleted (FDeleted and the per-period flags
//   "A" + the current period ... "A" + n); an unused one is removed with its
//   extension row; neither while it has live sub-items.  The last sub-item
//   removed makes its parent a detail item again.
// Every rule tests and writes in one write transaction.

#include "platform/result.h"
#include "platform/value.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

struct CustomerFields {
    QString address, phone, fax, contact, taxId, bank;
};

struct EmployeeFields {
    int deptClass = 2;
    QString dept;       // department code, "" none
    int group = 0;      // GLEmpGroup id, 0 not in payroll
    bool male = true;
    QDate birthday;     // null: not given
    QString degree;     // GLDegree code as text, "" none
    QString address, phone, idNumber;
    QString duty;       // GLDuty code as text, "" none
    QDate hireDate, leaveDate;
    QString bankAccount;
};

struct ItemRecord {
    int classId = 0;
    QString code;
    QString name;
    QString parent = QStringLiteral("*");  // "*": a top item of the class
    QString unit;                          // classes with quantities
    QString companyId;                     // customers: internal company code
    CustomerFields customer;
    EmployeeFields employee;
    // User classes: the values of the class's properties by column name.
    std::vector<std::pair<QString, Value>> properties;
};

// The stored item with its extension row; nullopt when it does not exist.
Result<std::optional<ItemRecord>> ReadItem(Db& db, int classId, const QString& code);

enum class ItemField { None, Code, Name, Parent, Unit, Company, Dept, Property };
struct ItemRefusal {
    ItemField field = ItemField::None;
    QString text;
};
// The tests of a new item (isNew) or of a change; nullopt when it may be
// stored.  A repeated name is no refusal (see NameRepeats).
Result<std::optional<ItemRefusal>> CheckItem(Db& db, const ItemRecord& record, bool isNew);

// Another item of the class already has the name (names may repeat: the
// window asks).
Result<bool> NameRepeats(Db& db, int classId, const QString& name, const QString& exceptCode);

Result<void> AddItem(Db& db, const ItemRecord& record);
// Stores name, unit, company and the extension row; code and parent stay.
Result<void> ModifyItem(Db& db, const ItemRecord& record);

// What deleting the item does: it is removed, marked deleted (in use: the
// use, as "凭证"), or refused (the text).
struct ItemDeletion {
    enum Kind { Remove, MarkDeleted } kind = Remove;
    QString use;
};
Result<ItemDeletion> PlanItemDeletion(Db& db, int classId, const QString& code);
// Deletes as planned, the plan made again inside the transaction.
Result<ItemDeletion> DeleteItem(Db& db, int classId, const QString& code);

// The internal company code is blank or names a company of the group's
// consolidation template (MMCompany).
bool IsValidCompanyId(Db& db, const Value& value);

// Whether the class's items carry quantities (GLCls.FQtyAux).
bool ClassHasQuantities(Db& db, int classId);
// The class's own property table, as the catalogue spells it ("" none).
QString ClassTableOf(Db& db, int classId);

// The payroll's pay values of an employee in a period, installed by the
// payroll module: whether there are any, and their deletion.  While none is
// installed, marking an employee deleted leaves pay values alone.
struct PayrollValueHooks {
    std::function<bool(Db& db, const QString& employee, int period)> hasValues;
    std::function<Result<void>(Db& db, const QString& employee, int period)> deleteValues;
};
void SetPayrollValueHooks(PayrollValueHooks hooks);

}  // namespace qb::basedata
