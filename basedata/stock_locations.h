#pragma once
// The inventory locations (ICStock): listed, added, renamed and deleted at
// once by the options dialog and the location dialog of the initial-data
// window.  Location 0 is the all-locations entry and is never listed.

#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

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
// Once the set is enabled a location that any stock balance, batch, layer
// or opening row names is refused (an error; nothing deleted).
Result<void> DeleteStockLocation(Db& db, std::int64_t id);
QString StockDeleteQuestion(const QString& name);
QString StockInUseText(const QString& name);

}  // namespace qb::basedata
