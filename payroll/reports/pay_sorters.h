#pragma once
// Payroll report sorters: a name, up to three keys (a pay item or an
// employee attribute each, ascending or descending) and whether the pay
// sheet subtotals by the main key.  Saving a sorter gives it a new id.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <set>

namespace qb {
class Db;
}

namespace qb::payroll {

struct PaySortKey {
    int itemId = -1;  // -1: no key at this position
    bool ascending = true;
};

struct PaySorter {
    int id = -1;
    QString name;
    bool summary = false;
    std::array<PaySortKey, 3> keys;
};

Result<std::optional<PaySorter>> ReadPaySorter(Db& db, int id);

// The refusal of a sorter at saving, nullopt when it may be saved.
// `replacing` is the id of the sorter it replaces (-1 for a new one).
std::optional<QString> RefusePaySorter(Db& db, const PaySorter& sorter, int replacing);
// Which key position a "关键字不能相同。" refusal points at (-1: none).
int DuplicateSortKey(const PaySorter& sorter);
// Writes the sorter in one transaction (replacing the row `replacing` when
// it is 0 or more); the new id.
Result<int> SavePaySorter(Db& db, const PaySorter& sorter, int replacing);
// Deletes the sorter and its keys in one transaction.
Result<void> DeletePaySorter(Db& db, int id);

// The ORDER BY clause of a sorter over rows whose columns are `columns`
// (employee fields by name, pay items by their id in digits), the column
// names prefixed with `prefix`.  A key whose column is missing is left out;
// with stopAtGap the keys end at the first missing position.  "" without
// any key.
QString PaySortClause(Db& db, int sorterId, const std::set<QString>& columns, const QString& prefix,
                      bool stopAtGap);
// The main key's column (employee field or item id) when the sorter
// subtotals by it, else "".  `itemId` gets the key's item.
QString PaySortSummaryColumn(Db& db, int sorterId, const std::set<QString>& columns, int* itemId);

}  // namespace qb::payroll
