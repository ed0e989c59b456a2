#pragma once
// The actions of the upgrade steps, one function per step and table family.
// Each tests before it acts; the step table (upgrade_steps.cpp) puts them at
// their place in the sequence.

#include "db/upgrade/upgrade_run.h"
#include "db/upgrade/upgrade_ops.h"
#include "platform/sql/db.h"
#include "platform/value.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace qb::db::steps {

// The duty of employees without one: the list's first row in a file
// without duties, and the code the upgrade gives employees without a duty.
inline constexpr char kGeneralDutyName[] = "一般工作人员";

// Reads one column of the GLPref row by name; Empty when missing.
Value PrefColumn(Db& db, const QString& column);

// One statement as an action of the run.
inline bool Exec(UpgradeRun& run, const QString& sql, const Params& params = {}) {
    return run.act([&] { return run.db().exec(sql, params); });
}
// Adds a column when the table exists and lacks it, as an action; true when
// it was added (the caller then gives existing rows their first value).
inline bool AddCol(UpgradeRun& run, const QString& table, const QString& column,
                   const QString& type, const QString& defaultSql = QString()) {
    bool added = false;
    run.act([&]() -> Result<void> {
        auto r = AddColumnIfMissing(run.db(), table, column, type, defaultSql);
        if (!r)
            return r.error();
        added = *r;
        return {};
    });
    return added;
}
// A statement that gives the rows of a new column their first values.
struct Fill {
    QString sql;
    Params params = {};
};
// Adds a column when the table exists and lacks it, and runs the fills, all
// in one savepoint, as an action: a failed fill takes the column away again,
// so the next run finds it missing and does both.  True when added.
bool AddColFilled(UpgradeRun& run, const QString& table, const QString& column, const QString& type,
                  const std::vector<Fill>& fills, const QString& defaultSql = QString());
// Runs `body` as one action inside one savepoint: all of it or nothing.
bool Atomic(UpgradeRun& run, const std::function<Result<void>()>& body);

// The columns of a table that are not DOUBLE yet become DOUBLE in place, in
// one rebuild of the table (outside the batch: the rebuild switches foreign
// keys off), as an action.
void ToDoubleByRebuild(UpgradeRun& run, const QString& table, std::initializer_list<const char*> columns);

// Creates a table of the current layout when missing, as an action; true
// when it was created.
bool CreateIfMissing(UpgradeRun& run, const QString& table);

// Accounts, classes and items.
void DropUserClassRelations(UpgradeRun& run);      // 7
void AccountHelperCodeAndBank(UpgradeRun& run);    // 20 (FHelperCode), 21
void AccountIsCash(UpgradeRun& run);               // 23
void ClassPropertiesToItemTables(UpgradeRun& run); // 43
void ItemFullPaths(UpgradeRun& run);               // 45
void ItemPeriodFlags(UpgradeRun& run);             // 46

// Contacts, regions, employees, code lists.
void Regions(UpgradeRun& run);                     // 4
void CustomerFax(UpgradeRun& run);                 // 22
void EmployeeBankAccount(UpgradeRun& run);         // 24
void EmployeeIdWidth(UpgradeRun& run);             // 25
void DutyList(UpgradeRun& run);                    // 26
void EmployeeQuery(UpgradeRun& run);               // 30
void SettleCodeWidth(UpgradeRun& run);             // 50

// Vouchers, numbering, templates.
void VoucherInternalId(UpgradeRun& run);           // 13
void VoucherGroupTypes(UpgradeRun& run);           // 15
void VoucherMaxNumbers(UpgradeRun& run);           // 16
void TemplateColumns(UpgradeRun& run);             // 17
void TemplateTypes(UpgradeRun& run);               // 18
void VoucherQuantityToDouble(UpgradeRun& run);     // 20
void VoucherSettleNoAndClasses(UpgradeRun& run);   // 21
void VoucherQueries(UpgradeRun& run);              // 29
void VoucherCheckTables(UpgradeRun& run);          // 39
void VoucherTextWidth(UpgradeRun& run);            // 44
void VoucherDebitCredit(UpgradeRun& run);          // 48
void BlankVoucherGroups(UpgradeRun& run);          // 60

// Quantity balances, opening data, ledger work tables.
void QuantityColumnsToDouble(UpgradeRun& run);     // 20
void AccountWarningTable(UpgradeRun& run);         // 42
void RateHistoryToDouble(UpgradeRun& run);         // 47
void OpeningAmountsToDouble(UpgradeRun& run);      // 50
void SubLedgerTextWidth(UpgradeRun& run);          // 58

// Options, parameters, layouts, log, function list.
void BankPayFileStatus(UpgradeRun& run);           // 1
void OptionsTable(UpgradeRun& run);                // 3
void RegisterOptions(UpgradeRun& run);             // 5, 61
void PrefFirstGroup(UpgradeRun& run);              // 6
void PrefAutoNum(UpgradeRun& run);                 // 10
void PrefAndLedgerPage(UpgradeRun& run);           // 12
void PrefHelperAndBill(UpgradeRun& run);           // 21
void LedgerColumnHidden(UpgradeRun& run);          // 32
void PrefTaxRate(UpgradeRun& run);                 // 36
void LedgerPageMode(UpgradeRun& run);              // 37
void PrefCompanyWidths(UpgradeRun& run);           // 50
void GraphShowMode(UpgradeRun& run);               // 50
void FundReportFunctions(UpgradeRun& run);         // 51
void LogColumns(UpgradeRun& run);                  // 52

// Rights and users.
void SysUsersTable(UpgradeRun& run);               // 8
void CashierRightsWord(UpgradeRun& run);           // 11
void RightsBinaryUser(UpgradeRun& run);            // 35
void ReportRightsBinaryUser(UpgradeRun& run);      // 35

// Business numbers, item balances, voucher details.
void ShowTransQuantity(UpgradeRun& run);           // 20
void VoucherDetailQuantity(UpgradeRun& run);       // 34
void TransBalKey(UpgradeRun& run);                 // 35
void ItemOpeningToDouble(UpgradeRun& run);         // 50
void TransTextWidth(UpgradeRun& run);              // 57

}  // namespace qb::db::steps
