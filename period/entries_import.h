#pragma once
// Unposted vouchers from a CSV of entries (one line per entry, header
// "period,group,num,entry,date,account,debit,credit,summary"), as outside
// tools and the benchmarks produce them.  Accounts the set lacks are added
// with their parents.  Every line is checked before anything is written; a
// malformed line refuses the whole file with its line number.

#include "platform/result.h"

#include <QString>

namespace qb {
class Db;
}

namespace qb::period {

struct ImportedEntries {
    int vouchers = 0;
    int entries = 0;
    int accountsAdded = 0;
};

// Reads `csvPath` and writes its entries into `db` (the open set) in one
// transaction, in the set's base currency, prepared by `preparer`.
Result<ImportedEntries> ImportEntriesCsv(Db& db, const QString& csvPath, const QString& preparer);

}  // namespace qb::period
