#pragma once
// The settlement methods and the cheque settlement method of the options
// dialog; its stock locations (written at once, not at OK) are basedata's.

#include "basedata/stock_locations.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::app {

// GLSettle.FSettCode in the table's order.
QStringList ReadSettlements(Db& db);
// "支票" when GLSettle holds that method.
std::optional<QString> FindChequeSettleCode(Db& db);

// Rewrites GLSettle from the list when the mark is "M" or "D" (log
// "D011001" / "D011002", states 1 and 3); true when it was rewritten.
// Deleting the methods empties TRChequeSettle through its relation.
Result<bool> SaveSettlements(Db& db, const QStringList& methods, const QString& mark);

// Stores the cheque settlement method: rewritten when the methods were
// rewritten (their relation emptied the table), when the choice is not
// "支票" or when GLSettle holds no "支票"; no choice leaves the table empty.
Result<void> SaveChequeMethod(Db& db, const std::optional<QString>& chosen, bool methodsRewritten);

// The stock locations live with the base data (the initial-data window
// edits them too).
using basedata::AddStockLocation;
using basedata::DeleteStockLocation;
using basedata::kStockDuplicateText;
using basedata::ReadStockLocations;
using basedata::RenameStockLocation;
using basedata::StockDeleteQuestion;
using basedata::StockHasInitData;
using basedata::StockInUseText;
using basedata::StockLocation;

}  // namespace qb::app
