#pragma once
// Item roll-ups of the opening balances: GLInitObjBal, the view by item
// hierarchy, refilled from GLInitBal, and the agreement of the class totals
// of multi-class accounts that enabling requires.

#include "platform/result.h"

#include <QString>

namespace qb {
class Db;
}

namespace qb::basedata {

// Refills GLInitObjBal: every GLInitBal row, items that are not detail
// items zeroed, and each detail item's amounts added into its ancestor items
// of the same class (per account and currency; a missing ancestor row takes
// FQty from the account's FQtyAux).  Runs inside the caller's transaction.
Result<void> RollUpInitItemBalances(Db& db);

// True when, for every detail account with several item classes, its rows
// with item "*" in currency "*" (the account row and each class total) agree
// exactly in FDebit, FCredit and FBal; otherwise false with the first
// failing account's code in `failingAccount`.  Read-only.
bool CheckMultiClassInitTotals(Db& db, QString* failingAccount = nullptr);

}  // namespace qb::basedata
