#pragma once
// The mapping of the profit-and-loss transfer: which current-year profit
// account receives each profit-and-loss detail account, by default and as
// named schemes (Saveformat, SaveformatEntry).

#include "period/period_end/pnl_transfer.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qb::period {

// One row of the mapping grid.
struct TransferMappingRow {
    QString account;  // column 1
    QString name;     // column 2
    QString target;   // column 3: "code(name)"
};

// The scheme list's first entry: the default mapping.
inline constexpr char kAllAccountsScheme[] = "(全部科目)";

// The targets the grid offers: every detail account of class 300 to 399
// lying under `earnAccount` (or being it), as "code(name)", in code order.
Result<QStringList> TransferTargets(Db& db, const QString& earnAccount);

// The default mapping: every detail account of class 500 to 599 by code,
// each mapped to the first target (empty when there is none).
Result<std::vector<TransferMappingRow>> DefaultTransferMapping(Db& db, const QString& earnAccount);

// The saved schemes' names in table order.
Result<QStringList> TransferSchemeNames(Db& db);

// The rows of a scheme whose accounts still exist, in account order; empty
// for an unknown scheme.
Result<std::vector<TransferMappingRow>> LoadTransferScheme(Db& db, const QString& name);

// Stores the rows as the scheme `name` in one transaction.  A new scheme
// whose name exists, or an existing one that is gone, is refused with
// Error::data and its text ("方案名称已经存在！", "方案名称可能被其他用户删除！").
Result<void> SaveTransferScheme(Db& db, const QString& name, bool isNew, const std::vector<TransferMappingRow>& rows);

// Deletes the scheme and its rows in one transaction.
Result<void> DeleteTransferScheme(Db& db, const QString& name);

// The run's mapping from the grid's rows.
std::vector<PnlMappingRow> MappingOf(const std::vector<TransferMappingRow>& rows);

}  // namespace qb::period
