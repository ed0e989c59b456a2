#pragma once
// The contact statement (往来对账单): for every item key with open-item
// lines up to the closing date, its lines in order with a running balance,
// optional subtotals per business and an item total.  The build writes one
// GLTransBal row per item key and the statement rows into GLShowTrans of
// the scratch database under the window's key (FRow counts the rows of
// each item from 0).
//
// Rows of an item:
//   line rows      the line's amounts, FBal the running balance, FFirstDate
//                  the date of the first line of its balance run, FSerialNum
//                  raised past the serials opening rows of the same
//                  business and date carry;
//   "    小计"     after every business run (with subtotals): the run's sums
//                  and closing balance, FDate Null, FSerialNum -1;
//   "    合计"     the item's sums and balance.
// A run starts at every business (sorted by business number, or with
// subtotals) or at every item (sorted by date, without subtotals); its first
// line starts the balance from an opening row's FBal when the line's debit
// and credit are 0, else from its debit minus credit.
//
// Exchange-rate adjustment vouchers ("RA") are never listed.  A blank
// summary takes the first non-blank summary among entries 0 up to the
// line's own of the same voucher.  ESC (polled every 20 lines, when the
// pending events run) ends the walk: the item in progress keeps its rows
// without a total, later items stay in the item list without rows.

#include "platform/result.h"
#include "common/product.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::contacts {

struct StatementFilter {
    QDate closeDate;
    QString acctPrefix;    // blank: every open-item account; else the code and its sub-accounts
    // 0 "(全部)", -1 "(无)" (lines without any item), else a class id.
    std::int32_t itemClass = 0;
    QString objFrom, objTo;  // code range of the class; blank: open
    QString currency;        // blank: all currencies
    bool byBusiness = true;  // 按业务编号排序, else 按日期排序
    bool includeUnposted = true;
    bool includeDue = true;
    bool subtotals = true;
};

struct StatementBuild {
    int items = 0;          // GLTransBal rows written
    int lines = 0;          // lines walked
    bool cancelled = false; // ESC
};

inline constexpr char kStatementFailedText[] =
    "在查找记录过程中发现了账套错误，请与" QB_PRODUCT_NAME "的技术支持部门联系。";

// Deletes the key's rows and builds anew.  Any failing step is returned
// (the window shows kStatementFailedText).
Result<StatementBuild> BuildContactStatement(Db& db, Db& temp, std::int32_t key, const StatementFilter& filter);

}  // namespace qb::contacts
