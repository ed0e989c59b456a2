#pragma once
// Opening balances of open-item accounts from their opening open items
// (GLTrans): rows that do not fit their account are removed, then the
// balance of every account, item and currency that open items feed is set
// to the sum of its open items, and the ancestors' account rows are summed
// again over all their sub-accounts.  One transaction; the caller holds the
// key lock and has rebuilt the opening balances.

#include "platform/sql/db.h"

namespace qb::period {

// False after a database failure (nothing changed; the error is the
// current error).  An empty GLTrans changes nothing.
bool PostOpenItemsToInitBalances(Db& db);

}  // namespace qb::period
