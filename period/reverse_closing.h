#pragma once
// Reverse closing: the current period p back to p - 1, undoing the last
// period close.  The balance rows of p go, everything posted in p is
// unposted, the depreciation and impairment vouchers of p are deleted, the
// fixed assets' current state returns to the end of p - 1, p - 1 becomes
// the current period again with its exchange rates.  Within one year only.
//
// The questions and refusals come first, under the key lock; the whole run
// is one transaction; the notices about items made active again show after
// the commit.  Logged under "F005006".

#include "period/closing_support.h"

namespace qb::period {

RunOutcome UnclosePeriod(Db& db, const RunFeedback& feedback = {});

}  // namespace qb::period
