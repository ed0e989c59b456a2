#pragma once
// The settlement methods and the cheque settlement method of the options
// dialog, and its stock locations (written at once, not at OK).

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

struct StockLocation {
    std::int64_t id = 0;
    QString name;
};
// ICStock rows except FStockID 0, in key order.
std::vector<StockLocation> ReadStockLocations(Db& db);

// Adds a stock location (log "I002001"): a name already listed gives that
// entry's index and logs state 4; otherwise the new row is appended to the
// list and its index returned (state 3).  -1 on failure.
int AddStockLocation(Db& db, std::vector<StockLocation>& list, const QString& name);

inline constexpr char kStockDuplicateText[] = "存货存放地点名称不能重复。";
// Renames the row; a name another location has is refused (false and the
// refusal text).  Logging is the caller's (it asks the name in between).
// False when the row is gone.
Result<bool> RenameStockLocation(Db& db, std::int64_t id, const QString& name);

// True while the set is not enabled and the location holds opening stock.
bool StockHasInitData(Db& db, std::int64_t id);
// Deletes the row and marks the stock opening data changed (GLPref 39).
Result<void> DeleteStockLocation(Db& db, std::int64_t id);
QString StockDeleteQuestion(const QString& name);
QString StockInUseText(const QString& name);

}  // namespace qb::app
