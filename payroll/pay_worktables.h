#pragma once
// The payroll work tables and the questions every payroll window asks.
//
// Payroll employees of period n: employees (GLObj class 3 with their GLEmp
// row) whose category FEmpGroup is not 0 and whose per-period flag "A"+n
// (disabled from that period on) is not set.
//
// The work tables are TEMP objects of the caller's connection: each
// workstation and window builds its own, and nothing changes the layout of
// the shared file while it is in use.
//   PADataDB (view): one row per employee and period of PAData, FClsID,
//     FEmpID, FPeriod, then a column per item that is no employee attribute,
//     named by its FItemID, holding FData (numeric items) or FDataText.
//   PATempEmployee (table): the payroll employees of a period who have pay
//     data in it, by code: FObjID, FObjName, the GLEmp attributes, then the
//     item columns of PADataDB.

#include "platform/result.h"
#include "platform/value.h"

#include <QDate>
#include <vector>
#include <QString>

namespace qb {
class Db;
}

namespace qb::payroll {

// GLPref's current year and period.
struct PayPeriod {
    int year = 0;
    int period = 0;
};
Result<PayPeriod> CurrentPayPeriod(Db& db);
// The first and last day of a period of the current year; a period after
// the year's last falls into the next year.
QDate PayPeriodStart(Db& db, int period);
QDate PayPeriodEnd(Db& db, int period);
// True when the current period is the last of the current year; false also
// when either cannot be read.
bool IsLastPeriodOfYear(Db& db);

// The condition (on GLObj "o" and GLEmp "e") of the payroll employees of a
// period.
QString PayrollEmployeeCondition(Db& db, int period);

Result<bool> HasPayrollValues(Db& db, int period, int classId, const QString& code);
bool DeletePayrollValues(Db& db, int period, int classId, const QString& code);

// Rebuilds the TEMP view PADataDB from the current items.
Result<void> BuildPayDataQuery(Db& db);

// Whom the work tables of a period list.
enum class PayListing {
    // The employees with pay data in the period.
    WithPayData,
    // What a printout of the period shows: every employee not disabled in
    // it who has pay data in it, and every payroll employee of the period
    // without (item columns empty) unless the period lies before the set's
    // start.  Nothing of the stored pay is written for it.
    Printout,
};

// Rebuilds the TEMP table PATempEmployee for the period: only payroll
// employees, or with allEmployees every employee with pay data, or the
// printout's list; employees who left before the period or are hired after
// it are dropped.  The number of rows.
Result<int> BuildPayrollEmployeeTable(Db& db, bool allEmployees, int period,
                                      PayListing listing = PayListing::WithPayData);

// Rebuilds the TEMP table PADataTemp of the caller's connection for a
// printout of the period: one row per employee of the printout's list
// (PayListing::Printout, those gone before the period or hired after it
// dropped), by code, with FPeriod, FEmpID, FEmpName, FDeptObjID, FDeptName,
// FEmpGroup, FEmpGroupName, FSex, FBirthday, FDegree, FAddress, FPhone, FID,
// FDuty, FHireDate, FLeaveDate, FBankAccount, then a column per item that is
// no employee attribute, named by its FItemID (FData, stored as money, for a
// numeric item, FDataText for a text item).  The number of rows.
Result<int> BuildPayDataTemp(Db& db, int period);

// A row source (for FROM ... AS alias) of every employee with pay data in
// the period, payroll or not: FObjID, FObjName, the GLEmp attributes, then
// the item columns named by FItemID.
QString PayEmployeeRowsSql(Db& db, int period);

// Placeholder rows and deletions in PAData before the entry window shows a
// period (the current or the next one; printouts write nothing): the values
// of employees no longer paid in the period go (with the ini key CalcAllPay
// 0 also those of the current period), employees hired after or gone before
// the period lose its values, and every paid employee gets a row on the
// first item that is no employee attribute.
Result<void> RefreshPayrollEmployeeData(Db& db, int period);

// The employee conditions of a report or input definition (GLEmpFilter)
// as a WHERE clause with bound values: " WHERE (TRUE  ... ) ".  Target 0
// names the fields of GLEmp ("GLEmp."), 1 of PATempEmployee, 2 of the
// cross-tab (FEmpID, FEmpName for code and name).  With deptLevels a
// department condition with "=" or "<>" takes in every department below.
struct FilterSql {
    QString where;
    std::vector<Value> params;
};
Result<FilterSql> BuildPayrollFilterSql(Db& db, int definitionId, int target, bool deptLevels = false);

// Whether PAData holds rows of the period.
Result<bool> HasPayData(Db& db, int period);
// Copies the fixed items (definition 0) of the period before `target` into
// `target` for employees in payroll who are not deleted and have not left
// before `target` starts, in one transaction.  The number of rows written; -1 when the period before has
// no pay data (nothing written).
Result<int> CopyFixedItems(Db& db, int target);

}  // namespace qb::payroll
