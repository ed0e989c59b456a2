#pragma once
// Opening balances of open-item accounts from their opening open items
// (GLTrans): rows that do not fit their account are removed, then the
// balance of every account, item and currency that open items feed is set
// to the sum of its open items, and the ancestors' account rows are summed
// again over all their sub-accounts.  One transaction; the caller holds the
// key lock and has rebuilt the opening balances.

#include "platform/sql/db.h"

namespace qb::opening {

// False after a database failure (nothing changed; the error is the
// current error).  An empty GLTrans changes nothing.
bool PostOpenItemsToInitBalances(Db& db);

// The opening balances of one open-item account in one currency, summed
// again from its opening open items after the user edited them: the
// account's rows in the currency (and the matching "*" rows) are cleared,
// every business (a run of rows of one business number and item) is summed
// with its running balances written back to GLTrans, the totals go to the
// item rows, the class totals of a multi-class account and the account row,
// and the ancestors' account rows are summed again over their direct
// sub-accounts.  The year's debits and credits count rows dated from the
// first day of period 1 of the start year on.  Under the key lock and in one
// transaction: false when the lock was refused (its message shown) or after
// a failure, which rolls all back and shows "更新往来科目余额时出未知错误！".
bool SumInitTransToBalances(Db& db, const QString& acct, const QString& cy);

}  // namespace qb::opening
