#pragma once
// The inventory opening data (ICInitData) rolled up: every item's
// all-locations row (location 0, no batch) becomes the sum of its rows at
// the locations, and every inventory account's opening row in the base
// currency the sum of its items.  Rows of items or locations that no longer
// exist go, and so do the opening layers and batches of a location that is
// gone.  The caller holds the key lock and rebuilds the opening balances
// afterwards (parents and all-currency rows are not touched here).

#include "platform/sql/db.h"

namespace qb::opening {

// True when the roll-up was written (or had nothing to do: an upgraded set
// keeps its figures).  Clears FICInitChanged.  A failure is reported, rolls
// back everything and leaves FICInitChanged set.
bool SumInitInventoryToBalances(Db& db);

// True when bit n of GLPref FNegCheck is set: negative opening stock
// allowed for one valuation method (0 weighted average, 1 first-in
// first-out, 3 moving average, 5 planned cost).  Null or unreadable: false.
bool NegCheckBitSet(Db& db, int bit);

}  // namespace qb::opening
