#pragma once
// Item roll-ups along the item tree: every detail item's amounts added into
// each of its ancestor items of the same class.
//  - opening balances: GLInitObjBal, the view by item hierarchy, refilled from
//    GLInitBal, and the agreement of the class totals of multi-class accounts
//    that enabling requires;
//  - period balances: the connection's own rolled-up copy of GLBal.  The
//    file's GLObjBal is shared by every workstation and would be emptied and
//    refilled under another user's report, so the item books roll up into a
//    TEMP table of their own connection (ItemRollupTable) instead, with the
//    columns and key of GLObjBal.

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

// The rolled-up period balances of this connection: "temp.ObjBalRollup",
// the columns and key of GLObjBal.  Exists once RollUpItemBalances has run
// on the connection; read it only after a successful roll-up.
QString ItemRollupTable();

// A roll-up table of one book's own, another name at every call
// ("temp.ObjBalRollup1", "temp.ObjBalRollup2", ...): the book windows share
// the connection, and a report rolled up in one window must not replace
// the rows another window still pages through.  RollUpItemBalances makes
// it; DropItemRollupTable removes it when the book is done with it.
QString NewItemRollupTable();
void DropItemRollupTable(Db& db, const QString& table);

// Refills `table` (ItemRollupTable() or one of NewItemRollupTable(), made
// when missing) with the GLBal rows of the periods firstPeriod to
// lastPeriod (0 for firstPeriod: the current period; 0 for lastPeriod: the
// first), the six amounts of non-detail items zeroed and each detail item's
// amounts added into its ancestor items of the same class (per period,
// account, currency and FBase; missing ancestor rows are made).  Nothing is
// written to the file.  An item whose parent item is missing shows
// "核算项目：<code>或其上级核算项目可能有错误。" with the support line and
// gives false; any other failure is reported and gives false.  After a
// failure the table is empty.
bool RollUpItemBalances(Db& db, int firstPeriod = 0, int lastPeriod = 0, const QString& table = ItemRollupTable());

// The first item (class order, then code) whose parent item code names no
// item of its class; empty when every parent exists.
QString FirstItemWithMissingParent(Db& db);

// The message RollUpItemBalances shows for an item whose parent is missing.
QString MissingParentItemMessage(const QString& itemCode);

}  // namespace qb::basedata
