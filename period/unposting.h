#pragma once
// Unposting: the current period's posted vouchers back to unposted, their
// amounts out of the balance tables.
//
// Full unposting resets every balance row of the period to its state before
// the period's postings (movements out, rows the period created deleted),
// restores the fixed assets' current state from their period rows and
// flags every posted voucher and change record of the period unposted.
// Partial unposting takes the selected entries out one plan at a time: the
// posting plan of those entries written with sign -1, so a row posting
// wrote is exactly what is taken back, and a row that is missing is an
// error.  Both run under the key lock in one transaction, every question
// asked before it begins; logged under "F005005".

#include "basedata/query_wizard.h"
#include "period/closing_support.h"

namespace qb::period {

// `expectedPosted` (when not negative): the number of posted entries of the
// period the caller's choice of a full run rests on, read again under the
// lock inside the transaction; when another workstation posted meanwhile,
// nothing is written and the user is told.
RunOutcome UnpostAll(Db& db, const RunFeedback& feedback = {}, std::int64_t expectedPosted = -1);
// The posted entries of the current period that satisfy `condition` (a
// bound condition over GLVch columns; empty: every posted entry).
RunOutcome UnpostSelected(Db& db, const basedata::BoundSql& condition, const RunFeedback& feedback = {});
// The dialog's choice: without `partial` the full run; with it the
// selection is counted against every posted entry, and equal counts run the
// full unposting.  "没有需要反过账的凭证。" when either count is 0.
RunOutcome StartUnposting(Db& db, bool partial, const basedata::BoundSql& condition, const RunFeedback& feedback = {});

}  // namespace qb::period
