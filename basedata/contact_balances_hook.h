#pragma once
// The written-off flags of the open items are recomputed by the contacts
// module (contacts::BuildContactBalances), which sits above base data.  The
// account editor reaches it through this hook after it has turned an
// account's opening balances into opening open items: with (set, 1 minus
// the current period, 2, true, true) once it wrote at least one row and
// the current period is later than the period of those balances.

#include "platform/result.h"

#include <functional>

namespace qb {
class Db;
}

namespace qb::basedata {

// (set, period, mode, item pass only, show progress): period -n takes the
// voucher lines of periods 1 to n, n >= 0 those of period n; mode 0, 1, 2
// or 9.  The hook reports a failing step as its error.
using ContactBalancesHook =
    std::function<Result<void>(Db& db, int period, int mode, bool itemPassOnly, bool showProgress)>;

// Installs the hook (contacts does at start-up); an empty function removes it.
void SetContactBalancesHook(ContactBalancesHook hook);
// Runs the installed hook; success and nothing done when none is installed.
Result<void> RunContactBalances(Db& db, int period, int mode, bool itemPassOnly, bool showProgress);

}  // namespace qb::basedata
