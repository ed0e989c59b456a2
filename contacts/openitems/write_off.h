#pragma once
// Write-off by hand and the check of unequal write-offs.
//
// A line is written off exactly when its FDue is set; nothing else records
// a write-off.  By hand the user flips one line of the open-item list; the
// list is not rebuilt and nothing checks that the lines written off against
// each other net to zero.  That is reported when the list is closed: per
// item of every class the account carries and per currency, the debit and
// credit of the written-off lines (voucher lines and opening rows, whatever
// their business numbers) must be equal, or the user is asked whether to go
// on.  They are counted as the list, the statement and the aging count
// them: in the item's currency, an opening row that holds its business's
// balance alone with that balance on its side; a voided voucher's lines are
// left out.

#include "contacts/openitems/open_item_list.h"
#include "platform/result.h"

#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::contacts {

// Sets the written-off flag of the record's line: its voucher line (period
// of its date, group, number, entry) when there is one, else its opening row
// (the account, the account's class, the record's item codes, the list's
// currency, business number, date and serial).  True when a row was found;
// false for a sum row or a line deleted meanwhile.
Result<bool> SetWrittenOff(Db& db, const QString& acct, const QString& cy, const OpenItemRecord& record, bool due);

inline constexpr char kUnequalWriteOffText[] = "有不对等核销，可能引起账龄分析表不正确。是否继续？";

// The items whose written-off debit and credit differ, in the order they are
// asked about (customers, departments, employees, the account's own class;
// items by code; currencies by code), each as the label the question
// starts with: "往来单位——华光(001) ".
Result<std::vector<QString>> UnequalWriteOffs(Db& db, const QString& acct);

}  // namespace qb::contacts
