#pragma once
// The account-range rules of a voucher group (GLVchGroup) and the debit and
// credit side test (GLPref FSymmetry), checked on a voucher in memory or a
// stored one.  The six rules run in a fixed order and the first violation is
// the only one reported:
//   借方必有  (FDRange)   a debit entry on a listed account
//   贷方必有  (FCRange)   a credit entry on a listed account
//   借或贷必有 (FDCRange)  any entry on a listed account
//   借方必无  (FNDRange)  no debit entry on a listed account
//   贷方必无  (FNCRange)  no credit entry on a listed account
//   借和贷必无 (FNDCRange) no entry on a listed account
// A group missing from GLVchGroup passes every test.

#include "platform/result.h"
#include "voucher/store/voucher_record.h"
#include "voucher/voucher_groups.h"

#include <array>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// The six range lists of a group, trimmed; a column the set lacks reads as
// blank (its rule is skipped).  nullopt when the group is not in the table.
using GroupRangeLists = std::array<QString, kRangeRuleCount>;
Result<std::optional<GroupRangeLists>> LoadGroupRules(Db& db, const QString& group);

// The first violation of the lists (when the group has any) and of the
// debit and credit side test (`symmetry`, skipped for an off-balance
// voucher), as the text the user is shown; empty when the voucher passes.
QString GroupRuleViolation(const std::optional<GroupRangeLists>& lists, bool symmetry, bool offBalance,
                           const VoucherHeader& header, const std::vector<VoucherEntry>& entries);

// True when the voucher satisfies its group's rules.  With collect the one
// violation goes into PendingMessage (emptied first), else it is shown.
bool CheckVoucherGroupRules(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                            bool collect);

// The same for a stored voucher (its entries from 0 on, while they follow
// each other).
bool CheckStoredVoucherGroupRules(Db& db, int period, const QString& group, int number, bool collect);

// The account, debit and credit of a stored voucher's entries from 0 on,
// while they follow each other; the header carries the key.
void ReadStoredVoucherAmounts(Db& db, int period, const QString& group, int number, VoucherHeader& header,
                              std::vector<VoucherEntry>& entries);

}  // namespace qb::voucher
