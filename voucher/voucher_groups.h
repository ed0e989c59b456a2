#pragma once
// Voucher groups (凭证字) and the account-range lists of their rules.

#include <QString>

namespace qb::voucher {

// True when the range list is well formed: blank, or comma-separated items
// that are each a code or "lower-upper" with lower <= upper.
bool IsValidRangeList(const QString& list);

// True when the account code falls under the range list (a blank list
// matches every code).
bool IsAccountInRangeList(const QString& account, const QString& list);

}  // namespace qb::voucher
