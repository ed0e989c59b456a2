#pragma once
// The voucher summary "凭证汇总表": the debit and credit amounts of the
// vouchers of a date range added up by first-level account, with the counts
// of vouchers and attachments.  The sums go into the scratch table GLVchSum
// under the summary window's key, one row per first-level code numbered from
// 0 in code order; the window reads them back by (key, row).

#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::voucher {

namespace SummaryRange {
constexpr int Unposted = 0;  // "未过账凭证"
constexpr int Posted = 1;    // "已过账凭证"
constexpr int All = 2;       // "所有凭证"
}  // namespace SummaryRange

struct VoucherSummaryFilter {
    QDate start;
    QDate end;
    QString group;         // empty: every group ("(全部)")
    int startNumber = 0;   // 0: no lower bound
    int endNumber = 0;     // 0: no upper bound
    int range = SummaryRange::All;
    // The off-balance box: off-balance accounts are left out only when it
    // is enabled (the set uses them) and cleared.
    bool offBalanceEnabled = false;
    bool offBalanceIncluded = false;
    bool groupsInUse = true;  // GLPref FGroupVch
};

struct VoucherSummary {
    int rows = 0;             // GLVchSum rows written (FRID 0 .. rows-1)
    Money totalDebit;
    Money totalCredit;
    QString dateRangeText;    // "2003年1月1日至31日"
    QString voucherRangeText; // "记字第 1 号至 12 号未过账凭证  共12张 附件共30张 "
};

// "2003年1月1日至31日", "2003年1月1日至2月28日", "2003年12月1日至2004年1月31日";
// one day gives that day alone.
QString SummaryDateRangeText(const QDate& start, const QDate& end);

// Sums the vouchers the filter names (voided ones never count, the user's
// preparer limit applies) from `db` into `temp`.GLVchSum under `key`,
// replacing the key's old rows in one transaction.  `firstLevelLength` is
// the length of a first-level account code.  On a failed read or write
// nothing of the key is left half-written and the error comes back.
Result<VoucherSummary> BuildVoucherSummary(Db& db, Db& temp, std::int32_t key, const VoucherSummaryFilter& filter,
                                           int firstLevelLength);

// Deletes the key's rows (the window closing).
void ClearVoucherSummary(Db& temp, std::int32_t key);

}  // namespace qb::voucher
