#pragma once
// Rules of the item-balance dialog beside the grid model and the save:
// the agreement of a multi-class account's class totals, the refresh of the
// summed item rows from the item roll-up, the base equivalent of a typed
// foreign amount and the duplicate-line test.

#include "platform/sql/db.h"

#include <QString>
#include <utility>
#include <vector>

namespace qb::opening {

// True when the account is not a multi-class detail account or when its
// "*" rows in currency "*" (the account row and each class total) agree
// exactly in FDebit, FDebitFor, FCredit, FCreditFor, FBal and FBalFor.  A
// database error gives false.
bool CheckClsAcctBalance(Db& db, const QString& acct);

// 刷新: rebuilds the item roll-up (GLInitObjBal) and copies its amounts back
// into the account's GLInitBal rows of items that are not detail items
// (class totals included).  Under the key lock and in one transaction;
// false when the lock was refused or after a failure (rolled back, the error
// is the current error).
bool RefreshItemSummaryRows(Db& db, const QString& acct);

// The base-currency equivalent of an amount in the currency at its opening
// rate (GLCy FOper "*" multiplies by FBegRate, otherwise divides), rounded
// to two decimals; the amount itself in the base currency or when the
// currency has no usable rate.
double ItemBaseAmount(Db& db, const QString& cy, double amount);

// The first other line with the same class name and
// item code, compared without regard to case and surrounding blanks; -1
// when none.  Lines with a blank code never count as duplicates.
int FindDuplicateItemLine(const std::vector<std::pair<QString, QString>>& lines, int line);

}  // namespace qb::opening
