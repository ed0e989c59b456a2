#pragma once
// Which pages a detail-ledger filter yields, in their order.  Pages come from
// the balance rows of the period range and, where unposted vouchers count
// (or only vouchers meeting a condition do), from the voucher rows.

#include "books/subledger/subledger_filter.h"
#include "platform/result.h"

#include <vector>

namespace qb {
class Db;
}

namespace qb::books {

// The pages of the scope, ordered by account (and class and item with
// items).  An empty list is a normal outcome.  Reads only: pages that would
// appear once their zero balance rows existed (accounts with vouchers and no
// balance row yet, and with GL_ShowZeroRecOnLdg every item of a class the
// account carries) are listed from memory, never written into GLBal.
// Rebuilds the connection's detail flags (RebuildAcctIDList) first.
Result<std::vector<LedgerPage>> BuildSubLedgerPageList(Db& db, const SubLedgerFilter& filter,
                                                       const PageScope& scope);

// The condition on "GLVch." rows selecting one item class and item range:
// the entry's own item fields (class 1, 2, 3: FCustID, FDeptID, FEmplID;
// with a lower bound only and no upper one, equal to it) or an item detail
// row of that class in the range.  Begins with " AND ".
basedata::BoundSql SubLedgerItemClause(std::int32_t clsId, const QString& objFrom, const QString& objTo);

// The condition limiting accounts to those the current user holds a right
// on, over the column `column`; empty while account rights are off.
basedata::BoundSql AccountRightsClause(Db& db, const QString& column);

}  // namespace qb::books
