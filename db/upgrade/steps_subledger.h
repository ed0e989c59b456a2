#pragma once
// Upgrade steps of the sub-ledger tables: cashier, fixed assets, contracts,
// payroll and inventory, print forms and query schemes, and the column steps
// that add to them.  The sub-steps with a name of their own can be called
// directly on an open account set; the step actions put them at their place
// in the sequences (RegisterSubledgerUpgradeSteps).

#include "db/upgrade/upgrade_run.h"
#include "platform/sql/db.h"

#include <QString>
#include <functional>
#include <optional>

namespace qb::db {

// Creates the cashier tables that are missing, moves the previous
// generation's GL cashier rows into them, brings older TR tables to the
// current layout, creates the relations and the view Cheque, and drops the
// old tables.  False after a failure has been reported (ReportError); the
// changes of that run are then rolled back and the old tables kept.
bool UpgradeCashierTables(Db& db);
// (Re)creates the two per-user journal work tables as empty copies of the
// bank journal's columns plus FUID and FID, and lists them in _TempTable.
Result<void> CreateCashierWorkTables(Db& db);

// The impairment columns and tables of the fixed assets.  `step` receives
// the name of each sub-step as it goes; the first failure ends the step and
// is returned.
Result<void> CreateImpairmentTables(QString& step, Db& db);
// Drops the relations of the contra rows (FABalDevalue, FAVchDevalue) to
// GLObj that earlier upgrades made: they refused the contra row of an
// account without items (class 0, item "*").  A failure (the set is held
// elsewhere) is skipped and tried again at the next opening.
void DropImpairmentItemRelations(Db& db);
// Brings an older accessory table (lines numbered in FEntryID, no model or
// unit) to the current layout: FRowID, FModel, FUnit.  Skipped when the set
// cannot be written now.
void RelayoutAccessoryTable(Db& db);

// The contract tables, their later columns, the work-table rows and the
// contract functions.  The first failure ends it and is returned.
Result<void> CreateContractTables(Db& db);

// The ledger step of first-generation sets (GLAcct without FMutiCls).  False
// after a reported failure.
bool UpgradeLedgerToItemColumns(Db& db);
// Where the register of account sets lives: its path when it is known and
// the file exists.  Installed by the account-set administration; unset, the
// register step finds none and is skipped.
void SetAccountSetRegisterLocator(std::function<std::optional<QString>()> locator);

// The late column step; the first failure ends it and is returned.
Result<void> UpgradeAccountSetTailColumns(Db& db);

// The crosstab of pay values (one column per pay item holding the sum of
// FData per period, class and employee), built over the pay items that
// exist now.  Item ids are bound; the columns are named I1, I2, ... in the
// order of `itemIds`.
struct PayCrosstab {
    QString sql;
    Params params;
    QStringList itemIds;
};
PayCrosstab PayDataCrosstab(Db& db);

}  // namespace qb::db

// The actions at their places in the main sequence (number) and in the
// column step (item).
namespace qb::db::steps {

void FixedAssetEndBal(UpgradeRun& run);          // 2
void InventoryColumns(UpgradeRun& run);          // 6
void NotePrintSetting(UpgradeRun& run);          // 9
void BankAccountDate(UpgradeRun& run);           // 11
void MclDataSecondaryKey(UpgradeRun& run);       // 14
void LedgerToItemColumns(UpgradeRun& run);       // 19
void AssetCardProduceColumns(UpgradeRun& run);   // 21
void PayrollTables(UpgradeRun& run);             // 27
void CashierTables(UpgradeRun& run);             // 28
void PayrollQueries(UpgradeRun& run);            // 31
void CashierDateColumns(UpgradeRun& run);        // 33
void InventoryNegativeQty(UpgradeRun& run);      // 37
void CashierClosedFlags(UpgradeRun& run);        // 40
void PrintFormatLevelColumns(UpgradeRun& run);   // 41
void ContractAndImpairment(UpgradeRun& run);     // 49
void FixedAssetCountsToDouble(UpgradeRun& run);  // 50
void OrphanAssetRows(UpgradeRun& run);           // 50
void CashierWorkTables(UpgradeRun& run);         // 53
void TailColumns(UpgradeRun& run);               // 54
void ReportCellRealPeriod(UpgradeRun& run);      // 55
void InventorySigners(UpgradeRun& run);          // 56
void PayDataCorrection(UpgradeRun& run);         // 59

void PrintFormatColumns(UpgradeRun& run);        // column item 2
void NoteTypes(UpgradeRun& run);                 // column item 6
void MclDataColumns(UpgradeRun& run);            // column item 8
void AssetCardAccounts(UpgradeRun& run);         // column item 9
void ReportCellData(UpgradeRun& run);            // column item 10
void NoteFile(UpgradeRun& run);                  // column item 12
void BudgetAdjust(UpgradeRun& run);              // column item 13
void QueryScheme(UpgradeRun& run);               // column item 16
void ReportTypes(UpgradeRun& run);               // column item 17

// Index helpers shared by these steps.
// The columns of the table's key of that role: for "PrimaryKey" the
// declared primary key, else (or when there is none) the index
// "<table>_<role>" or the unique constraint of that name; empty when none.
QStringList KeyColumns(Db& db, const QString& table, const QString& role);
// The columns of a named index, in order.
QStringList IndexColumns(Db& db, const QString& index);

}  // namespace qb::db::steps
